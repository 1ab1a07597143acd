#pragma once
// A started SDL 2D subsystem on the software renderer (X11 under a display,
// else SDL's dummy video driver), with `g` sized to a small window, the
// start-up report captured, and pixels read back from the current target.
#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/sdl2d/PGraphicsSDL2D.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo_test {

struct Rgba {
    uint8_t r, g, b, a;
};

class SDL2DFixture : public ::testing::Test {
protected:
    static constexpr int WIDTH  = 100;
    static constexpr int HEIGHT = 80;

    LogCapture                                 log; // keeps the start-up report off the output
    std::unique_ptr<velumo::SubsystemGraphics> subsystem;

    void SetUp() override {
        // without a display, SDL's display-less driver (its offscreen one
        // makes GL contexts whose libraries are unloaded before leak checking)
        if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        }
        velumo::width  = WIDTH;
        velumo::height = HEIGHT;
        subsystem.reset(velumo::create_subsystem_graphics_sdl2d());
        ASSERT_NE(subsystem, nullptr);
        ASSERT_TRUE(subsystem->init());
        velumo::g = subsystem->create_graphics(false);
        subsystem->setup_pre();
        log.clear();
    }

    void TearDown() override {
        // the video driver stays up for the whole program: unloading its
        // libraries would hide their names from the leak suppressions
        if (subsystem) subsystem->shutdown();
    }

    velumo::PGraphicsSDL2D* graphics() { return dynamic_cast<velumo::PGraphicsSDL2D*>(velumo::g.get()); }
    SDL_Renderer*           renderer() { return static_cast<SDL_Renderer*>(subsystem->get_renderer()); }

    Rgba pixel(int x, int y) {
        SDL_Rect      rect{x, y, 1, 1};
        uint8_t       bytes[4]{};
        EXPECT_EQ(SDL_RenderReadPixels(renderer(), &rect, SDL_PIXELFORMAT_ABGR8888, bytes, 4), 0) << SDL_GetError();
        return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
    }
};

inline bool same_rgb(Rgba p, uint8_t r, uint8_t g, uint8_t b) { return p.r == r && p.g == g && p.b == b; }

} // namespace velumo_test
