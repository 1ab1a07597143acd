// The SDL 2-D canvas against the single-sample OpenGL canvas, drawn with the
// same calls on SDL's software, OpenGL and OpenGL ES 2 renderers, the
// window's canvas and an offscreen one, all in one process: images magnified
// and shrunk under each texture filter, strokes of several shapes and
// weights, translucent shapes and images over an opaque picture, read
// back with their alpha, and a clear over the shapes drawn before it. The
// OpenGL pictures are drawn first, then each SDL renderer's in turn, each in
// a window of its own.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo_test {
namespace {

using namespace velumo;

constexpr int CW = 120; // canvas size
constexpr int CH = 90;

using Picture = std::vector<PackedColor>;

int channel(PackedColor c, int i) { return static_cast<int>((c >> (8 * i)) & 0xffu); }

// made anew for every picture, so no texture outlives its canvas
struct Images {
    PImage checker{8, 8};    // black and white texels
    PImage gradient{64, 64}; // red along x, green along y, 4 levels a texel
    PImage half{4, 4};       // green at alpha 128
    Images() {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) checker.pixels[y * 8 + x] = (x + y) % 2 != 0 ? 0xffffffffu : 0xff000000u;
        }
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                gradient.pixels[y * 64 + x] =
                    0xff800000u | static_cast<uint32_t>(y * 4) << 8 | static_cast<uint32_t>(x * 4);
            }
        }
        std::fill(half.pixels, half.pixels + 16, 0x8000ff00u);
    }
};

struct Scene {
    std::string                              name;
    std::function<void(PGraphics&, Images&)> draw;
};

// the pictures of one canvas, a scene each
struct Pictures {
    std::string          canvas;
    bool                 holds_alpha = false; // the window holds none
    std::vector<Picture> of_scene;
};

class SDL2DAgainstOpenGLTest : public GLTest {
protected:
    LogCapture log; // the SDL canvases' start-up lines

    // GLTest's context is made and dropped around the OpenGL pictures, before SDL's renderers make their own
    void SetUp() override {}
    void TearDown() override {}

    std::vector<Picture> on_opengl(const std::vector<Scene>& scenes) {
        std::vector<Picture> pictures;
        GLTest::SetUp();
        antialiasing.set(1);
        if (!HasFatalFailure()) {
            auto canvas = std::make_unique<PGraphicsOpenGL_3>(true);
            canvas->init(nullptr, CW, CH, false);
            canvas->set_default_state();
            g = canvas.get();
            for (const Scene& scene : scenes) pictures.push_back(draw(*canvas, scene));
            g = nullptr;
        }
        antialiasing.reset();
        GLTest::TearDown();
        return pictures;
    }

    // every SDL 2-D canvas there is here: the window's and an offscreen one on each renderer
    std::vector<Pictures> on_sdl(const std::vector<Scene>& scenes) {
        std::vector<Pictures> all;
        for (const char* driver : {"software", "opengl", "opengles2"}) {
            EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
            SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, driver, SDL_HINT_OVERRIDE);
            width  = CW;
            height = CH;
            std::unique_ptr<SubsystemGraphics> sdl(create_subsystem_graphics_sdl2d());
            const bool                         made = sdl->init();
            EXPECT_TRUE(made) << SDL_GetError();
            pin_gl_driver_libraries(); // the OpenGL renderers' driver, for the leak checker
            SDL_RendererInfo info{};
            const bool       there = made && SDL_GetRendererInfo(static_cast<SDL_Renderer*>(sdl->get_renderer()),
                                                                 &info) == 0 &&
                               std::string(info.name) == driver;
            if (there) {
                g = sdl->create_graphics(false);
                sdl->setup_pre();
                PGraphics* window = g.get();
                window->set_default_state();
                std::unique_ptr<PGraphics> offscreen(sdl->create_graphics(true));
                offscreen->init(nullptr, CW, CH, false);
                offscreen->set_default_state();
                for (PGraphics* canvas : {window, offscreen.get()}) {
                    Pictures pictures{std::string(driver) + (canvas == window ? " window" : " offscreen"),
                                      canvas != window, {}};
                    for (const Scene& scene : scenes) pictures.of_scene.push_back(draw(*canvas, scene));
                    all.push_back(std::move(pictures));
                }
                offscreen.reset();
                g = window; // the subsystem's shutdown ends its main canvas
            } else {
                EXPECT_STRNE(driver, "software") << "SDL's software renderer is always there";
                std::printf("no %s renderer here: its canvases are left out\n", driver);
            }
            if (made) sdl->shutdown();
            sdl.reset();
            SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
            pin_gl_driver_libraries();
            SDL_Quit();
            g      = nullptr;
            width  = 0;
            height = 0;
        }
        return all;
    }

private:
    static Picture draw(PGraphics& canvas, const Scene& scene) {
        Images images;
        canvas.beginDraw();
        canvas.pushStyle();
        scene.draw(canvas, images);
        canvas.popStyle();
        canvas.endDraw();
        canvas.loadPixels();
        if (canvas.pixels == nullptr) {
            ADD_FAILURE() << scene.name << ": no picture";
            return Picture(static_cast<size_t>(CW) * CH, 0u);
        }
        return Picture(canvas.pixels, canvas.pixels + static_cast<size_t>(CW) * CH);
    }
};

// the largest difference of a channel between two pictures (alpha too when both hold it)
int largest_difference(const Picture& a, const Picture& b, bool with_alpha) {
    int largest = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        for (int c = 0; c < (with_alpha ? 4 : 3); ++c) largest = std::max(largest, std::abs(channel(a[i], c) - channel(b[i], c)));
    }
    return largest;
}

// ---- images under each filter ----

constexpr int DEFAULT_FILTER = -1; // texture_filter never called

const char* filter_name(int filter) {
    switch (filter) {
        case NEAREST: return "NEAREST";
        case LINEAR: return "LINEAR";
        case MIPMAP: return "MIPMAP";
        default: return "the default filter";
    }
}

void set_filter(PGraphics& canvas, PImage& image, int filter) {
    if (filter == DEFAULT_FILTER) return;
    if (filter == MIPMAP) image.use_mipmaps = true; // OpenGL makes its mipmaps with the texture
    canvas.texture(&image);
    canvas.texture_filter(filter);
    canvas.texture(nullptr);
}

// The 8 x 8 checker magnified to 83 x 77 and the 64 x 64 gradient shrunk to 28 x 28, each at (10.1, 5.1), where no
// pixel centre falls on a texel's edge (there either texel is the nearest). OpenGL magnifies a MIPMAP texture as a
// LINEAR one; SDL makes no mipmaps, so the shrunk MIPMAP gradient is drawn as LINEAR and compared with that.
TEST_F(SDL2DAgainstOpenGLTest, ImagesAreSampledAsOnOpenGLUnderEachFilter) {
    struct Row {
        bool magnified;
        int  filter;
        int  compared_with; // the OpenGL picture of this filter
    };
    std::vector<Row> rows;
    for (const int filter : {DEFAULT_FILTER, NEAREST, LINEAR, MIPMAP}) {
        rows.push_back({true, filter, filter});
        rows.push_back({false, filter, filter == MIPMAP ? LINEAR : filter});
    }
    const auto scene_of = [](bool magnified, int filter) {
        return Scene{std::string(magnified ? "the checker magnified" : "the gradient shrunk") + " under " +
                         filter_name(filter),
                     [magnified, filter](PGraphics& c, Images& images) {
                         c.background(60.0f, 120.0f, 180.0f);
                         PImage& image = magnified ? images.checker : images.gradient;
                         set_filter(c, image, filter);
                         c.image(&image, 10.1f, 5.1f, magnified ? 83.0f : 28.0f, magnified ? 77.0f : 28.0f);
                     }};
    };
    std::vector<Scene> scenes, compared;
    for (const Row& row : rows) {
        scenes.push_back(scene_of(row.magnified, row.filter));
        compared.push_back(scene_of(row.magnified, row.compared_with));
    }
    // a change of filter acts on what is drawn after it: the first checker waits to be drawn when the filter changes
    scenes.push_back({"the checker filtered, then unfiltered beside it", [](PGraphics& c, Images& images) {
                          c.background(60.0f, 120.0f, 180.0f);
                          set_filter(c, images.checker, LINEAR);
                          c.image(&images.checker, 4.1f, 5.1f, 53.0f, 77.0f);
                          set_filter(c, images.checker, NEAREST);
                          c.image(&images.checker, 62.1f, 5.1f, 53.0f, 77.0f);
                      }});
    compared.push_back(scenes.back());
    // edges right on pixel centres: a left edge keeps that column, a top edge leaves that row, and the samples on an
    // edge of the texture take its last texel. One to one, each pixel mixes four texels half and half, which SDL's
    // OpenGL renderers round either way in a target.
    const size_t first_placed = scenes.size();
    struct Placed {
        const char* name;
        bool        checker; // else the gradient, one texel a pixel
        float       x, y, w, h;
    };
    const Placed placed[] = {
        {"the checker magnified, left and top edges on pixel centres", true, 10.5f, 5.5f, 83.0f, 77.0f},
        {"the checker magnified, its top edge on pixel centres", true, 20.0f, 5.5f, 80.0f, 80.0f},
        {"the checker magnified, its left edge on pixel centres", true, 20.5f, 5.0f, 80.0f, 80.0f},
        {"the checker one to one, left and top edges on pixel centres", true, 10.5f, 10.5f, 8.0f, 8.0f},
        {"the checker one to one, its top edge on pixel centres", true, 10.0f, 10.5f, 8.0f, 8.0f},
        {"the gradient one to one, left and top edges on pixel centres", false, 10.5f, 10.5f, 64.0f, 64.0f},
    };
    for (const Placed& at : placed) {
        scenes.push_back({at.name, [at](PGraphics& c, Images& images) {
                              c.background(60.0f, 120.0f, 180.0f);
                              c.image(at.checker ? &images.checker : &images.gradient, at.x, at.y, at.w, at.h);
                          }});
        compared.push_back(scenes.back());
    }
    const std::vector<Picture> opengl = on_opengl(compared);
    ASSERT_EQ(opengl.size(), scenes.size());
    // OpenGL filters the checker by default: far more than its two colours and the background
    const std::set<PackedColor> colours(opengl[0].begin(), opengl[0].end());
    EXPECT_GT(colours.size(), 40u);
    for (const Pictures& sdl : on_sdl(scenes)) {
        for (size_t i = 0; i < scenes.size(); ++i) {
            SCOPED_TRACE(sdl.canvas + ", " + scenes[i].name);
            const bool software = sdl.canvas.rfind("software", 0) == 0;
            EXPECT_LE(largest_difference(sdl.of_scene[i], opengl[i], sdl.holds_alpha),
                      i >= first_placed && !software ? 2 : 1);
        }
    }
}

// ---- strokes ----

// the pixels a picture shows white (strokes drawn white over black)
std::set<int> inked(const Picture& picture) {
    std::set<int> pixels;
    for (int i = 0; i < CW * CH; ++i) {
        if (channel(picture[static_cast<size_t>(i)], 0) > 127) pixels.insert(i);
    }
    return pixels;
}

std::string where(int pixel) { return "(" + std::to_string(pixel % CW) + ", " + std::to_string(pixel / CW) + ")"; }

// the columns a picture inks in a row, as "69 89"
std::string columns_in_row(const std::set<int>& pixels, int row) {
    std::string columns;
    for (int x = 0; x < CW; ++x) {
        if (pixels.count(row * CW + x) != 0) columns += (columns.empty() ? "" : " ") + std::to_string(x);
    }
    return columns;
}

// SDL draws every stroke 1 px wide. Each of its pixels is one OpenGL's stroke covers; at weight 1, every pixel
// OpenGL's covers is the SDL canvas's too, or, where a slanted stroke covers two in a row, beside one. Upright and
// level strokes, points and the rectangle cover OpenGL's very pixels.
TEST_F(SDL2DAgainstOpenGLTest, StrokesCoverThePixelsOfOpenGLsStrokes) {
    struct Shape {
        const char* name;
        bool        slanted; // a slanted line or a curve, which OpenGL may cover two pixels wide in a row
        int         row;     // a row whose inked columns a failure names
        void (*draw)(PGraphics&);
    };
    const Shape shapes[] = {
        {"rect(70, 50, 20, 20)", false, 60, [](PGraphics& c) { c.rect(70, 50, 20, 20); }},
        {"a rect between pixel centres", false, 20, [](PGraphics& c) { c.rect(10.5f, 20.5f, 30.3f, 15.7f); }},
        {"a rect scaled threefold", false, 15, [](PGraphics& c) {
             c.scale(3);
             c.rect(10, 5, 20, 15);
         }},
        // the right side a hair right of a whole column: OpenGL's stroke takes the column right of it
        {"rect(60, 10, 11.005, 20)", false, 20, [](PGraphics& c) { c.rect(60, 10, 11.005f, 20); }},
        {"a level line", false, 10, [](PGraphics& c) { c.line(10, 10, 40, 10); }},
        {"an upright line", false, 30, [](PGraphics& c) { c.line(10, 20, 10, 40); }},
        {"lines between pixel centres", false, 40, [](PGraphics& c) {
             c.line(5.5f, 40.5f, 50.5f, 40.5f);
             c.line(60.5f, 5.5f, 60.5f, 30.5f);
         }},
        {"a slanted line", true, 30, [](PGraphics& c) { c.line(20, 20, 50, 40); }},
        {"nearly level lines", true, 46, [](PGraphics& c) {
             c.line(0, 45, 119, 46);
             c.line(5, 70, 100, 71);
         }},
        {"a steep line", true, 30, [](PGraphics& c) { c.line(100, 5, 90, 60); }},
        // ends between pixel centres, where OpenGL's stroke ends square across the line: the pixel of its end
        // column may lie beyond that end
        {"slanted lines with ends off the pixel grid", true, 75, [](PGraphics& c) {
             c.line(22.88f, 75.62f, 90.14f, 2.45f);
             c.line(13.46f, 41.9f, 57.56f, 79.4f);
             c.line(70.73f, 46.29f, 97.08f, 75.58f);
             c.line(86.36f, 5.72f, 97.66f, 16.19f);
         }},
        {"an ellipse", true, 45, [](PGraphics& c) { c.ellipse(60, 45, 30, 20); }},
        {"more ellipses", true, 27, [](PGraphics& c) {
             c.ellipse(67.41f, 36.0f, 24.38f, 21.51f);
             c.ellipse(26.34f, 31.49f, 15.2f, 8.45f);
             c.ellipse(42.46f, 26.57f, 12.13f, 11.11f);
         }},
        {"a triangle", true, 70, [](PGraphics& c) { c.triangle(20, 60, 50, 80, 10, 85); }},
        {"an open polyline", true, 30, [](PGraphics& c) {
             c.beginShape();
             c.vertex(70, 10);
             c.vertex(110, 20);
             c.vertex(80, 40);
             c.vertex(115, 80);
             c.endShape();
         }},
        {"points", false, 30, [](PGraphics& c) {
             c.point(50, 30);
             c.point(60.5f, 30.5f);
             c.point(70.25f, 30.75f);
         }},
    };
    std::vector<Scene> scenes;
    std::vector<float> weights;
    // a weight below 1 draws a thinner band, which covers only the centres near its line
    for (const float weight : {1.0f, 2.0f, 3.0f, 0.5f}) {
        for (const Shape& shape : shapes) {
            scenes.push_back({std::string(shape.name) + " of weight " + (weight < 1.0f ? std::string("0.5") :
                                                                          std::to_string(static_cast<int>(weight))),
                              [&shape, weight](PGraphics& c, Images&) {
                                  c.background(0.0f);
                                  c.noFill();
                                  c.stroke(255.0f);
                                  c.strokeWeight(weight);
                                  shape.draw(c);
                              }});
            weights.push_back(weight);
        }
    }
    const std::vector<Picture> opengl = on_opengl(scenes);
    ASSERT_EQ(opengl.size(), scenes.size());
    const size_t shape_count = std::size(shapes);
    for (const Pictures& sdl : on_sdl(scenes)) {
        for (size_t i = 0; i < scenes.size(); ++i) {
            const Shape&        shape = shapes[i % shape_count];
            const std::set<int> on_sdl_canvas = inked(sdl.of_scene[i]), on_opengl = inked(opengl[i]);
            SCOPED_TRACE(sdl.canvas + ", " + scenes[i].name + ": row " + std::to_string(shape.row) + " inked at " +
                         columns_in_row(on_sdl_canvas, shape.row) + " here, at " +
                         columns_in_row(on_opengl, shape.row) + " on OpenGL");
            if (weights[i] >= 1.0f) {
                ASSERT_FALSE(on_sdl_canvas.empty());
            }
            int beyond = 0, missed = 0;
            for (const int pixel : on_sdl_canvas) {
                if (on_opengl.count(pixel) == 0 && beyond++ < 3) ADD_FAILURE() << "OpenGL leaves " << where(pixel);
            }
            if (weights[i] > 1.0f) continue;
            for (const int pixel : on_opengl) {
                if (on_sdl_canvas.count(pixel) != 0) continue;
                bool beside = false;
                for (const int next : {pixel - 1, pixel + 1, pixel - CW, pixel + CW}) beside |= on_sdl_canvas.count(next) != 0;
                if ((!shape.slanted || !beside) && missed++ < 3) ADD_FAILURE() << "this canvas leaves " << where(pixel);
            }
        }
    }
}

// ---- a clear in the drawing order ----

// A clear covers what was drawn before it, wherever the flushes fall: a translucent ellipse and then a background,
// drawn whole and with a flush between the two, give the background alone on every canvas.
TEST_F(SDL2DAgainstOpenGLTest, AClearCoversTheShapesDrawnBeforeIt) {
    const auto scene = [](bool flushed) {
        return Scene{flushed ? "flushed after the ellipse" : "drawn whole", [flushed](PGraphics& c, Images&) {
                         c.noStroke();
                         c.fill(26.0f, 104.0f, 216.0f, 200.0f);
                         c.ellipse(15, 66, 31, 38);
                         if (flushed) c.flush();
                         c.background(90.0f, 20.0f, 20.0f);
                     }};
    };
    const std::vector<Scene> scenes{scene(false), scene(true)};
    std::vector<Pictures>    all{{"OpenGL", true, on_opengl(scenes)}};
    for (Pictures& sdl : on_sdl(scenes)) all.push_back(std::move(sdl));
    for (const Pictures& canvas : all) {
        SCOPED_TRACE(canvas.canvas);
        ASSERT_EQ(canvas.of_scene.size(), 2u);
        for (size_t i = 0; i < scenes.size(); ++i) {
            int other = 0;
            for (const PackedColor c : canvas.of_scene[i]) other += (c & 0xffffffu) != 0x14145au ? 1 : 0;
            EXPECT_EQ(other, 0) << scenes[i].name << ": pixels of " << CW * CH << " other than the background";
        }
    }
}

// ---- alpha ----

// Translucent shapes and images over an opaque picture leave it opaque, as on OpenGL; over a cleared one they leave
// their own alpha. SDL's OpenGL renderers blend as OpenGL does, within a level; its software renderer truncates where
// OpenGL rounds, within two levels for each translucent layer one over another.
TEST_F(SDL2DAgainstOpenGLTest, TranslucentShapesAndImagesLeaveTheAlphaOfOpenGLs) {
    const auto with_background = [](bool opaque, void (*draw)(PGraphics&, Images&)) {
        return [opaque, draw](PGraphics& c, Images& images) {
            if (opaque) c.background(60.0f, 120.0f, 180.0f);
            if (!opaque) c.clear();
            c.noStroke();
            draw(c, images);
        };
    };
    struct Row {
        const char* name;
        void (*draw)(PGraphics&, Images&);
        int layers = 1; // translucent layers one over another
    };
    const Row rows[] = {
        {"a rect at alpha 128", [](PGraphics& c, Images&) {
             c.fill(255.0f, 0.0f, 0.0f, 128.0f);
             c.rect(10, 10, 30, 30);
         }},
        {"a triangle at alpha 200", [](PGraphics& c, Images&) {
             c.fill(20.0f, 220.0f, 90.0f, 200.0f);
             c.triangle(50, 10, 100, 20, 60, 70);
         }},
        {"a rect at alpha 30", [](PGraphics& c, Images&) {
             c.fill(255.0f, 255.0f, 255.0f, 30.0f);
             c.rect(12, 45, 40, 30);
         }},
        {"an image at alpha 128", [](PGraphics& c, Images& images) { c.image(&images.half, 70, 40, 40, 40); }},
        {"an opaque image tinted to alpha 100", [](PGraphics& c, Images& images) {
             c.tint(255.0f, 100.0f);
             c.image(&images.checker, 10, 50, 32, 32);
         }},
        // SDL's software renderer is off by up to two levels for each layer: the layer under keeps its own
        {"two images tinted to alpha 100, one over the other", [](PGraphics& c, Images& images) {
             c.tint(255.0f, 100.0f);
             c.image(&images.checker, 10, 50, 32, 32);
             c.image(&images.checker, 18, 54, 32, 32);
         }, 2},
        {"two images tinted to alpha 200 and 30, one over the other", [](PGraphics& c, Images& images) {
             c.tint(255.0f, 200.0f);
             c.image(&images.gradient, 5, 5, 64, 64);
             c.tint(255.0f, 30.0f);
             c.image(&images.gradient, 40, 20, 64, 64);
         }, 2},
    };
    std::vector<Scene> scenes;
    for (const bool opaque : {true, false}) {
        for (const Row& row : rows) {
            scenes.push_back({std::string(row.name) + (opaque ? " over an opaque picture" : " over a cleared one"),
                              with_background(opaque, row.draw)});
        }
    }
    const std::vector<Picture> opengl = on_opengl(scenes);
    ASSERT_EQ(opengl.size(), scenes.size());
    for (const Pictures& sdl : on_sdl(scenes)) {
        for (size_t i = 0; i < scenes.size(); ++i) {
            SCOPED_TRACE(sdl.canvas + ", " + scenes[i].name);
            const bool software = sdl.canvas.rfind("software", 0) == 0;
            const int  layers   = rows[i % std::size(rows)].layers;
            EXPECT_LE(largest_difference(sdl.of_scene[i], opengl[i], sdl.holds_alpha), software ? 2 * layers : 1);
            if (!sdl.holds_alpha || i >= std::size(rows)) continue;
            int translucent = 0;
            for (const PackedColor c : sdl.of_scene[i]) translucent += channel(c, 3) != 255;
            EXPECT_EQ(translucent, 0);
        }
    }
}

} // namespace
} // namespace velumo_test
