// Textures that change while shapes showing them wait in the SDL 2-D
// canvas's batch: each scene is drawn whole and again with a flush after
// every draw, and the two frames must agree byte for byte, so each shape
// shows the texture as it was when it was drawn.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SDL2DFixture.h"
#include "velumo/graphics/sdl2d/TextureCacheSDL2D.h"

namespace velumo_test {
namespace {

using velumo::g;
using velumo::PackedColor;
using velumo::PImage;

// opaque, 0xAABBGGRR
constexpr PackedColor RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u, MAGENTA = 0xFFFF00FFu;

void fill_image(PImage& image, PackedColor colour) {
    image.loadPixels();
    for (int i = 0; i < image.pixel_count(); ++i) image.pixels[i] = colour;
    image.updatePixels();
}

// what a scene made to draw with; gone before the next run
struct Props {
    std::vector<std::unique_ptr<PImage>>            images;
    std::vector<std::unique_ptr<velumo::PGraphics>> canvases;

    PImage* image(int w, int h, PackedColor colour) {
        images.push_back(std::make_unique<PImage>(w, h));
        fill_image(*images.back(), colour);
        return images.back().get();
    }
};

// the scene's draws into g, `step` after each
using SceneDraw = void (*)(velumo::SubsystemGraphics&, Props&, const std::function<void()>& step);

struct Scene {
    const char* name;
    SceneDraw   draw;
};

velumo::PGraphics* new_canvas(velumo::SubsystemGraphics& subsystem, Props& props, PackedColor clear) {
    props.canvases.emplace_back(subsystem.create_graphics(true));
    velumo::PGraphics* canvas = props.canvases.back().get();
    static_cast<PImage*>(canvas)->init(nullptr, 20, 20, false);
    canvas->beginDraw();
    canvas->background(static_cast<float>(clear & 0xFF), static_cast<float>((clear >> 8) & 0xFF),
                       static_cast<float>((clear >> 16) & 0xFF));
    canvas->endDraw();
    return canvas;
}

const Scene SCENES[] = {
    {"RecolouredImage",
     [](velumo::SubsystemGraphics&, Props& props, const std::function<void()>& step) {
         PImage* image = props.image(4, 4, RED);
         g->image(image, 5, 5, 20, 20);
         step();
         fill_image(*image, BLUE);
         g->image(image, 30, 5, 20, 20);
         step();
     }},
    {"RedrawnCanvas",
     [](velumo::SubsystemGraphics& subsystem, Props& props, const std::function<void()>& step) {
         // cleared green, cleared magenta, then drawn over in blue: each image shows the canvas of its time
         velumo::PGraphics* canvas = new_canvas(subsystem, props, GREEN);
         g->image(canvas, 5, 5);
         step();
         canvas->beginDraw();
         canvas->background(255.0f, 0.0f, 255.0f);
         canvas->endDraw();
         g->image(canvas, 30, 5);
         step();
         canvas->beginDraw();
         canvas->noStroke();
         canvas->fill(0.0f, 0.0f, 255.0f);
         canvas->rect(0, 0, 12, 20);
         canvas->endDraw();
         g->image(canvas, 55, 5);
         step();
     }},
    {"CanvasAsShapeTexture",
     [](velumo::SubsystemGraphics& subsystem, Props& props, const std::function<void()>& step) {
         velumo::PGraphics* canvas = new_canvas(subsystem, props, GREEN);
         const auto         quad   = [canvas](float x) {
             g->beginShape();
             g->texture(canvas);
             g->vertex(x, 5, 0, 0);
             g->vertex(x + 20, 5, 20, 0);
             g->vertex(x + 20, 25, 20, 20);
             g->vertex(x, 25, 0, 20);
             g->endShape(true);
         };
         quad(5);
         step();
         canvas->beginDraw();
         canvas->background(255.0f, 0.0f, 255.0f);
         canvas->endDraw();
         quad(30);
         step();
     }},
    {"CanvasPixelOperations",
     [](velumo::SubsystemGraphics& subsystem, Props& props, const std::function<void()>& step) {
         // the canvas's picture changed through its pixels: written back, inverted, one half copied over the other
         velumo::PGraphics* canvas = new_canvas(subsystem, props, GREEN);
         g->image(canvas, 5, 5);
         step();
         canvas->loadPixels();
         for (int i = 0; i < canvas->pixel_count(); ++i) canvas->pixels[i] = i % 20 < 10 ? RED : BLUE;
         canvas->updatePixels();
         g->image(canvas, 30, 5);
         step();
         canvas->filter(velumo::INVERT);
         g->image(canvas, 55, 5);
         step();
         canvas->copy(0, 0, 10, 20, 10, 0, 10, 20);
         g->image(canvas, 80, 5);
         step();
     }},
    {"ResizedImage",
     [](velumo::SubsystemGraphics&, Props& props, const std::function<void()>& step) {
         // a resize gives the image a new texture in place of the one the first draw shows
         PImage* image = props.image(8, 8, RED);
         g->image(image, 5, 5, 20, 20);
         step();
         image->resize(16, 16);
         g->image(image, 30, 5, 20, 20);
         step();
         fill_image(*image, MAGENTA);
         g->image(image, 55, 5, 20, 20);
         step();
     }},
    {"CanvasEndedWhileShown",
     [](velumo::SubsystemGraphics& subsystem, Props& props, const std::function<void()>& step) {
         // the canvas's render target goes with it
         g->image(new_canvas(subsystem, props, GREEN), 5, 5);
         step();
         props.canvases.clear();
         g->image(props.image(4, 4, BLUE), 30, 5, 20, 20);
         step();
     }},
    {"MoreImagesThanTheCacheHolds",
     [](velumo::SubsystemGraphics&, Props& props, const std::function<void()>& step) {
         // the cache makes room while the first images still wait to be drawn
         for (int k = 0; k < 300; ++k) {
             const auto colour = 0xFF000000u | static_cast<PackedColor>(k % 256) |
                                 static_cast<PackedColor>((k * 7) % 256) << 8 | 100u << 16;
             g->image(props.image(2, 2, colour), static_cast<float>((k % 20) * 5), static_cast<float>((k / 20) * 5),
                      4, 4);
             step();
         }
     }},
};

// on SDL's software renderer and its OpenGL one, which draws into a stand-in texture of its own for the
// canvases' target format
class SDL2DTextureChanges : public SDL2DFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, GetParam(), SDL_HINT_OVERRIDE);
        SDL2DFixture::SetUp();
    }
    void TearDown() override {
        SDL2DFixture::TearDown();
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    }

    // the frame of the scene, drawn whole or flushed after every draw
    std::vector<uint8_t> frame(const Scene& scene, bool one_by_one) {
        std::vector<uint8_t> rgba(static_cast<size_t>(WIDTH * HEIGHT * 4));
        {
            Props props;
            g->beginDraw();
            g->background(255.0f);
            g->noStroke();
            scene.draw(*subsystem, props, [one_by_one] {
                if (one_by_one) g->flush();
            });
            g->endDraw();
            EXPECT_EQ(SDL_RenderReadPixels(renderer(), nullptr, SDL_PIXELFORMAT_ABGR8888, rgba.data(), WIDTH * 4), 0)
                << SDL_GetError();
        }
        g->flush(); // the textures of the images just destroyed
        return rgba;
    }
};

TEST_P(SDL2DTextureChanges, EachShapeShowsTheTextureAsItWasWhenItWasDrawn) {
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(renderer(), &info), 0) << SDL_GetError();
    if (std::string(info.name) != GetParam()) GTEST_SKIP() << "no " << GetParam() << " renderer here";
    for (const Scene& scene : SCENES) {
        SCOPED_TRACE(scene.name);
        const std::vector<uint8_t> one_by_one = frame(scene, true);
        const std::vector<uint8_t> whole      = frame(scene, false);
        int                        differing  = 0;
        for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != one_by_one[i] ? 1 : 0;
        EXPECT_EQ(differing, 0) << "of " << whole.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SDL2DTextureChanges, ::testing::Values("software", "opengl"));

class SDL2DImagesOnCanvases : public SDL2DFixture {};

// An offscreen canvas keeps textures of its own, while an image's pixels go up through `g`: the canvas that drew the
// image shows its new pixels, and a canvas never shows another image for one whose id another canvas gave.
TEST_F(SDL2DImagesOnCanvases, EachCanvasShowsAnImagesPixelsOfNow) {
    const auto centre_of = [](velumo::PGraphics& canvas, PImage& image) {
        canvas.beginDraw();
        canvas.image(&image, 0, 0, 20, 20);
        canvas.endDraw();
        canvas.loadPixels();
        return canvas.pixels[10 * 20 + 10];
    };
    const auto new_offscreen = [this] {
        std::unique_ptr<velumo::PGraphics> canvas(subsystem->create_graphics(true));
        static_cast<PImage*>(canvas.get())->init(nullptr, 20, 20, false);
        return canvas;
    };
    const std::unique_ptr<velumo::PGraphics> offscreen = new_offscreen();
    PImage                                   image(4, 4);
    fill_image(image, RED);
    EXPECT_EQ(centre_of(*offscreen, image), RED);
    fill_image(image, BLUE); // through g, the window's canvas
    EXPECT_EQ(centre_of(*offscreen, image), BLUE) << "the offscreen canvas kept the image's first pixels";

    // the window's texture of one image, and a new canvas's of another, under one id
    PImage on_window(4, 4), on_offscreen(4, 4);
    fill_image(on_window, GREEN);
    fill_image(on_offscreen, MAGENTA);
    g->image(&on_window, 0, 0, 20, 20);
    g->flush();
    const std::unique_ptr<velumo::PGraphics> other = new_offscreen();
    EXPECT_EQ(centre_of(*other, on_offscreen), MAGENTA);
    EXPECT_EQ(on_offscreen.texture_id, on_window.texture_id);
    g->image(&on_offscreen, 40, 0, 20, 20);
    g->flush();
    EXPECT_TRUE(same_rgb(pixel(10, 10), 0, 255, 0));
    EXPECT_TRUE(same_rgb(pixel(50, 10), 255, 0, 255)) << "the window showed another image's texture";
}

} // namespace
} // namespace velumo_test
