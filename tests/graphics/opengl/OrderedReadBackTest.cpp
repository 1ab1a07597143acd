// Every canvas draws a flush as its shapes drawn one by one, in the order
// they were drawn, wherever they may meet, and every way of reading the
// picture back first draws everything drawn before it. Each case draws a
// scene whole and again with a flush after every shape call, then reads the
// picture in one way; the two results must agree byte for byte. The
// canvases are a sketch's 2-D canvas (4 samples, the 2-D profile), a
// single-sample one with the depth test on (where the renderer keeps every
// item's place instead of layering), the 3-D canvas (the 3-D profile) with
// and without the depth test, an offscreen canvas as createGraphics makes
// it, and a canvas that draws straight into the window; the scenes are shapes,
// images, text and textured shapes, each over and under plain shapes, a
// clear among plain shapes, and textures that change between the shapes
// that show them (an image's pixels
// uploaded again or the image resized, an offscreen canvas drawn into again
// or changed by a pixel operation, a canvas drawn into another with this one
// flushed in between, an image's texture deleted, a canvas resized and so its
// framebuffer built anew), where each shape must show the texture as it was
// when it was drawn.
#include <glad/gl.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/runtime/ImageSaving.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/SketchPixelFunctions.h"
#include "velumo/runtime/RendererIds.h"
#include "velumo/runtime/SketchSettings.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo_test {
namespace ordered_read_back {

using namespace velumo;

constexpr int W = 96;
constexpr int H = 96;

using Between = std::function<void()>;

float channel(int i, int step) { return static_cast<float>((i * step) % 256); }

// plain shapes of the three kinds the renderer draws apart (instanced rects and ellipses, triangles), at z
void plain_shape(PGraphics& c, int i, float x, float y, float z) {
    c.fill(channel(i, 70), channel(i, 130), channel(i, 200), i % 3 == 0 ? 140.0f : 255.0f);
    c.pushMatrix();
    c.translate(0, 0, z);
    switch (i % 3) {
        case 0: c.rect(x, y, 30, 22); break;
        case 1: c.ellipse(x + 12, y + 12, 28, 20); break;
        default:
            c.beginShape(TRIANGLES);
            c.vertex(x, y + 26);
            c.vertex(x + 14, y);
            c.vertex(x + 30, y + 24);
            c.endShape();
            break;
    }
    c.popMatrix();
}

// what a scene draws with besides the canvas: a 4 x 4 image, and two offscreen canvases (multisampled, as
// createGraphics makes one, and single-sample)
struct Props {
    PImage*    image;
    PGraphics* offscreen;
    PGraphics* plain_offscreen;
    bool       one_by_one; // the run flushes the canvas after every shape call
};

// the image's pixels, all of a colour of item i, uploaded again
void recolour(PImage& image, int i) {
    image.loadPixels();
    const PackedColor c = 0xff000000u | static_cast<uint32_t>(channel(i, 70)) << 16 |
                          static_cast<uint32_t>(channel(i, 130)) << 8 | static_cast<uint32_t>(channel(i, 200));
    for (int p = 0; p < image.pixel_count(); ++p) image.pixels[p] = c;
    image.updatePixels();
}

void textured_triangle(PGraphics& c, PImage* image, float x, float y) {
    c.beginShape(TRIANGLES);
    c.texture(image);
    c.vertex(x, y, 0, 0);
    c.vertex(x + 32, y + 4, 4, 0);
    c.vertex(x + 8, y + 30, 0, 4);
    c.endShape();
}

struct Scene {
    const char* name;
    // draws item i (of 12) at (x, y), depth z
    void (*item)(PGraphics&, const Props&, int i, float x, float y, float z);
};

const Scene SCENES[] = {
    {"Shapes",
     [](PGraphics& c, const Props&, int i, float x, float y, float z) {
         c.stroke(channel(i, 90), 40.0f, channel(i, 150), i % 4 == 0 ? 120.0f : 255.0f);
         if (i % 2 == 0) c.noStroke();
         plain_shape(c, i + 1, x, y, z);
         if (i % 2 == 1) {
             c.strokeWeight(7.0f);
             c.point(x + 20, y + 4, z); // over the shape's corner, and under the next shapes
             c.strokeWeight(3.0f);
         }
     }},
    {"Images",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         if (i % 4 == 1) {
             c.tint(255.0f, 200.0f, 120.0f, 190.0f);
         } else {
             c.noTint();
         }
         c.pushMatrix();
         c.translate(0, 0, z);
         c.image(props.image, x - 4, y - 2, 34, 28);
         c.popMatrix();
         c.noTint();
     }},
    {"Text",
     [](PGraphics& c, const Props&, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         c.fill(channel(i, 40), 20.0f, channel(i, 90));
         c.pushMatrix();
         c.translate(0, 0, z);
         c.text("Wg#", x, y + 16);
         c.popMatrix();
     }},
    {"TexturedShapes",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         c.fill(255.0f, 255.0f, 255.0f, i % 4 == 1 ? 170.0f : 255.0f);
         c.pushMatrix();
         c.translate(0, 0, z);
         textured_triangle(c, props.image, x, y);
         c.popMatrix();
     }},
    {"ChangedImage",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         recolour(*props.image, i);
         c.pushMatrix();
         c.translate(0, 0, z);
         c.image(props.image, x - 4, y - 2, 34, 28);
         c.popMatrix();
     }},
    {"ChangedTexture",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         // a resize gives the image a new texture in place of the one the last triangle showed
         if (i % 4 == 3) {
             props.image->resize(4 + i % 3, 4);
         } else {
             recolour(*props.image, i);
         }
         c.fill(255.0f);
         c.pushMatrix();
         c.translate(0, 0, z);
         textured_triangle(c, props.image, x, y);
         c.popMatrix();
     }},
    {"RedrawnCanvas",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         // each canvas twice in a row, so that the second drawing changes the picture the first image shows
         PGraphics& offscreen = (i / 4) % 2 == 0 ? *props.offscreen : *props.plain_offscreen;
         offscreen.beginDraw();
         offscreen.background_f(channel(i, 70) / 255.0f, channel(i, 130) / 255.0f, channel(i, 200) / 255.0f, 1.0f);
         offscreen.noStroke();
         offscreen.fill(channel(i, 40), 20.0f, 90.0f);
         offscreen.rect(2, 2, 8, 5 + static_cast<float>(i));
         offscreen.endDraw();
         c.pushMatrix();
         c.translate(0, 0, z);
         c.image(&offscreen, x - 4, y - 2, 34, 28);
         c.popMatrix();
     }},
    {"CanvasPixelOperations",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         // one canvas changed by one of the pixel operations, and drawn again over the images that showed it
         // before; the first item writes every pixel of both, so that each run starts from the same pictures.
         // The multisampled canvas has the last items: its pixel operations change its texture in a resolve,
         // halfway through their own bindings, and nothing but this canvas's last flush follows them
         const auto write_all = [i](PGraphics& offscreen) {
             offscreen.loadPixels();
             const PackedColor colour = 0xff000000u | static_cast<uint32_t>(channel(i, 70)) << 16 |
                                        static_cast<uint32_t>(channel(i, 130));
             if (offscreen.pixels != nullptr) {
                 for (int p = 0; p < offscreen.pixel_count(); ++p) offscreen.pixels[p] = colour;
             }
             offscreen.updatePixels();
         };
         PGraphics& offscreen = (i / 4) % 2 == 0 ? *props.offscreen : *props.plain_offscreen;
         if (i == 0) {
             write_all(*props.offscreen);
             write_all(*props.plain_offscreen);
         }
         switch ((i + 3) % 4) {
             case 0: write_all(offscreen); break;
             case 1: offscreen.set(3, 5, props.image); break;
             case 2: offscreen.filter(INVERT); break;
             default: offscreen.copy(0, 0, 8, 16, 8, 0, 8, 16); break;
         }
         c.pushMatrix();
         c.translate(0, 0, z);
         c.image(&offscreen, x - 4, y - 2, 34, 28);
         c.popMatrix();
     }},
    {"CanvasInCanvas",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         // the multisampled canvas (which changes the texture it is drawn with when it resolves, at its endDraw)
         // drawn into the other twice, cleared anew in between; the one-by-one run flushes this canvas after the
         // first, while the other is still being drawn
         PGraphics& inner = *props.offscreen;
         PGraphics& outer = *props.plain_offscreen;
         const auto clear = [&inner](int k) {
             inner.beginDraw();
             inner.background_f(channel(k, 70) / 255.0f, channel(k, 130) / 255.0f, channel(k, 200) / 255.0f, 1.0f);
             inner.endDraw();
         };
         clear(i);
         outer.beginDraw();
         outer.image(&inner, 0, 0, 8, 16);
         if (props.one_by_one) c.flush();
         clear(i + 5);
         outer.image(&inner, 8, 0, 8, 16);
         outer.endDraw();
         c.pushMatrix();
         c.translate(0, 0, z);
         c.image(&outer, x - 4, y - 2, 34, 28);
         c.popMatrix();
     }},
    {"DeletedTexture",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         // an image of its own, drawn and then deleted with its texture; another image, drawn off the canvas,
         // may be given the freed name, so a triangle drawn late would show another colour, or none
         PImage image(4, 4);
         recolour(image, i);
         c.fill(255.0f);
         c.pushMatrix();
         c.translate(0, 0, z);
         textured_triangle(c, &image, x, y);
         if (props.one_by_one) c.flush();
         c.release_texture(&image);
         PImage next(4, 4);
         recolour(next, i + 5);
         textured_triangle(c, &next, -200.0f, y);
         c.texture(nullptr); // the canvas keeps its last texture, and these two end here
         c.popMatrix();
         c.release_texture(&next);
     }},
    {"RebuiltCanvas",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         // a canvas drawn, shown, then resized: its framebuffer is built anew, its texture's storage with it.
         // The last resize gives both canvases back their 16 x 16
         PGraphics& offscreen = (i / 4) % 2 == 0 ? *props.offscreen : *props.plain_offscreen;
         offscreen.beginDraw();
         offscreen.background_f(channel(i, 70) / 255.0f, channel(i, 130) / 255.0f, channel(i, 200) / 255.0f, 1.0f);
         offscreen.endDraw();
         c.pushMatrix();
         c.translate(0, 0, z);
         c.image(&offscreen, x - 4, y - 2, 34, 28);
         c.popMatrix();
         if (props.one_by_one) c.flush();
         offscreen.resize(i % 4 == 1 ? 12 : 16, 16);
     }},
    {"ChangedWrap",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         // the image three times across, repeated and clamped by turns: the wrap is the texture's, read when the
         // batch is drawn
         c.fill(255.0f);
         c.pushMatrix();
         c.translate(0, 0, z);
         c.beginShape(TRIANGLES);
         c.texture(props.image);
         c.texture_wrap(i % 4 == 1 ? REPEAT : CLAMP_TO_EDGE);
         c.vertex(x, y, 0, 0);
         c.vertex(x + 32, y + 4, 12, 0);
         c.vertex(x + 8, y + 30, 0, 12);
         c.endShape();
         c.popMatrix();
     }},
    {"Cleared",
     [](PGraphics& c, const Props&, int i, float x, float y, float z) {
         // a clear in the midst covers the shapes drawn before it, waiting or not, and none after it
         if (i == 7) c.background_f(0.3f, 0.5f, 0.2f, 1.0f);
         c.noStroke();
         plain_shape(c, i, x, y, z);
     }},
    {"ChangedFilter",
     [](PGraphics& c, const Props& props, int i, float x, float y, float z) {
         c.noStroke();
         if (i % 2 == 0) {
             plain_shape(c, i, x, y, z);
             return;
         }
         // the image magnified, sampled nearest and linear by turns
         c.fill(255.0f);
         c.pushMatrix();
         c.translate(0, 0, z);
         c.beginShape(TRIANGLES);
         c.texture(props.image);
         c.texture_filter(i % 4 == 1 ? NEAREST : LINEAR);
         c.vertex(x, y, 0, 0);
         c.vertex(x + 32, y + 4, 4, 0);
         c.vertex(x + 8, y + 30, 0, 4);
         c.endShape();
         c.popMatrix();
     }},
};

// every item at z = 0, or at depths that go back and forth
struct Depths {
    const char* name;
    bool        varied;
};

struct CanvasKind {
    const char* name;
    int         samples;
    int         profile; // -1: none (an offscreen canvas's own defaults)
    bool        depth_test;
    bool        window = false; // draws into the window's framebuffer, not a texture
};

const CanvasKind CANVASES[] = {{"TwoD", 4, static_cast<int>(PROFILE_2D), false},
                               {"PlainDepthTested", 1, static_cast<int>(PROFILE_2D), true},
                               {"ThreeD", 4, static_cast<int>(PROFILE_3D), true},
                               {"ThreeDWithoutDepthTest", 4, static_cast<int>(PROFILE_3D), false},
                               {"Offscreen", 4, -1, false},
                               {"Window", 1, static_cast<int>(PROFILE_2D), false, true}};

enum class ReadBack { EndOfFrame, LoadPixels, SketchLoadPixels, Get, SaveFrame, Copy, Filter };

struct ReadBackKind {
    const char* name;
    ReadBack    way;
};

const ReadBackKind READ_BACKS[] = {{"EndOfFrame", ReadBack::EndOfFrame}, {"LoadPixels", ReadBack::LoadPixels},
                                   {"SketchLoadPixels", ReadBack::SketchLoadPixels},
                                   {"Get", ReadBack::Get},               {"SaveFrame", ReadBack::SaveFrame},
                                   {"Copy", ReadBack::Copy},             {"Filter", ReadBack::Filter}};

class OrderedReadBackTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // the window canvas draws into the window: as large as the other canvases, which its drawable becomes
        // only at the next swap
        SDL_SetWindowSize(window_, W, H);
        SDL_GL_SwapWindow(window_);
        image = std::make_unique<PImage>(4, 4);
        for (int i = 0; i < 16; ++i) {
            image->pixels[i] = (i % 5 == 0 ? 0x80000000u : 0xff000000u) | static_cast<uint32_t>(i * 0x0f0b07);
        }
        for (const int samples : {4, 1}) {
            antialiasing.set(samples);
            auto made = std::make_unique<PGraphicsOpenGL_3>(true);
            made->init(nullptr, 16, 16, false);
            (samples > 1 ? offscreen : plain_offscreen) = std::move(made);
        }
        antialiasing.reset();
    }
    void TearDown() override {
        release_pixel_buffer();
        g = nullptr;
        if (canvas) canvas->release_texture(image.get());
        canvas.reset();
        offscreen.reset();
        plain_offscreen.reset();
        image.reset();
        antialiasing.reset();
        GLTest::TearDown();
    }

    void make_canvas(const CanvasKind& kind) {
        release_pixel_buffer();
        g = nullptr;
        if (canvas) canvas->release_texture(image.get());
        canvas.reset();
        OGL_use_program(0); // the last canvas's programs are gone: the next one must not restore one of them
        antialiasing.set(kind.samples);
        canvas = std::make_unique<PGraphicsOpenGL_3>(!kind.window);
        canvas->init(nullptr, W, H, false);
        antialiasing.reset();
        if (kind.profile >= 0) profile(static_cast<unsigned>(kind.profile), canvas.get());
        canvas->depth_test_enabled = kind.depth_test;
        g      = canvas.get();
        width  = static_cast<float>(W);
        height = static_cast<float>(H);
    }

    // the scene drawn and read back in one way; flushed after every shape call or not
    std::vector<uint8_t> result(const Scene& scene, bool varied, ReadBack way, bool one_by_one) {
        // an image never drawn before, as a sketch's first frame draws it
        canvas->release_texture(image.get());
        image = std::make_unique<PImage>(4, 4);
        for (int i = 0; i < 16; ++i) {
            image->pixels[i] = (i % 5 == 0 ? 0x80000000u : 0xff000000u) | static_cast<uint32_t>(i * 0x0f0b07);
        }
        canvas->beginDraw();
        canvas->background_f(0.95f, 0.9f, 0.85f, 1.0f);
        canvas->strokeWeight(3.0f);
        for (int i = 0; i < 12; ++i) {
            const float x = static_cast<float>((i * 37) % 66), y = static_cast<float>((i * 53) % 66);
            const float z = varied ? static_cast<float>((i * 29) % 40) - 20.0f : 0.0f;
            scene.item(*canvas, Props{image.get(), offscreen.get(), plain_offscreen.get(), one_by_one}, i, x, y, z);
            if (one_by_one) canvas->flush();
        }
        std::vector<uint8_t> bytes;
        switch (way) {
            case ReadBack::EndOfFrame: break;
            case ReadBack::LoadPixels: {
                canvas->loadPixels();
                const auto* p = reinterpret_cast<const uint8_t*>(canvas->pixels);
                bytes.assign(p, p + static_cast<size_t>(W * H * 4));
                break;
            }
            case ReadBack::SketchLoadPixels: {
                allocate_pixel_buffer();
                velumo::loadPixels();
                for (int y = 0; y < H; y += 3) {
                    for (int x = 0; x < W; x += 3) {
                        const PackedColor p = velumo::get(x, y);
                        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(p >> (8 * k)));
                    }
                }
                break;
            }
            case ReadBack::Get: {
                std::unique_ptr<PImage> part(canvas->get(0, 0, W, H));
                const auto* p = reinterpret_cast<const uint8_t*>(part->pixels);
                bytes.assign(p, p + static_cast<size_t>(W * H * 4));
                break;
            }
            case ReadBack::SaveFrame: {
                // named by the process: another run of the table may share the folder
                const std::string path =
                    ::testing::TempDir() + "ordered-read-back-" + std::to_string(getpid()) + ".bmp";
                EXPECT_TRUE(saveFrame(path));
                std::ifstream file(path, std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
                std::remove(path.c_str());
                break;
            }
            case ReadBack::Copy: canvas->copy(0, 0, W / 2, H, W / 2, 0, W / 2, H); break;
            case ReadBack::Filter: canvas->filter(INVERT); break;
        }
        // the picture after the read-back, and what went on being drawn after it lands on top
        canvas->fill(20.0f, 20.0f, 200.0f);
        canvas->noStroke();
        canvas->rect(40, 40, 12, 12);
        canvas->endDraw();
        const std::vector<uint8_t> picture = read_canvas();
        bytes.insert(bytes.end(), picture.begin(), picture.end());
        return bytes;
    }

    std::vector<uint8_t> read_canvas() {
        std::vector<uint8_t> rgba(static_cast<size_t>(W * H * 4));
        if (!canvas->render_to_offscreen) {
            OGL_bind_framebuffer(GL_FRAMEBUFFER, 0);
            glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            return rgba;
        }
        OGL_bind_texture(canvas->resolved_texture(), false);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        OGL_bind_texture(0, false);
        return rgba;
    }

    LogCapture                         log;
    std::unique_ptr<PGraphicsOpenGL_3> canvas;
    std::unique_ptr<PGraphicsOpenGL_3> offscreen, plain_offscreen;
    std::unique_ptr<PImage>            image;
};

TEST_F(OrderedReadBackTest, EveryReadBackSeesTheShapesDrawnOneByOne) {
    const Depths depths[] = {{"Flat", false}, {"Deep", true}};
    int failed = 0, cases = 0;
    for (const CanvasKind& kind : CANVASES) {
        make_canvas(kind);
        for (const Scene& scene : SCENES) {
            for (const Depths& depth : depths) {
                for (const ReadBackKind& read_back : READ_BACKS) {
                    const std::string name = std::string(kind.name) + " " + scene.name + " " + depth.name + " " +
                                             read_back.name;
                    SCOPED_TRACE(name);
                    const std::vector<uint8_t> one_by_one = result(scene, depth.varied, read_back.way, true);
                    const std::vector<uint8_t> whole      = result(scene, depth.varied, read_back.way, false);
                    ASSERT_EQ(whole.size(), one_by_one.size());
                    int differing = 0;
                    for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != one_by_one[i] ? 1 : 0;
                    ++cases;
                    if (differing != 0) ++failed;
                    EXPECT_EQ(differing, 0) << "of " << whole.size() << " bytes";
                }
            }
        }
    }
    EXPECT_EQ(failed, 0) << "of " << cases << " cases";
}

} // namespace ordered_read_back
} // namespace velumo_test
