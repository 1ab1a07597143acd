// An opaque fill, and opaque points and strokes of the 3-D profile's stroke
// mode (drawn apart from the fills in the sorted order), in each blend mode,
// read back from a small canvas: where the mode combines the source with what
// is under it (adding, subtracting, lightest, darkest, multiplying, screen,
// exclusion, multiplying by alpha) the pixel is the mode's formula applied to
// the background, wherever the shape stands in a flush (first, after a
// translucent shape, right after blendMode() mid-frame, after blending was
// switched off behind the canvas's back), in both shape orders, on
// single-sample and 4-sample canvases, with and without the depth test. Where
// an opaque colour simply replaces what is under it (alpha blending, REPLACE,
// and the per-pixel modes, which OpenGL draws as REPLACE) the pixel is the
// shape's colour.
#include <glad/gl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "RendererCanvas.h"
#include "support/LogCapture.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/runtime/Settings.h"

namespace velumo_test {
namespace opaque_shapes_in_blend_modes {

using namespace velumo;
using Colour = std::array<int, 3>;

constexpr int W = 24;
constexpr int H = 24;

// Bytes whose products divide by 255 (a multiple of 51 times one of 85), so that every formula gives a whole byte.
constexpr Colour BACKGROUND = {153, 170, 51};
constexpr Colour FILL       = {85, 51, 170};

struct Mode {
    const char* name;
    int         mode;
    int (*channel)(int s, int d); // the result of source s over destination d, bytes
};

int replaced(int s, int) { return s; }
int multiplied(int s, int d) { return s * d / 255; }

const Mode MODES[] = {
    {"Blend", BLEND, replaced},
    {"Add", ADD, [](int s, int d) { return std::min(s + d, 255); }},
    {"Subtract", SUBTRACT, [](int s, int d) { return std::max(d - s, 0); }},
    {"Lightest", LIGHTEST, [](int s, int d) { return std::max(s, d); }},
    {"Darkest", DARKEST, [](int s, int d) { return std::min(s, d); }},
    {"Multiply", MULTIPLY, multiplied},
    {"Screen", SCREEN, [](int s, int d) { return s + d - s * d / 255; }},
    {"Exclusion", EXCLUSION, [](int s, int d) { return s + d - 2 * s * d / 255; }},
    {"Replace", REPLACE, replaced},
    {"Difference", DIFFERENCE, replaced},
    {"Overlay", OVERLAY, replaced},
    {"HardLight", HARD_LIGHT, replaced},
    {"SoftLight", SOFT_LIGHT, replaced},
    {"Dodge", DODGE, replaced},
    {"Burn", BURN, replaced},
    {"MultiplyAlpha", MULTIPLY_ALPHA, multiplied},
    {"Unknown", 200, replaced}, // applied as alpha blending
};

// where the opaque fill stands: what the frame draws before it (away from the probed pixel)
struct Place {
    const char* name;
    void (*before)(RendererCanvas&, int mode);
};

void fill_rgb(RendererCanvas& c, const Colour& colour, float alpha = 255.0f) {
    c.fill(static_cast<float>(colour[0]), static_cast<float>(colour[1]), static_cast<float>(colour[2]), alpha);
}

void stroke_rgb(RendererCanvas& c, const Colour& colour) {
    c.stroke(static_cast<float>(colour[0]), static_cast<float>(colour[1]), static_cast<float>(colour[2]));
}

const Place PLACES[] = {
    {"FirstInAFlush", [](RendererCanvas& c, int mode) { c.blendMode(mode); }},
    {"AfterATranslucentShape",
     [](RendererCanvas& c, int mode) {
         c.blendMode(mode);
         c.fill(200.0f, 30.0f, 90.0f, 120.0f);
         c.rect(1, 1, 6, 6);
     }},
    {"AfterBlendModeMidFrame",
     [](RendererCanvas& c, int mode) {
         c.fill(10.0f, 220.0f, 40.0f);
         c.rect(1, 1, 6, 6);
         c.fill(200.0f, 30.0f, 90.0f, 120.0f);
         c.ellipse(4, 16, 6, 6);
         c.blendMode(mode); // draws the shapes so far in alpha blending
     }},
    {"AfterBlendingSwitchedOffBehindTheCanvas",
     [](RendererCanvas& c, int mode) {
         c.blendMode(mode);
         OGL_set_capability(GL_BLEND, false); // as other drawing may leave it: the flush sets its own state
     }},
};

// the opaque shape over the probed pixel (16, 16), in FILL
struct Shape {
    const char* name;
    void (*draw)(RendererCanvas&);
};

const Shape SHAPES[] = {
    {"Fill",
     [](RendererCanvas& c) {
         fill_rgb(c, FILL);
         c.rect(12, 12, 10, 10);
     }},
    // points and strokes of the 3-D profile's stroke mode (opaque ones are opaque items there)
    {"NativePoint",
     [](RendererCanvas& c) {
         c.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
         c.point_render_mode  = POINT_RENDER_MODE_NATIVE;
         stroke_rgb(c, FILL);
         c.pointSize(10.0f);
         c.point(17, 17);
     }},
    {"ShaderPoint",
     [](RendererCanvas& c) {
         c.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
         c.point_render_mode  = POINT_RENDER_MODE_POINT_SHADER;
         stroke_rgb(c, FILL);
         c.pointSize(10.0f);
         c.point(17, 17);
     }},
    {"LineShaderStroke",
     [](RendererCanvas& c) {
         c.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
         stroke_rgb(c, FILL);
         c.strokeWeight(10.0f);
         c.line(11, 17, 23, 17);
     }},
};

struct Order {
    const char* name;
    int         order;
};

const Order ORDERS[] = {{"Submission", SHAPE_RENDER_ORDER_SUBMISSION}, {"Sorted", SHAPE_RENDER_ORDER_SORTED}};

struct CanvasKind {
    const char* name;
    int         samples;
    bool        depth_test;
};

const CanvasKind CANVASES[] = {
    {"Plain", 1, false}, {"Samples4", 4, false}, {"DepthTested", 1, true}, {"DepthTestedSamples4", 4, true}};

class OpaqueShapesInBlendModesTest : public GLTest {
protected:
    void TearDown() override {
        canvas.reset();
        GLTest::TearDown();
    }

    void make_canvas(int samples) {
        antialiasing.set(samples);
        canvas = std::make_unique<RendererCanvas>(true);
        canvas->init(nullptr, W, H, false);
        antialiasing.reset();
    }

    // RGBA at sketch pixel (x, y), y down, of the resolved canvas
    std::array<int, 4> pixel(int x, int y) {
        std::vector<uint8_t> rgba(static_cast<size_t>(W * H * 4));
        OGL_bind_texture(canvas->resolved_texture(), false);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        OGL_bind_texture(0, false);
        const size_t i = (static_cast<size_t>(H - 1 - y) * W + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    LogCapture                      log;
    std::unique_ptr<RendererCanvas> canvas;
};

// one frame: the background, what comes before the shape, the shape in the mode
void draw_frame(RendererCanvas& c, const Place& place, const Shape& shape, int mode) {
    c.background_f(static_cast<float>(BACKGROUND[0]) / 255.0f, static_cast<float>(BACKGROUND[1]) / 255.0f,
                   static_cast<float>(BACKGROUND[2]) / 255.0f, 1.0f);
    c.noStroke();
    place.before(c, mode);
    shape.draw(c);
    c.blendMode(BLEND);
}

TEST_F(OpaqueShapesInBlendModesTest, AnOpaqueShapeIsTheModesFormulaOverTheBackground) {
    for (const CanvasKind& kind : CANVASES) {
        make_canvas(kind.samples);
        const int point_mode = canvas->point_render_mode, stroke_mode = canvas->stroke_render_mode;
        for (const Order& order : ORDERS) {
            for (const Place& place : PLACES) {
                for (const Shape& shape : SHAPES) {
                    for (const Mode& mode : MODES) {
                        SCOPED_TRACE(std::string(mode.name) + " " + shape.name + " " + place.name + " " +
                                     order.name + " " + kind.name);
                        canvas->beginDraw();
                        canvas->shape_render_order = order.order;
                        canvas->point_render_mode  = point_mode;
                        canvas->stroke_render_mode = stroke_mode;
                        canvas->hint(kind.depth_test ? ENABLE_DEPTH_TEST : DISABLE_DEPTH_TEST);
                        draw_frame(*canvas, place, shape, mode.mode);
                        canvas->endDraw();
                        std::array<int, 4> expected{};
                        for (int k = 0; k < 3; ++k) expected[k] = mode.channel(FILL[k], BACKGROUND[k]);
                        expected[3] = 255;
                        EXPECT_EQ(pixel(16, 16), expected);
                    }
                }
            }
        }
    }
}

} // namespace opaque_shapes_in_blend_modes
} // namespace velumo_test
