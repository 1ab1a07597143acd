// An image sampled by the SDL 2-D canvas on SDL's software renderer: only
// what lands on the target is sampled, however large the image is drawn,
// the scratch texture that carries the samples gives its room back once the
// flushes need far less of it, and an offscreen canvas drawn magnified is
// sampled from its picture.
#include <cstdint>
#include <memory>
#include <vector>

#include "SDL2DFixture.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/sdl2d/SampledCopySDL2D.h"

namespace velumo_test {
namespace {

class SampledCopySDL2DTest : public SDL2DFixture {};

// a copy of all of an 8 x 8 texture onto `to`, as OpenGL maps it
velumo::TexturedQuadCopySDL2D whole_texture_onto(SDL_Rect to) {
    velumo::TexturedQuadCopySDL2D copy;
    copy.source      = SDL_Rect{0, 0, 8, 8};
    copy.destination = to;
    copy.color       = SDL_Color{255, 255, 255, 255};
    copy.u_step      = 8.0 / to.w;
    copy.v_step      = 8.0 / to.h;
    copy.u_first     = 0.5 * copy.u_step;
    copy.v_first     = 0.5 * copy.v_step;
    return copy;
}

TEST_F(SampledCopySDL2DTest, OnlyWhatLandsOnTheTargetIsSampledAndTheRoomGoesBack) {
    SDL_Texture* texture = SDL_CreateTexture(renderer(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, 8, 8);
    ASSERT_NE(texture, nullptr) << SDL_GetError();
    const std::vector<uint32_t> orange(64, 0xff0080ffu);
    ASSERT_EQ(SDL_UpdateTexture(texture, nullptr, orange.data(), 8 * 4), 0);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_Texture* target = SDL_CreateTexture(renderer(), SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 400, 300);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_SetRenderTarget(renderer(), target), 0);
    {
        velumo::SampledCopySDL2D sampled(renderer());
        // 40,000 pixels square: 6.4 GB of samples, were they all taken
        EXPECT_TRUE(sampled.draw(texture, whole_texture_onto(SDL_Rect{-20000, -20000, 40000, 40000})));
        EXPECT_EQ(sampled.scratch_area(), 400 * 300);
        EXPECT_TRUE(same_rgb(pixel(200, 150), 255, 128, 0));
        sampled.end_frame();
        EXPECT_EQ(sampled.scratch_area(), 400 * 300) << "kept while the flushes use it";
        EXPECT_TRUE(sampled.draw(texture, whole_texture_onto(SDL_Rect{10, 10, 20, 20})));
        sampled.end_frame();
        EXPECT_EQ(sampled.scratch_area(), 0) << "given back when a flush used a tenth of it";
        EXPECT_TRUE(sampled.draw(texture, whole_texture_onto(SDL_Rect{10, 10, 20, 20})));
        EXPECT_EQ(sampled.scratch_area(), 400);
    }
    SDL_SetRenderTarget(renderer(), nullptr);
    SDL_DestroyTexture(target);
    SDL_DestroyTexture(texture);
}

// An offscreen canvas drawn magnified is filtered as its texture filter says (LINEAR by default, as on OpenGL), read
// from its render target.
TEST_F(SampledCopySDL2DTest, AnOffscreenCanvasDrawnMagnifiedIsFilteredFromItsPicture) {
    std::unique_ptr<velumo::PGraphics> canvas(subsystem->create_graphics(true));
    canvas->init(nullptr, 2, 1, false);
    canvas->set_default_state();
    canvas->beginDraw();
    canvas->background(0.0f);
    canvas->noStroke();
    canvas->fill(255.0f);
    canvas->rect(1, 0, 1, 1); // black, then white
    canvas->endDraw();
    for (const int filter : {velumo::LINEAR, velumo::NEAREST}) {
        velumo::g->beginDraw();
        velumo::g->background(0.0f, 0.0f, 255.0f);
        velumo::g->texture(canvas.get());
        velumo::g->texture_filter(filter);
        velumo::g->texture(nullptr);
        velumo::g->image(canvas.get(), 0, 0, 40, 20); // 20 pixels a texel
        velumo::g->endDraw();
        // the centre of pixel 19 lies a fortieth of a texel left of the texels' midpoint
        const Rgba left_of_middle = pixel(19, 10), right_of_middle = pixel(20, 10);
        if (filter == velumo::LINEAR) {
            EXPECT_NEAR(left_of_middle.r, 121, 1);
            EXPECT_NEAR(right_of_middle.r, 134, 1);
        } else {
            EXPECT_EQ(left_of_middle.r, 0);
            EXPECT_EQ(right_of_middle.r, 255);
        }
    }
}

} // namespace
} // namespace velumo_test
