// In the submission order the renderer draws shapes that cannot touch each
// other's pixels in shared draw calls. Every scene here (crowds that overlap
// and crowds apart; fills, strokes and both; translucent and opaque; every
// kind of draw item between them: textures, text, custom shaders, lit
// shapes, line-shader strokes, points, transformed shapes, perspective) is drawn
// whole and again with a flush after every shape call, which draws each
// shape alone, in turn; the two pictures must agree byte for byte, on a
// single-sample canvas and on a sketch's default 4-sample one. Crowds of
// filled and stroked shapes take a few draw calls, not two a shape.
#include <glad/gl.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "PositionOnlyVertexShader.h"
#include "RendererCanvas.h"
#include "support/LogCapture.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/ShaderRoles.h"
#include "velumo/runtime/Settings.h"

namespace velumo_test {
namespace layered_drawing {

using namespace velumo;

constexpr int W = 128;
constexpr int H = 128;

// what a scene draws with besides the canvas
struct Props {
    PImage*  image  = nullptr;
    PShader* shader = nullptr;
};

// called after every shape call: nothing, or a flush
using Between = std::function<void()>;

struct Scene {
    const char* name;
    void (*draw)(RendererCanvas&, const Props&, const Between&);
};

using Draw = std::function<void(RendererCanvas&, const Props&, const Between&)>;

// a colour channel value that differs from shape to shape
float channel(int i, int step) { return static_cast<float>((i * step) % 256); }

// fills and strokes of overlapping ellipses and rects, each with colours of its own
void crowd(RendererCanvas& c, const Between& between, float fill_alpha, float stroke_alpha, float weight) {
    c.strokeWeight(weight);
    for (int i = 0; i < 70; ++i) {
        const float x = static_cast<float>((i * 37) % 110), y = static_cast<float>((i * 53) % 110);
        c.fill(channel(i, 70), channel(i, 130), channel(i, 200), fill_alpha);
        c.stroke(channel(i, 90), channel(i, 40), channel(i, 150), stroke_alpha);
        if (i % 2 == 0) {
            c.ellipse(x + 9, y + 8, 6.0f + static_cast<float>(i % 13), 5.0f + static_cast<float>(i % 9));
        } else {
            c.rect(x, y, 6.0f + static_cast<float>(i % 11), 4.0f + static_cast<float>(i % 7));
        }
        between();
    }
}

// one filled and stroked shape in each 16-px cell
void apart(RendererCanvas& c, const Between& between, float alpha) {
    for (int i = 0; i < 64; ++i) {
        const float x = 16.0f * static_cast<float>(i % 8) + 3.0f, y = 16.0f * static_cast<float>(i / 8) + 3.0f;
        c.fill(channel(i, 70), channel(i, 130), 90.0f, alpha);
        c.stroke(channel(i, 90), 40.0f, channel(i, 150), alpha);
        if (i % 2 == 0) {
            c.ellipse(x + 5, y + 5, 9, 8);
        } else {
            c.rect(x, y, 9, 7);
        }
        between();
    }
}

// fill only, stroke only, both, in turn, over one another
void alternating(RendererCanvas& c, const Between& between, float alpha) {
    c.strokeWeight(3.0f);
    for (int i = 0; i < 48; ++i) {
        const float x = static_cast<float>((i * 29) % 100), y = static_cast<float>((i * 41) % 100);
        c.fill(channel(i, 50), 200.0f, channel(i, 120), alpha);
        c.stroke(240.0f, channel(i, 80), channel(i, 30), alpha);
        switch (i % 8) {
            case 0:
                c.noStroke();
                c.ellipse(x + 10, y + 10, 16, 12);
                break;
            case 1:
                c.noFill();
                c.rect(x, y, 18, 14);
                break;
            case 2: c.ellipse(x + 8, y + 8, 14, 14); break;
            case 3:
                c.strokeJoin(STROKE_JOIN_ROUND);
                c.beginShape();
                c.vertex(x, y);
                c.vertex(x + 20, y + 4);
                c.vertex(x + 12, y + 18);
                c.vertex(x + 3, y + 12);
                c.endShape(true);
                c.strokeJoin(STROKE_JOIN_BEVEL);
                break;
            case 4: c.line(x, y, x + 25, y + 17); break;
            case 5:
                c.noStroke();
                c.triangle(x, y + 20, x + 10, y, x + 22, y + 18);
                break;
            case 6:
                c.strokeCap(STROKE_CAP_ROUND);
                c.noFill();
                c.beginShape();
                for (int k = 0; k < 6; ++k) c.vertex(x + 4.0f * static_cast<float>(k), y + static_cast<float>((k % 2) * 6));
                c.endShape(false);
                c.strokeCap(STROKE_CAP_BUTT);
                break;
            default:
                c.strokeWeight(6.0f);
                c.point(x + 5, y + 5);
                c.strokeWeight(3.0f);
                break;
        }
        c.fill(channel(i, 50), 200.0f, channel(i, 120), alpha);
        c.stroke(240.0f, channel(i, 80), channel(i, 30), alpha);
        between();
    }
}

// the kinds of draw items that cannot share a call with fills and outlines, between such shapes
void every_kind(RendererCanvas& c, const Props& props, const Between& between) {
    for (int i = 0; i < 24; ++i) {
        const float x = static_cast<float>((i * 23) % 96), y = static_cast<float>((i * 47) % 96);
        c.fill(channel(i, 60), 120.0f, channel(i, 200), i % 3 == 0 ? 150.0f : 255.0f);
        c.stroke(channel(i, 110), 255.0f, 40.0f, i % 4 == 0 ? 120.0f : 255.0f);
        c.ellipse(x + 12, y + 12, 20, 16);
        between();
        switch (i % 6) {
            case 0: c.image(props.image, x + 4, y + 2, 14, 12); break;
            case 1: c.text("ab", x, y + 14); break;
            case 2:
                c.custom_shader = props.shader;
                c.rect(x + 6, y + 3, 12, 10);
                c.custom_shader = nullptr;
                break;
            case 3:
                c.pushMatrix();
                c.translate(x + 10, y + 10);
                c.rotate(0.3f * static_cast<float>(i));
                c.scale(1.5f, 0.7f);
                c.rect(-6, -5, 12, 10);
                c.popMatrix();
                break;
            case 4: c.rect(x + 16, y + 14, -12, -9); break; // a negative size
            default: c.ellipse(x + 2, y - 4, 30, 26); break; // partly off the canvas
        }
        between();
    }
}

const Scene SCENES[] = {
    {"OpaqueCrowd", [](RendererCanvas& c, const Props&, const Between& b) { crowd(c, b, 255.0f, 255.0f, 2.0f); }},
    {"TranslucentCrowd", [](RendererCanvas& c, const Props&, const Between& b) { crowd(c, b, 100.0f, 100.0f, 2.0f); }},
    {"TranslucentStrokesOverOpaqueFills",
     [](RendererCanvas& c, const Props&, const Between& b) { crowd(c, b, 255.0f, 120.0f, 4.0f); }},
    {"OpaqueStrokesOverTranslucentFills",
     [](RendererCanvas& c, const Props&, const Between& b) { crowd(c, b, 90.0f, 255.0f, 1.0f); }},
    {"WideStrokesCrowd", [](RendererCanvas& c, const Props&, const Between& b) { crowd(c, b, 255.0f, 180.0f, 9.0f); }},
    {"MiterJoinsCrowd",
     [](RendererCanvas& c, const Props&, const Between& b) {
         c.strokeJoin(STROKE_JOIN_MITER);
         crowd(c, b, 200.0f, 255.0f, 3.0f);
     }},
    {"OpaqueApart", [](RendererCanvas& c, const Props&, const Between& b) { apart(c, b, 255.0f); }},
    {"TranslucentApart", [](RendererCanvas& c, const Props&, const Between& b) { apart(c, b, 100.0f); }},
    {"OpaqueAlternating", [](RendererCanvas& c, const Props&, const Between& b) { alternating(c, b, 255.0f); }},
    {"TranslucentAlternating", [](RendererCanvas& c, const Props&, const Between& b) { alternating(c, b, 110.0f); }},
    {"EveryKindBetween", [](RendererCanvas& c, const Props& p, const Between& b) { every_kind(c, p, b); }},
    {"AddingBlendMode",
     [](RendererCanvas& c, const Props&, const Between& b) {
         c.blendMode(ADD);
         crowd(c, b, 255.0f, 255.0f, 3.0f);
         c.blendMode(BLEND);
     }},
    {"MultiplyBlendMode",
     [](RendererCanvas& c, const Props&, const Between& b) {
         c.blendMode(MULTIPLY);
         alternating(c, b, 200.0f);
         c.blendMode(BLEND);
     }},
    {"SubtractBlendMode",
     [](RendererCanvas& c, const Props&, const Between& b) {
         c.blendMode(SUBTRACT);
         crowd(c, b, 60.0f, 255.0f, 3.0f);
         alternating(c, b, 255.0f);
         c.blendMode(BLEND);
     }},
    {"DifferenceBlendMode",
     [](RendererCanvas& c, const Props&, const Between& b) {
         c.blendMode(DIFFERENCE);
         crowd(c, b, 255.0f, 130.0f, 3.0f);
         c.blendMode(BLEND);
     }},
    {"LineShaderStrokes",
     [](RendererCanvas& c, const Props&, const Between& b) {
         c.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
         crowd(c, b, 255.0f, 140.0f, 3.0f);
     }},
    {"LitShapes",
     [](RendererCanvas& c, const Props&, const Between& b) {
         c.lights();
         crowd(c, b, 255.0f, 255.0f, 2.0f);
         c.noLights();
     }},
    {"Perspective",
     [](RendererCanvas& c, const Props&, const Between& b) {
         c.perspective();
         for (int i = 0; i < 30; ++i) {
             const float x = static_cast<float>((i * 37) % 100), y = static_cast<float>((i * 53) % 100);
             c.pushMatrix();
             c.translate(x + 10, y + 10, -static_cast<float>((i * 31) % 400) + 150.0f); // some behind the eye
             c.rotateX(0.25f * static_cast<float>(i));
             c.fill(channel(i, 70), 90.0f, channel(i, 30), i % 2 == 0 ? 255.0f : 120.0f);
             c.stroke(channel(i, 20), 255.0f, 0.0f, i % 3 == 0 ? 255.0f : 100.0f);
             if (i % 5 == 0) {
                 c.box(10); // a closed solid, drawn twice when translucent
             } else {
                 c.rect(-8, -6, 16, 12);
             }
             c.popMatrix();
             b();
         }
     }},
};

// Opaque fills only, of every kind the sorted order groups apart (instanced
// ellipses and rects, triangles, polygons, lit shapes), over one another in
// the plane and in depth (closed solids among flat ones, near ones before far
// ones and the other way round).
void opaque_fills(RendererCanvas& c, const Between& between) {
    c.noStroke();
    for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>((i * 37) % 100), y = static_cast<float>((i * 53) % 100);
        c.fill(channel(i, 70), channel(i, 130), channel(i, 200));
        switch (i % 5) {
            case 0: c.ellipse(x + 10, y + 9, 14, 12); break;
            case 1: c.rect(x, y, 16, 11); break;
            case 2: c.triangle(x, y + 20, x + 12, y, x + 24, y + 18); break;
            case 3:
                c.beginShape();
                c.vertex(x, y);
                c.vertex(x + 18, y + 3);
                c.vertex(x + 14, y + 16);
                c.vertex(x + 2, y + 12);
                c.endShape(true);
                break;
            default:
                c.lights();
                c.rect(x + 4, y + 4, 12, 12);
                c.noLights();
                break;
        }
        between();
    }
    c.perspective();
    for (int i = 0; i < 24; ++i) {
        const float x = static_cast<float>((i * 41) % 90), y = static_cast<float>((i * 29) % 90);
        c.pushMatrix();
        c.translate(x + 15, y + 15, static_cast<float>((i * 67) % 120) - 60.0f);
        c.rotateY(0.2f * static_cast<float>(i));
        c.fill(channel(i, 90), channel(i, 40), channel(i, 150));
        if (i % 3 == 0) {
            c.box(14);
        } else if (i % 3 == 1) {
            c.ellipse(0, 0, 22, 16);
        } else {
            c.rect(-10, -8, 20, 16);
        }
        c.popMatrix();
        between();
    }
}

// Strokes of the 3-D profile's stroke mode (the sorted order keeps them in a
// list of their own), opaque and translucent in turn, over one another in the
// plane and in depth.
void line_shader_strokes(RendererCanvas& c, const Between& between) {
    c.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
    c.perspective();
    c.strokeWeight(5.0f);
    for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>((i * 37) % 100), y = static_cast<float>((i * 53) % 100);
        const float z = static_cast<float>((i * 67) % 120) - 60.0f;
        c.stroke(channel(i, 70), channel(i, 130), channel(i, 200), i % 3 == 0 ? 120.0f : 255.0f);
        c.line(x, y, z, x + 30.0f, y + 14.0f, 40.0f - z);
        between();
    }
}

// Rotated rects and ellipses, filled only (the sorted order draws them as
// instances of a unit shape), under fills, strokes and other instances that
// overlap them. First four turned by 45 degrees over a small shape, each
// with a shape over its side corner: there the box of two opposite corners of
// the unit shape is a thin upright strip, which the shape over the side
// corner does not meet even on the coarse grid the layers are judged on, so
// that shape would lie a layer below it.
void rotated_instances_under_others(RendererCanvas& c, const Between& between) {
    for (int i = 0; i < 4; ++i) {
        const float cx = 24.0f + 48.0f * static_cast<float>(i % 2), cy = 24.0f + 48.0f * static_cast<float>(i / 2);
        c.noStroke();
        c.fill(20.0f, 20.0f, channel(i, 60));
        c.triangle(cx - 3, cy - 3, cx + 3, cy - 3, cx, cy + 3);
        between();
        c.fill(channel(i, 70), channel(i, 130), 200.0f);
        c.pushMatrix();
        c.translate(cx, cy);
        c.rotate(0.785398f);
        if (i < 2) {
            c.rect(-12, -12, 24, 24);
        } else {
            c.ellipse(0, 0, 24, 24);
        }
        c.popMatrix();
        between();
        c.fill(250.0f, 240.0f, channel(i, 90));
        c.triangle(cx + 11, cy - 3, cx + 16, cy, cx + 11, cy + 3);
        between();
    }
    c.strokeWeight(2.0f);
    for (int i = 0; i < 60; ++i) {
        const float x = static_cast<float>((i * 37) % 100) + 12.0f, y = static_cast<float>((i * 53) % 100) + 12.0f;
        c.pushMatrix();
        c.translate(x, y);
        c.rotate(0.35f + 0.4f * static_cast<float>(i % 7));
        c.noStroke();
        c.fill(channel(i, 70), channel(i, 130), channel(i, 200));
        if (i % 2 == 0) {
            c.rect(-14, -3, 28, 6);
        } else {
            c.ellipse(0, 0, 30, 7);
        }
        c.popMatrix();
        between();
        // over the far end of the shape's long side, and another rotated shape there
        const float a = 0.35f + 0.4f * static_cast<float>(i % 7);
        const float ex = x + 13.0f * std::cos(a), ey = y + 13.0f * std::sin(a);
        c.fill(channel(i, 30), 240.0f, channel(i, 90), i % 3 == 0 ? 160.0f : 255.0f);
        c.stroke(20.0f, channel(i, 60), 200.0f);
        if (i % 3 == 1) c.noStroke();
        switch (i % 4) {
            case 0: c.triangle(ex - 4, ey + 5, ex + 5, ey - 4, ex + 6, ey + 6); break;
            case 1: c.ellipse(ex, ey, 8, 7); break;
            case 2:
                c.pushMatrix();
                c.translate(ex, ey);
                c.rotate(1.1f);
                c.rect(-5, -2, 10, 4);
                c.popMatrix();
                break;
            default:
                c.beginShape();
                c.vertex(ex - 5, ey - 3);
                c.vertex(ex + 4, ey - 5);
                c.vertex(ex + 6, ey + 4);
                c.vertex(ex - 2, ey + 6);
                c.endShape(true);
                break;
        }
        between();
    }
}

// the canvases: a single-sample one and a sketch's default 4-sample one
struct CanvasKind {
    const char* name;
    int         samples;
};

const CanvasKind CANVASES[] = {{"Plain", 1}, {"Samples4", 4}};

class LayeredDrawingTest : public GLTest {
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
    }
    void TearDown() override {
        if (canvas) canvas->release_texture(image.get());
        canvas.reset();
        shader.reset();
        GLTest::TearDown();
    }

    void make_canvas(int samples, int width = W, int height = H) {
        if (canvas) canvas->release_texture(image.get());
        antialiasing.set(samples);
        canvas = std::make_unique<RendererCanvas>(true);
        canvas->init(nullptr, width, height, false);
        antialiasing.reset();
    }

    std::vector<uint8_t> picture(const Scene& scene, bool one_by_one) {
        return picture(scene.draw, one_by_one, SHAPE_RENDER_ORDER_SUBMISSION);
    }
    // the picture in the order, flushed after every shape call or not
    std::vector<uint8_t> picture(const Draw& draw, bool one_by_one, int order) {
        canvas->beginDraw();
        canvas->shape_render_order = order;
        canvas->stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D;
        canvas->background_f(0.95f, 0.9f, 0.85f, 1.0f);
        canvas->strokeJoin(STROKE_JOIN_BEVEL);
        canvas->strokeCap(STROKE_CAP_BUTT);
        const Props props{image.get(), shader.get()};
        draw(*canvas, props, one_by_one ? Between([this] { canvas->flush(); }) : Between([] {}));
        canvas->endDraw();
        return read_canvas();
    }

    std::vector<uint8_t> read_canvas() {
        std::vector<uint8_t> rgba(static_cast<size_t>(W * H * 4));
        OGL_bind_texture(canvas->resolved_texture(), false);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        OGL_bind_texture(0, false);
        return rgba;
    }

    uint32_t draw_calls_of_last_frame() {
        canvas->beginDraw(); // closes the frame's statistics
        canvas->endDraw();
        return canvas->opengl_shape_renderer()->frame_statistics().draw_calls;
    }

    LogCapture                      log;
    std::unique_ptr<RendererCanvas> canvas;
    std::unique_ptr<PImage>         image;
    std::unique_ptr<PShader>        shader;
};

TEST_F(LayeredDrawingTest, SharedCallsGiveThePictureOfShapesDrawnOneByOne) {
    for (const CanvasKind& kind : CANVASES) {
        make_canvas(kind.samples);
        for (const Scene& scene : SCENES) {
            SCOPED_TRACE(std::string(scene.name) + " " + kind.name);
            const std::vector<uint8_t> one_by_one = picture(scene, true);
            const std::vector<uint8_t> whole      = picture(scene, false);
            int differing = 0, changed = 0;
            for (size_t i = 0; i < whole.size(); ++i) {
                differing += whole[i] != one_by_one[i] ? 1 : 0;
                changed += one_by_one[i] != one_by_one[i % 4] ? 1 : 0;
            }
            EXPECT_GT(changed, 1000) << "the scene draws something";
            EXPECT_EQ(differing, 0) << "of " << whole.size() << " bytes";
        }
    }
}

// The sorted order draws opaque fills before the rest, each kind of them
// together, then points, then lines, in any order where an opaque colour
// replaces what is under it. In the blend modes where it combines with it
// (adding, subtracting, lightest, darkest, multiplying, screen, exclusion,
// multiplying by alpha) the order of shapes that meet shows, in the plane and
// in depth (a far shape drawn first still adds where a near one then covers
// it): there the fills, and the lines, keep their order where they may meet,
// and the picture is byte for byte that of the shapes drawn one by one.
TEST_F(LayeredDrawingTest, SortedOrderKeepsTheOrderOfShapesThatCombine) {
    struct Mode {
        const char* name;
        int         mode;
    };
    const Mode modes[] = {{"Add", ADD},           {"Subtract", SUBTRACT}, {"Lightest", LIGHTEST},
                          {"Darkest", DARKEST},   {"Multiply", MULTIPLY}, {"Screen", SCREEN},
                          {"Exclusion", EXCLUSION}, {"MultiplyAlpha", MULTIPLY_ALPHA}};
    struct Group {
        const char* name;
        void (*draw)(RendererCanvas&, const Between&);
    };
    const Group groups[] = {{"OpaqueFills", opaque_fills}, {"LineShaderStrokes", line_shader_strokes}};
    for (const CanvasKind& kind : CANVASES) {
        make_canvas(kind.samples);
        for (const Group& group : groups) {
            for (const Mode& mode : modes) {
                SCOPED_TRACE(std::string(mode.name) + " " + group.name + " " + kind.name);
                const Draw draw = [&mode, &group](RendererCanvas& c, const Props&, const Between& b) {
                    c.background_f(0.35f, 0.4f, 0.3f, 1.0f); // where every mode shows
                    c.blendMode(mode.mode);
                    group.draw(c, b);
                    c.blendMode(BLEND);
                };
                const std::vector<uint8_t> one_by_one = picture(draw, true, SHAPE_RENDER_ORDER_SORTED);
                const std::vector<uint8_t> whole      = picture(draw, false, SHAPE_RENDER_ORDER_SORTED);
                int differing = 0, changed = 0;
                for (size_t i = 0; i < whole.size(); ++i) {
                    differing += whole[i] != one_by_one[i] ? 1 : 0;
                    changed += one_by_one[i] != one_by_one[i % 4] ? 1 : 0;
                }
                EXPECT_GT(changed, 1000) << "the scene draws something";
                EXPECT_EQ(differing, 0) << "of " << whole.size() << " bytes";
            }
        }
    }
}

// The sorted order draws rects and ellipses as instances of a unit shape,
// each with a box of its own on the canvas: a rotated one's box must hold
// every corner, or a shape drawn after it over a corner shares its layer and
// may be drawn under it.
TEST_F(LayeredDrawingTest, RotatedInstancesKeepTheOrderOfShapesOverThem) {
    for (const CanvasKind& kind : CANVASES) {
        make_canvas(kind.samples);
        SCOPED_TRACE(kind.name);
        const Draw draw = [](RendererCanvas& c, const Props&, const Between& b) {
            rotated_instances_under_others(c, b);
        };
        const std::vector<uint8_t> one_by_one = picture(draw, true, SHAPE_RENDER_ORDER_SORTED);
        const std::vector<uint8_t> whole      = picture(draw, false, SHAPE_RENDER_ORDER_SORTED);
        int differing = 0, changed = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            differing += whole[i] != one_by_one[i] ? 1 : 0;
            changed += one_by_one[i] != one_by_one[i % 4] ? 1 : 0;
        }
        EXPECT_GT(changed, 1000) << "the scene draws something";
        EXPECT_EQ(differing, 0) << "of " << whole.size() << " bytes";
    }
}

// Filled and stroked shapes apart from each other, and shapes that are filled
// only and stroked only in turn, cost a few draw calls, not one for each fill
// and each stroke: on a 2-D canvas, and on one drawn as the 3-D profile draws
// (the sorted order, line-shader strokes, the depth test on).
TEST_F(LayeredDrawingTest, FillsAndStrokesApartShareDrawCalls) {
    make_canvas(4);
    struct Case {
        const char* name;
        float       alpha;
        bool        alternate;
    };
    struct Profile {
        const char* name;
        int         order, stroke_mode;
        bool        depth_test;
    };
    for (const Profile& p : {Profile{"2D", SHAPE_RENDER_ORDER_SUBMISSION, STROKE_RENDER_MODE_TRIANGULATE_2D, false},
                             Profile{"3D", SHAPE_RENDER_ORDER_SORTED, STROKE_RENDER_MODE_LINE_SHADER, true}}) {
        for (const Case& c : {Case{"Opaque", 255.0f, false}, Case{"Translucent", 100.0f, false},
                              Case{"OpaqueInTurn", 255.0f, true}, Case{"TranslucentInTurn", 100.0f, true}}) {
            SCOPED_TRACE(std::string(c.name) + " " + p.name);
            canvas->beginDraw();
            canvas->shape_render_order = p.order;
            canvas->stroke_render_mode = p.stroke_mode;
            canvas->depth_test_enabled = p.depth_test;
            canvas->background_f(0.0f, 0.0f, 0.0f, 1.0f);
            for (int i = 0; i < 64; ++i) {
                const float x = 16.0f * static_cast<float>(i % 8) + 3.0f,
                            y = 16.0f * static_cast<float>(i / 8) + 3.0f;
                canvas->fill(channel(i, 70), channel(i, 130), 90.0f, c.alpha);
                canvas->stroke(channel(i, 90), 40.0f, channel(i, 150), c.alpha);
                if (c.alternate && i % 2 == 0) canvas->noStroke();
                if (c.alternate && i % 2 == 1) canvas->noFill();
                if (i % 4 < 2) {
                    canvas->ellipse(x + 5, y + 5, 9, 8);
                } else {
                    canvas->rect(x, y, 9, 7);
                }
            }
            canvas->endDraw();
            EXPECT_LE(draw_calls_of_last_frame(), 4u);
        }
    }
    canvas->depth_test_enabled = false;
}

// A grid of 10,000 filled and stroked circles, neighbours 2.8 px apart (a
// sketch's default 4-sample canvas), takes a few draw calls on the 2-D
// canvas and as the 3-D profile draws: no two circles cover a common sample.
// The 3-D profile's line-shader strokes of so many circles fill six parts of
// the flush (ShapeStreams::CHUNK_BYTES), each part drawn with calls of its own.
TEST_F(LayeredDrawingTest, SeparateCirclesInAGridShareDrawCalls) {
    constexpr int SIDE = 100, SPACING = 10, EXTENT = SIDE * SPACING;
    make_canvas(4, EXTENT, EXTENT);
    struct Profile {
        const char* name;
        int         order, stroke_mode;
        bool        depth_test;
        uint32_t    most_draw_calls;
    };
    for (const Profile& p :
         {Profile{"2D", SHAPE_RENDER_ORDER_SUBMISSION, STROKE_RENDER_MODE_TRIANGULATE_2D, false, 4},
          Profile{"3D", SHAPE_RENDER_ORDER_SORTED, STROKE_RENDER_MODE_LINE_SHADER, true, 20}}) {
        SCOPED_TRACE(p.name);
        canvas->beginDraw();
        canvas->shape_render_order = p.order;
        canvas->stroke_render_mode = p.stroke_mode;
        canvas->depth_test_enabled = p.depth_test;
        canvas->background_f(0.0f, 0.0f, 0.0f, 1.0f);
        canvas->strokeWeight(1.0f);
        for (int i = 0; i < SIDE * SIDE; ++i) {
            canvas->fill(channel(i, 70), channel(i, 130), 90.0f);
            canvas->stroke(channel(i, 90), 40.0f, channel(i, 150));
            canvas->circle(static_cast<float>(SPACING * (i % SIDE)) + 5.0f,
                           static_cast<float>(SPACING * (i / SIDE)) + 5.0f, static_cast<float>(SPACING) - 2.8f);
        }
        canvas->endDraw();
        const uint32_t calls = draw_calls_of_last_frame();
        EXPECT_LE(calls, p.most_draw_calls);
        RecordProperty(std::string(p.name) + "_draw_calls", static_cast<int>(calls));
    }
    canvas->depth_test_enabled = false;
}

} // namespace layered_drawing
} // namespace velumo_test
