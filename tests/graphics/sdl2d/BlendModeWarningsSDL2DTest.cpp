// A blend mode that SDL's software renderer cannot blend is warned of once
// for the window's renderer, and again for the renderer of a new window.
#include <string>

#include "SDL2DFixture.h"
#include "velumo/graphics/GraphicsConstants.h"

namespace velumo_test {
namespace {

using velumo::g;

class BlendModeWarningsSDL2D : public SDL2DFixture {
protected:
    // SUBTRACT, which the software renderer draws as BLEND
    void draw_subtracted() {
        g->beginDraw();
        g->background(200.0f);
        g->noStroke();
        g->blendMode(velumo::SUBTRACT);
        g->fill(100.0f, 50.0f, 20.0f, 128.0f);
        g->rect(10, 10, 30, 30);
        g->blendMode(velumo::BLEND);
        g->endDraw();
    }

    size_t warnings() const {
        size_t count = 0;
        for (const std::string& line : log.warnings()) count += line.find("as SUBTRACT does") != std::string::npos;
        return count;
    }
};

TEST_F(BlendModeWarningsSDL2D, EachModeIsWarnedOfOnceForTheRendererOfAWindow) {
    draw_subtracted();
    draw_subtracted();
    EXPECT_EQ(warnings(), 1u);
    subsystem->shutdown();
    subsystem.reset(velumo::create_subsystem_graphics_sdl2d());
    ASSERT_TRUE(subsystem->init());
    velumo::g = subsystem->create_graphics(false);
    subsystem->setup_pre();
    draw_subtracted();
    EXPECT_EQ(warnings(), 2u) << "a new window's renderer";
}

} // namespace
} // namespace velumo_test
