// A setting acts on what is drawn after it, wherever the flushes fall, and
// every shape keeps its depth. Each change of a setting a flush reads (the
// depth test, the blend mode, the stroke, point and polygon conversions,
// line smoothing, the custom shader and its uniforms, the lights, a
// texture's wrap and filter, and a clear) is made between two groups of overlapping
// shapes and undone before a third; the picture drawn whole, with a flush
// after every shape call, and with a read-back right after the changed group
// must agree byte for byte, on the 3-D and the 2-D canvas.
// Each field of the render state kept with the waiting shapes, changed alone
// between a shape and the ones after it, draws as if the canvas were flushed
// at the change, with nothing but that state to draw the first shape first
// (blendMode and the depth-sort and smooth-lines hints draw nothing
// themselves, and a change to what is already set leaves the shapes to
// wait); a clear takes its place in that order too. The depth sort orders
// what waits in one flush, only in the sorted order.
// Every kind of shape (beginShape in each mode and each polygon method, rect,
// ellipse, box) drawn at a depth covers the area of its perspective
// projection.
#include <glad/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "PositionOnlyVertexShader.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/RenderState.h"
#include "velumo/graphics/opengl/BuiltinShaders.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchSettings.h"

namespace velumo_test {
namespace render_state_changes {

using namespace velumo;

constexpr int W = 96;
constexpr int H = 96;

constexpr PackedColor RED   = 0xffff0000u;
constexpr PackedColor GREEN = 0xff00ff00u;
constexpr PackedColor BLUE  = 0xff0000ffu;

float channel(int i, int step) { return static_cast<float>((i * step) % 256); }

struct Props {
    PImage*  image;
    PShader* shader;
    PShader* tinted; // of a colour set by its uniform u_tint
};

// a change of one setting, and its undoing; `prepare` sets what the change shows against, for the whole run
struct Change {
    const char* name;
    void (*prepare)(PGraphics&, const Props&);
    void (*change)(PGraphics&, const Props&);
    void (*undo)(PGraphics&, const Props&);
};

void nothing(PGraphics&, const Props&) {}

const Change CHANGES[] = {
    {"DepthTest", nothing,
     [](PGraphics& c, const Props&) { c.hint(c.depth_test_enabled ? DISABLE_DEPTH_TEST : ENABLE_DEPTH_TEST); },
     [](PGraphics& c, const Props&) { c.hint(c.depth_test_enabled ? DISABLE_DEPTH_TEST : ENABLE_DEPTH_TEST); }},
    {"BlendMode", nothing, [](PGraphics& c, const Props&) { c.blendMode(ADD); },
     [](PGraphics& c, const Props&) { c.blendMode(BLEND); }},
    {"StrokeTriangulated", [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER; },
     [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D; },
     [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER; }},
    {"StrokeLineShader", [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D; },
     [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER; },
     [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D; }},
    {"StrokeNative", nothing, [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_NATIVE; },
     [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D; }},
    {"StrokeTube", nothing, [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_TUBE_3D; },
     [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D; }},
    {"StrokeBarycentric", nothing,
     [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_BARYCENTRIC_SHADER; },
     [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D; }},
    {"StrokeGeometryShader", nothing,
     [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_GEOMETRY_SHADER; },
     [](PGraphics& c, const Props&) { c.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D; }},
    {"PointShader", [](PGraphics& c, const Props&) { c.point_render_mode = POINT_RENDER_MODE_TRIANGULATE; },
     [](PGraphics& c, const Props&) { c.point_render_mode = POINT_RENDER_MODE_POINT_SHADER; },
     [](PGraphics& c, const Props&) { c.point_render_mode = POINT_RENDER_MODE_TRIANGULATE; }},
    {"PointNative", [](PGraphics& c, const Props&) { c.point_render_mode = POINT_RENDER_MODE_TRIANGULATE; },
     [](PGraphics& c, const Props&) { c.point_render_mode = POINT_RENDER_MODE_NATIVE; },
     [](PGraphics& c, const Props&) { c.point_render_mode = POINT_RENDER_MODE_TRIANGULATE; }},
    {"PointGeometryShader", [](PGraphics& c, const Props&) { c.point_render_mode = POINT_RENDER_MODE_TRIANGULATE; },
     [](PGraphics& c, const Props&) { c.point_render_mode = POINT_RENDER_MODE_GEOMETRY_SHADER; },
     [](PGraphics& c, const Props&) { c.point_render_mode = POINT_RENDER_MODE_TRIANGULATE; }},
    {"PolygonEarClipping", nothing,
     [](PGraphics& c, const Props&) { c.polygon_triangulation = POLYGON_TRIANGULATION_FASTER; },
     [](PGraphics& c, const Props&) { c.polygon_triangulation = POLYGON_TRIANGULATION_GOOD; }},
    {"PolygonRepaired", nothing,
     [](PGraphics& c, const Props&) { c.polygon_triangulation = POLYGON_TRIANGULATION_BETTER; },
     [](PGraphics& c, const Props&) { c.polygon_triangulation = POLYGON_TRIANGULATION_GOOD; }},
    {"SmoothLines",
     [](PGraphics& c, const Props&) {
         c.stroke_render_mode = STROKE_RENDER_MODE_NATIVE;
         c.hint(ENABLE_SMOOTH_LINES);
     },
     [](PGraphics& c, const Props&) { c.hint(DISABLE_SMOOTH_LINES); },
     [](PGraphics& c, const Props&) { c.hint(ENABLE_SMOOTH_LINES); }},
    // a clear covers what was drawn before it, and nothing after it: undone by nothing
    {"Clear", nothing, [](PGraphics& c, const Props&) { c.background(90.0f, 20.0f, 20.0f); }, nothing},
    {"CustomShader", nothing, [](PGraphics& c, const Props& p) { c.shader(p.shader); },
     [](PGraphics& c, const Props&) { c.resetShader(); }},
    {"ShaderUniform",
     [](PGraphics& c, const Props& p) {
         c.shader(p.tinted);
         p.tinted->set_uniform("u_tint", std::array<float, 4>{0.9f, 0.3f, 0.1f, 1.0f});
     },
     [](PGraphics&, const Props& p) { p.tinted->set_uniform("u_tint", std::array<float, 4>{0.1f, 0.4f, 0.9f, 1.0f}); },
     [](PGraphics&, const Props& p) { p.tinted->set_uniform("u_tint", std::array<float, 4>{0.9f, 0.3f, 0.1f, 1.0f}); }},
    {"Lights", nothing, [](PGraphics& c, const Props&) { c.lights(); }, [](PGraphics& c, const Props&) { c.noLights(); }},
    {"TextureWrap", nothing,
     [](PGraphics& c, const Props& p) {
         c.texture(p.image);
         c.texture_wrap(REPEAT);
         c.texture(nullptr);
     },
     [](PGraphics& c, const Props& p) {
         c.texture(p.image);
         c.texture_wrap(CLAMP_TO_EDGE);
         c.texture(nullptr);
     }},
    {"TextureFilter", nothing,
     [](PGraphics& c, const Props& p) {
         c.texture(p.image);
         c.texture_filter(NEAREST);
         c.texture(nullptr);
     },
     [](PGraphics& c, const Props& p) {
         c.texture(p.image);
         c.texture_filter(LINEAR);
         c.texture(nullptr);
     }},
};

// A group of shapes of every kind, each over the last, at depths that cross those of the group before: a
// self-crossing outline, a rect, a translucent ellipse, a textured triangle whose texture repeats three times
// across, a thick point and a line.
void group(PGraphics& c, const Props& props, int i, float x, float y, const std::function<void()>& between) {
    const float z = i % 2 == 0 ? 12.0f : -12.0f;
    c.strokeWeight(4.0f);
    c.stroke(channel(i, 90), 40.0f, channel(i, 150));
    c.fill(channel(i, 70), channel(i, 130), channel(i, 200));
    c.beginShape();
    c.vertex(x, y + 30, z);
    c.vertex(x + 18, y, z);
    c.vertex(x + 36, y + 30, z - 8);
    c.vertex(x, y + 10, z + 8);
    c.vertex(x + 36, y + 12, z);
    c.endShape(true);
    between();
    c.pushMatrix();
    c.translate(0, 0, -z);
    c.rect(x + 10, y + 6, 26, 20);
    between();
    c.fill(channel(i, 40), 220.0f, 90.0f, 150.0f);
    c.ellipse(x + 16, y + 20, 30, 22);
    between();
    c.popMatrix();
    c.noStroke();
    c.fill(255.0f);
    c.beginShape(TRIANGLES);
    c.texture(props.image);
    c.vertex(x + 4, y + 4, z, 0, 0);
    c.vertex(x + 40, y + 8, z, 12, 0);
    c.vertex(x + 8, y + 36, z, 0, 12);
    c.endShape();
    c.texture(nullptr);
    between();
    c.stroke(200.0f, channel(i, 60), 30.0f);
    c.strokeWeight(9.0f);
    c.point(x + 20, y + 14, z + 4);
    between();
    c.strokeWeight(3.0f);
    c.line(x - 4, y + 34, z, x + 44, y - 2, -z);
    between();
}

struct CanvasKind {
    const char* name;
    int         profile;
    int         samples;
};

// a sketch's 3-D and 2-D canvases, and a single-sample one, where smoothed lines show
const CanvasKind CANVASES[] = {{"ThreeD", static_cast<int>(PROFILE_3D), 4},
                               {"TwoD", static_cast<int>(PROFILE_2D), 4},
                               {"PlainTwoD", static_cast<int>(PROFILE_2D), 1}};

enum class Pass { Whole, OneByOne, ReadBackAfterChange, Unchanged };

class RenderStateChangesTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        image = std::make_unique<PImage>(4, 4);
        for (int i = 0; i < 16; ++i) image->pixels[i] = 0xff000000u | static_cast<uint32_t>(i * 0x0f0b07);
        shader = std::make_unique<PShader>("flat");
        ASSERT_TRUE(shader->load(with_glsl_header(POSITION_ONLY_VERTEX_SHADER),
                                 with_glsl_header(R"(
out vec4 frag_color;
void main() { frag_color = vec4(0.2, 0.9, 0.4, 0.6); }
)")));
        tinted = std::make_unique<PShader>("tinted");
        ASSERT_TRUE(tinted->load(with_glsl_header(POSITION_ONLY_VERTEX_SHADER),
                                 with_glsl_header(R"(
uniform vec4 u_tint;
out vec4 frag_color;
void main() { frag_color = u_tint; }
)")));
    }
    void TearDown() override {
        g = nullptr;
        if (canvas) canvas->release_texture(image.get());
        canvas.reset();
        shader.reset();
        tinted.reset();
        image.reset();
        antialiasing.reset();
        GLTest::TearDown();
    }

    // an offscreen canvas with the profile's settings, or as createGraphics makes it (profile_kind -1)
    void make_canvas(int profile_kind, int samples = 4) {
        g = nullptr;
        if (canvas) canvas->release_texture(image.get());
        canvas.reset();
        OGL_use_program(0); // the last canvas's programs are gone
        antialiasing.set(samples);
        canvas = std::make_unique<PGraphicsOpenGL_3>(true);
        canvas->init(nullptr, W, H, false);
        antialiasing.reset();
        if (profile_kind >= 0) profile(static_cast<unsigned>(profile_kind), canvas.get());
        g              = canvas.get();
        profile_state  = RenderState::of(*canvas);
    }

    // the picture after endDraw, top row first, as 0xAARRGGBB
    std::vector<PackedColor> picture() {
        std::vector<uint8_t> rgba(static_cast<size_t>(W * H * 4));
        OGL_bind_texture(canvas->resolved_texture(), false);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        OGL_bind_texture(0, false);
        std::vector<PackedColor> colours(static_cast<size_t>(W * H));
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint8_t* b = &rgba[static_cast<size_t>(((H - 1 - y) * W + x) * 4)];
                colours[static_cast<size_t>(y * W + x)] = static_cast<PackedColor>(b[3]) << 24 |
                                                          static_cast<PackedColor>(b[0]) << 16 |
                                                          static_cast<PackedColor>(b[1]) << 8 | b[2];
            }
        }
        return colours;
    }

    std::vector<PackedColor> draw_changes(const Change& change, Pass run) {
        const Props props{image.get(), shader.get(), tinted.get()};
        const std::function<void()> between = [this, run] {
            if (run == Pass::OneByOne) canvas->flush();
        };
        // every run starts from the profile's settings, whatever the run before left set
        profile_state.apply_to(*canvas);
        canvas->hint(ENABLE_SMOOTH_LINES);
        canvas->beginDraw();
        canvas->background_f(0.95f, 0.9f, 0.85f, 1.0f);
        change.prepare(*canvas, props);
        group(*canvas, props, 0, 14, 12, between);
        if (run != Pass::Unchanged) change.change(*canvas, props);
        group(*canvas, props, 1, 30, 30, between);
        if (run == Pass::ReadBackAfterChange) canvas->loadPixels();
        if (run != Pass::Unchanged) change.undo(*canvas, props);
        group(*canvas, props, 2, 44, 44, between);
        canvas->endDraw();
        std::vector<PackedColor> result = picture();
        // what the run left set is set back for the next one
        canvas->beginDraw();
        make_canvas_state_plain();
        canvas->endDraw();
        return result;
    }

    void make_canvas_state_plain() {
        canvas->shader(nullptr);
        canvas->noLights();
        canvas->blendMode(BLEND);
    }

    LogCapture                         log;
    std::unique_ptr<PGraphicsOpenGL_3> canvas;
    std::unique_ptr<PImage>            image;
    std::unique_ptr<PShader>           shader, tinted;
    RenderState                        profile_state;
};

int differing(const std::vector<PackedColor>& a, const std::vector<PackedColor>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i] ? 1 : 0;
    return count;
}

TEST_F(RenderStateChangesTest, AChangeActsOnTheShapesDrawnAfterIt) {
    for (const Change& change : CHANGES) {
        int shown = 0; // pixels the change makes differ, over the canvases
        for (const CanvasKind& kind : CANVASES) {
            SCOPED_TRACE(std::string(kind.name) + " " + change.name);
            make_canvas(kind.profile, kind.samples); // each change starts from the profile's own settings
            const std::vector<PackedColor> one_by_one = draw_changes(change, Pass::OneByOne);
            const std::vector<PackedColor> whole      = draw_changes(change, Pass::Whole);
            const std::vector<PackedColor> read_back  = draw_changes(change, Pass::ReadBackAfterChange);
            shown += differing(one_by_one, draw_changes(change, Pass::Unchanged));
            EXPECT_EQ(differing(whole, one_by_one), 0) << "pixels of " << W * H << ", drawn whole";
            EXPECT_EQ(differing(read_back, one_by_one), 0) << "pixels of " << W * H << ", read back after the change";
        }
        EXPECT_GT(shown, 0) << change.name << " shows in the picture";
    }
}

// a square of `side` at (x, y) and depth z: as a rect or a polygon
void square(PGraphics& c, bool polygon, PackedColor colour, float x, float y, float z, float side) {
    c.fill(static_cast<float>((colour >> 16) & 0xff), static_cast<float>((colour >> 8) & 0xff),
           static_cast<float>(colour & 0xff));
    if (polygon) {
        c.beginShape();
        c.vertex(x, y, z);
        c.vertex(x + side, y, z);
        c.vertex(x + side, y + side, z);
        c.vertex(x, y + side, z);
        c.endShape(true);
        return;
    }
    c.pushMatrix();
    c.translate(0, 0, z);
    c.rect(x, y, side, side);
    c.popMatrix();
}

// On the 3-D canvas: a near red square and a far blue one over it; the depth test off; a near green square and
// a far blue one over it; the depth test on again. Where the first two overlap the near red shows, where the
// last two do the blue drawn last, drawn with no read-back or with one before the depth test is turned on again.
TEST_F(RenderStateChangesTest, TheDepthHintActsOnWhatIsDrawnAfterIt) {
    struct Case {
        const char* name;
        bool        polygon, read_back;
    };
    for (const Case& k : {Case{"Rects", false, false}, Case{"RectsReadBack", false, true},
                          Case{"Polygons", true, false}, Case{"PolygonsReadBack", true, true}}) {
        SCOPED_TRACE(k.name);
        make_canvas(static_cast<int>(PROFILE_3D));
        ASSERT_TRUE(canvas->depth_test_enabled);
        canvas->beginDraw();
        canvas->background_f(1.0f, 1.0f, 1.0f, 1.0f);
        canvas->noStroke();
        // near (z = 10) and far (z = -10) squares meet around (48, 27) and (48, 68) on the canvas
        square(*canvas, k.polygon, RED, 28, 14, 10, 24);
        square(*canvas, k.polygon, BLUE, 44, 14, -10, 24);
        canvas->hint(DISABLE_DEPTH_TEST);
        square(*canvas, k.polygon, GREEN, 28, 58, 10, 24);
        square(*canvas, k.polygon, BLUE, 44, 58, -10, 24);
        if (k.read_back) canvas->loadPixels();
        canvas->hint(ENABLE_DEPTH_TEST);
        canvas->endDraw();
        const std::vector<PackedColor> p = picture();
        const PackedColor first = p[27 * W + 48], second = p[68 * W + 48];
        RecordProperty(std::string(k.name) + "_first_overlap", std::to_string(first));
        RecordProperty(std::string(k.name) + "_second_overlap", std::to_string(second));
        EXPECT_EQ(first, RED) << std::hex << first;
        EXPECT_EQ(second, BLUE) << std::hex << second;
    }
}

// ---- one door for each setting ---------------------------------------------------------------------------

// a square of `side` at (x, y) and depth z in the colour 0xAARRGGBB, unstroked
void patch(PGraphics& c, PackedColor colour, float x, float y, float z, float side) {
    c.noStroke();
    c.fill(static_cast<float>((colour >> 16) & 0xff), static_cast<float>((colour >> 8) & 0xff),
           static_cast<float>(colour & 0xff), static_cast<float>(colour >> 24));
    c.pushMatrix();
    c.translate(0, 0, z);
    c.rect(x, y, side, side);
    c.popMatrix();
}

constexpr PackedColor SEE_THROUGH_RED   = 0x80ff0000u;
constexpr PackedColor SEE_THROUGH_GREEN = 0x8000ff00u;

// a line and a point near the eye, where a native one keeps its width in pixels and a converted one grows
constexpr float NEAR_Z = 40.0f;

void stroked_line(PGraphics& c, float x0, float y0, float x1, float y1) {
    c.stroke(30.0f, 120.0f, 40.0f);
    c.strokeWeight(6.0f);
    c.line(x0, y0, NEAR_Z, x1, y1, NEAR_Z);
}

void big_point(PGraphics& c, float x, float y) {
    c.stroke(150.0f, 40.0f, 190.0f);
    c.strokeWeight(10.0f);
    c.point(x, y, NEAR_Z);
}

// a self-crossing outline, which each polygon method fills its own way
void crossing_outline(PGraphics& c, float x, float y) {
    c.fill(40.0f, 90.0f, 200.0f);
    c.noStroke();
    c.beginShape();
    c.vertex(x, y + 40);
    c.vertex(x + 24, y);
    c.vertex(x + 48, y + 40);
    c.vertex(x, y + 14);
    c.vertex(x + 48, y + 16);
    c.endShape(true);
}

// Each field of RenderState in a scene where only it changes: a first shape, the change, the shapes it acts on,
// the change undone. Nothing else flushes, so only the comparison of the kept state with the canvas's can draw
// the first shape under its own setting and the others under theirs.
struct StateChange {
    const char* name;
    void (*prepare)(PGraphics&);
    void (*first)(PGraphics&);
    void (*change)(PGraphics&);
    void (*after)(PGraphics&);
    void (*undo)(PGraphics&);
    int samples = 4; // smoothed lines show only on a single-sample canvas
};

void nothing_to_prepare(PGraphics&) {}

// a near translucent green square and a far opaque blue one over it, in the wrong order for the depth test
void near_then_far(PGraphics& c) {
    patch(c, SEE_THROUGH_GREEN, 46, 46, 10, 36);
    patch(c, BLUE, 26, 26, -10, 44);
}

const StateChange STATE_CHANGES[] = {
    // the far green square stays behind the near red one drawn before it; the far blue one after the change covers
    {"DepthTest", nothing_to_prepare,
     [](PGraphics& c) {
         patch(c, RED, 14, 14, 10, 40);
         patch(c, GREEN, 30, 30, -10, 40);
     },
     [](PGraphics& c) { c.hint(DISABLE_DEPTH_TEST); }, [](PGraphics& c) { patch(c, BLUE, 46, 46, -10, 40); },
     [](PGraphics& c) { c.hint(ENABLE_DEPTH_TEST); }},
    // sorted, the far square goes under the near one drawn before it; the first square stays out of the sort
    {"DepthSort", nothing_to_prepare, [](PGraphics& c) { patch(c, SEE_THROUGH_RED, 14, 14, 10, 36); },
     [](PGraphics& c) { c.hint(ENABLE_DEPTH_SORT); }, near_then_far, [](PGraphics& c) { c.hint(DISABLE_DEPTH_SORT); }},
    // a native line waits alone: it draws under its own blending, whatever the change left on
    {"BlendMode", [](PGraphics& c) { c.stroke_render_mode = STROKE_RENDER_MODE_NATIVE; },
     [](PGraphics& c) { stroked_line(c, 8, 50, 88, 54); }, [](PGraphics& c) { c.blendMode(ADD); },
     [](PGraphics& c) {
         patch(c, 0xffc00000u, 20, 20, 0, 40);
         patch(c, 0xff0000c0u, 36, 36, 0, 40);
     },
     [](PGraphics& c) { c.blendMode(BLEND); }},
    {"StrokeMode", [](PGraphics& c) { c.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D; },
     [](PGraphics& c) { stroked_line(c, 10, 20, 86, 40); },
     [](PGraphics& c) { c.stroke_render_mode = STROKE_RENDER_MODE_NATIVE; },
     [](PGraphics& c) {
         stroked_line(c, 10, 40, 86, 20);
         stroked_line(c, 20, 80, 80, 60);
     },
     [](PGraphics& c) { c.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D; }},
    {"PointMode", [](PGraphics& c) { c.point_render_mode = POINT_RENDER_MODE_TRIANGULATE; },
     [](PGraphics& c) { big_point(c, 30, 30); },
     [](PGraphics& c) { c.point_render_mode = POINT_RENDER_MODE_NATIVE; },
     [](PGraphics& c) {
         big_point(c, 38, 34);
         big_point(c, 60, 62);
     },
     [](PGraphics& c) { c.point_render_mode = POINT_RENDER_MODE_TRIANGULATE; }},
    {"PolygonTriangulation", [](PGraphics& c) { c.polygon_triangulation = POLYGON_TRIANGULATION_GOOD; },
     [](PGraphics& c) { crossing_outline(c, 8, 8); },
     [](PGraphics& c) { c.polygon_triangulation = POLYGON_TRIANGULATION_FASTER; },
     [](PGraphics& c) { crossing_outline(c, 40, 44); },
     [](PGraphics& c) { c.polygon_triangulation = POLYGON_TRIANGULATION_GOOD; }},
    // the depth sort acts only in the sorted order
    {"RenderOrder",
     [](PGraphics& c) {
         c.shape_render_order = SHAPE_RENDER_ORDER_SUBMISSION;
         c.hint(ENABLE_DEPTH_SORT);
     },
     [](PGraphics& c) { patch(c, SEE_THROUGH_RED, 14, 14, 10, 36); },
     [](PGraphics& c) { c.shape_render_order = SHAPE_RENDER_ORDER_SORTED; }, near_then_far,
     [](PGraphics& c) { c.shape_render_order = SHAPE_RENDER_ORDER_SUBMISSION; }},
    {"SmoothLines", [](PGraphics& c) { c.stroke_render_mode = STROKE_RENDER_MODE_NATIVE; },
     [](PGraphics& c) { stroked_line(c, 10, 20, 86, 40); }, [](PGraphics& c) { c.hint(ENABLE_SMOOTH_LINES); },
     [](PGraphics& c) { stroked_line(c, 10, 40, 86, 20); }, [](PGraphics& c) { c.hint(DISABLE_SMOOTH_LINES); }, 1},
    // a clear is drawn in order: the translucent ellipse waiting when it comes lies under it
    {"Clear", nothing_to_prepare,
     [](PGraphics& c) {
         c.noStroke();
         c.fill(26.0f, 104.0f, 216.0f, 200.0f);
         c.ellipse(15, 66, 31, 38);
     },
     [](PGraphics& c) { c.background(90.0f, 20.0f, 20.0f); }, nothing_to_prepare, nothing_to_prepare},
};

enum class ChangePass { Whole, FlushedAtChange, Unchanged };

// On the 3-D canvas, each change drawn whole is the change with the canvas flushed right where it is made and
// undone, and it shows. A change's one way to its shapes is the render state the renderer keeps with them.
TEST_F(RenderStateChangesTest, EachSettingActsFromTheShapeAfterItsChange) {
    const auto draw = [this](const StateChange& change, ChangePass pass) {
        profile_state.apply_to(*canvas);
        canvas->beginDraw();
        canvas->background_f(1.0f, 1.0f, 1.0f, 1.0f);
        change.prepare(*canvas);
        change.first(*canvas);
        if (pass == ChangePass::FlushedAtChange) canvas->flush();
        if (pass != ChangePass::Unchanged) change.change(*canvas);
        change.after(*canvas);
        if (pass == ChangePass::FlushedAtChange) canvas->flush();
        if (pass != ChangePass::Unchanged) change.undo(*canvas);
        canvas->endDraw();
        return picture();
    };
    for (const StateChange& change : STATE_CHANGES) {
        SCOPED_TRACE(change.name);
        make_canvas(static_cast<int>(PROFILE_3D), change.samples);
        const std::vector<PackedColor> whole   = draw(change, ChangePass::Whole);
        const std::vector<PackedColor> flushed = draw(change, ChangePass::FlushedAtChange);
        EXPECT_EQ(differing(whole, flushed), 0) << "pixels of " << W * H << ", drawn whole";
        EXPECT_GT(differing(flushed, draw(change, ChangePass::Unchanged)), 0) << "the change shows";
    }
}

// A change of the render state draws nothing itself (blendMode, the depth-sort hints, line smoothing); the next
// shape, under another render state than the shapes that wait, draws them first, and a change that changes nothing
// leaves it to wait with them. A clear is drawn in order: it draws what waits at once.
TEST_F(RenderStateChangesTest, ARenderStateChangeDrawsWhatWaitsOnlyWithTheNextShapeUnderIt) {
    if (!counting()) GTEST_SKIP() << "needs glad's debug loader";
    struct Step {
        const char* name;
        void (*change)(PGraphics&);
        int at_change;  // draw calls at the change
        bool next_draws; // the next shape draws what waits
    };
    const Step steps[] = {
        {"EnableDepthSort", [](PGraphics& c) { c.hint(ENABLE_DEPTH_SORT); }, 0, true},
        {"DisableDepthSort", [](PGraphics& c) { c.hint(DISABLE_DEPTH_SORT); }, 0, true},
        {"Add", [](PGraphics& c) { c.blendMode(ADD); }, 0, true},
        {"AddAgain", [](PGraphics& c) { c.blendMode(ADD); }, 0, false},
        {"EnableSmoothLines", [](PGraphics& c) { c.hint(ENABLE_SMOOTH_LINES); }, 0, true},
        {"EnableSmoothLinesAgain", [](PGraphics& c) { c.hint(ENABLE_SMOOTH_LINES); }, 0, false},
        {"DisableSmoothLines", [](PGraphics& c) { c.hint(DISABLE_SMOOTH_LINES); }, 0, true},
        {"Clear", [](PGraphics& c) { c.background(90.0f, 20.0f, 20.0f); }, 1, false},
    };
    make_canvas(static_cast<int>(PROFILE_3D));
    const auto draws = [this] { return count("glDrawArrays") + count("glDrawArraysInstanced"); };
    canvas->beginDraw();
    canvas->noStroke();
    canvas->rect(0, 0, 4, 4);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        reset_counts();
        step.change(*canvas);
        EXPECT_EQ(draws(), step.at_change) << "the change";
        reset_counts();
        canvas->rect(0, 0, 4, 4);
        EXPECT_EQ(draws(), step.next_draws ? 1 : 0) << "the next shape";
    }
    canvas->endDraw();
}

// The depth sort orders what waits in one flush. A near translucent square drawn before a far opaque one over
// it lies on top of it drawn whole on the 3-D canvas (an offscreen canvas given the 3-D profile, as the window's
// is); a read-back, camera() or the upload of an image a waiting shape shows between them draws the near one
// first, and the far one then covers it. A canvas as createGraphics makes it, whatever renderer is named, and
// one given the 2-D profile draw in submission order, so the far one covers the near one there even drawn whole.
TEST_F(RenderStateChangesTest, TheDepthSortOrdersWhatWaitsInOneFlush) {
    struct Case {
        const char* name;
        int         profile;
        void (*between)(PGraphics&, PImage&);
        bool        near_on_top;
    };
    const Case cases[] = {
        {"ThreeDWhole", PROFILE_3D, [](PGraphics&, PImage&) {}, true},
        {"ThreeDReadBack", PROFILE_3D, [](PGraphics& c, PImage&) { c.loadPixels(); }, false},
        {"ThreeDCamera", PROFILE_3D, [](PGraphics& c, PImage&) { c.camera(); }, false},
        {"ThreeDImageUpdated", PROFILE_3D,
         [](PGraphics&, PImage& shown) {
             shown.pixels[0] = 0xff00ff00u;
             shown.updatePixels();
         },
         false},
        {"TwoDWhole", PROFILE_2D, [](PGraphics&, PImage&) {}, false},
        {"AsCreatedWhole", -1, [](PGraphics&, PImage&) {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        make_canvas(k.profile);
        canvas->beginDraw();
        canvas->hint(ENABLE_DEPTH_SORT);
        canvas->background_f(1.0f, 1.0f, 1.0f, 1.0f);
        canvas->image(image.get(), 80, 80, 8, 8); // away from the squares
        patch(*canvas, SEE_THROUGH_RED, 20, 20, 10, 40);
        k.between(*canvas, *image);
        patch(*canvas, BLUE, 30, 30, -10, 40);
        canvas->endDraw();
        const PackedColor seen = picture()[45 * W + 45];
        RecordProperty(std::string(k.name) + "_overlap", std::to_string(seen));
        if (k.near_on_top) {
            // half red over blue
            EXPECT_NEAR(static_cast<int>((seen >> 16) & 0xff), 128, 1) << std::hex << seen;
            EXPECT_EQ((seen >> 8) & 0xff, 0u) << std::hex << seen;
            EXPECT_NEAR(static_cast<int>(seen & 0xff), 127, 1) << std::hex << seen;
        } else {
            EXPECT_EQ(seen, BLUE) << std::hex << seen;
        }
    }
}

// ---- shape kinds at a depth -------------------------------------------------------------------------------

struct Point2 {
    double x, y;
};

double cross(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// the area and perimeter of the convex hull of the points
std::pair<double, double> hull_measure(std::vector<Point2> points) {
    std::sort(points.begin(), points.end(), [](const Point2& a, const Point2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    std::vector<Point2> hull(2 * points.size());
    size_t              k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    double area = 0.0, perimeter = 0.0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Point2& a = hull[i];
        const Point2& b = hull[(i + 1) % hull.size()];
        area += a.x * b.y - b.x * a.y;
        perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    return {std::fabs(area) / 2.0, perimeter};
}

struct ShapeKind {
    const char* name;
    int         mode;          // beginShape's, or -1
    int         triangulation; // of a polygon
    void (*draw)(PGraphics&, const ShapeKind&, float z);
};

constexpr float X0 = 36, Y0 = 38, SIDE = 24;

void corners_in_mode(PGraphics& c, const ShapeKind& kind, float z) {
    c.polygon_triangulation = kind.triangulation;
    c.beginShape(kind.mode);
    const float x1 = X0 + SIDE, y1 = Y0 + SIDE;
    switch (kind.mode) {
        case TRIANGLES:
            for (const auto& [x, y] : {std::pair{X0, Y0}, {x1, Y0}, {x1, y1}, {X0, Y0}, {x1, y1}, {X0, y1}}) {
                c.vertex(x, y, z);
            }
            break;
        case TRIANGLE_STRIP:
        case QUAD_STRIP:
            for (const auto& [x, y] : {std::pair{X0, Y0}, {X0, y1}, {x1, Y0}, {x1, y1}}) c.vertex(x, y, z);
            break;
        default:
            for (const auto& [x, y] : {std::pair{X0, Y0}, {x1, Y0}, {x1, y1}, {X0, y1}}) c.vertex(x, y, z);
            break;
    }
    c.endShape(true);
    c.polygon_triangulation = POLYGON_TRIANGULATION_GOOD;
}

const ShapeKind KINDS[] = {
    {"Polygon", POLYGON, POLYGON_TRIANGULATION_GOOD, corners_in_mode},
    {"PolygonEarClipping", POLYGON, POLYGON_TRIANGULATION_FASTER, corners_in_mode},
    {"PolygonRepaired", POLYGON, POLYGON_TRIANGULATION_BETTER, corners_in_mode},
    {"Quads", QUADS, POLYGON_TRIANGULATION_GOOD, corners_in_mode},
    {"QuadStrip", QUAD_STRIP, POLYGON_TRIANGULATION_GOOD, corners_in_mode},
    {"TriangleStrip", TRIANGLE_STRIP, POLYGON_TRIANGULATION_GOOD, corners_in_mode},
    {"TriangleFan", TRIANGLE_FAN, POLYGON_TRIANGULATION_GOOD, corners_in_mode},
    {"Triangles", TRIANGLES, POLYGON_TRIANGULATION_GOOD, corners_in_mode},
    {"Rect", -1, 0,
     [](PGraphics& c, const ShapeKind&, float z) {
         c.pushMatrix();
         c.translate(0, 0, z);
         c.rect(X0, Y0, SIDE, SIDE);
         c.popMatrix();
     }},
    {"Ellipse", -1, 0,
     [](PGraphics& c, const ShapeKind&, float z) {
         c.pushMatrix();
         c.translate(0, 0, z);
         c.ellipse(X0 + SIDE / 2, Y0 + SIDE / 2, SIDE, SIDE);
         c.popMatrix();
     }},
    {"Box", -1, 0,
     [](PGraphics& c, const ShapeKind&, float z) {
         c.pushMatrix();
         c.translate(X0 + SIDE / 2, Y0 + SIDE / 2, z);
         c.box(SIDE);
         c.popMatrix();
     }},
};

// Each kind covers the area of its perspective projection (within half a pixel along its outline): a square's
// corners, a circle's scale, a cube's eight corners, projected by the canvas's camera.
TEST_F(RenderStateChangesTest, EveryShapeKindCoversItsProjectedArea) {
    make_canvas(static_cast<int>(PROFILE_3D), 1);
    const PackedColor colour = 0xff3366ccu;
    for (const ShapeKind& kind : KINDS) {
        for (const float z : {-60.0f, 0.0f, 20.0f}) {
            SCOPED_TRACE(std::string(kind.name) + " z " + std::to_string(static_cast<int>(z)));
            canvas->beginDraw();
            canvas->background_f(1.0f, 1.0f, 1.0f, 1.0f);
            canvas->noStroke();
            canvas->fill(51.0f, 102.0f, 204.0f);
            kind.draw(*canvas, kind, z);
            Mat4 view_projection{};
            multiply_mat4(view_projection, canvas->projection_matrix, canvas->view_matrix);
            canvas->endDraw();
            const std::vector<PackedColor> p = picture();
            const int covered = static_cast<int>(std::count(p.begin(), p.end(), colour));

            const auto project = [&view_projection](float x, float y, float depth) {
                float clip[4];
                transform_point_mat4(view_projection, x, y, depth, 1.0f, clip);
                return Point2{(clip[0] / clip[3] + 1.0) * W / 2.0, (1.0 - clip[1] / clip[3]) * H / 2.0};
            };
            std::vector<Point2> corners;
            const bool          cube = std::string(kind.name) == "Box";
            for (const float dz : cube ? std::vector<float>{-SIDE / 2, SIDE / 2} : std::vector<float>{0.0f}) {
                for (const float x : {X0, X0 + SIDE}) {
                    for (const float y : {Y0, Y0 + SIDE}) corners.push_back(project(x, y, z + dz));
                }
            }
            auto [area, perimeter] = hull_measure(corners);
            if (std::string(kind.name) == "Ellipse") {
                // a circle keeps its shape at one depth: the square around it scales as it does
                area *= 3.14159265 / 4.0;
                perimeter *= 3.14159265 / 4.0;
            }
            EXPECT_NEAR(covered, area, perimeter / 2.0 + 2.0) << "pixels covered";
        }
    }
}

} // namespace render_state_changes
} // namespace velumo_test
