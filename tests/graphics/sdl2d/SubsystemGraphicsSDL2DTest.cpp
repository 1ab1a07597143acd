// The SDL 2D subsystem: the main graphics sized to the window, resizes
// (and the picture read back after one), and the display index check of the
// window placement.
#include <string>

#include "SDL2DFixture.h"
#include "support/LogCapture.h"
#include "velumo/graphics/sdl2d/SubsystemGraphicsSDL2D.h"
#include "velumo/runtime/FrameworkEvent.h"
#include "velumo/runtime/RendererIds.h"

namespace velumo_test {
namespace {

// Most cases hand hand-built events to the subsystem and read the outcome from the globals
// `velumo::width`, `velumo::height` and `g`. The one that reads pixels back first resizes the real
// SDL window and waits for the renderer to follow, because the event's size and the renderer's
// output must agree before anything is drawn. The placement cases run without the fixture: they
// call a plain function with made-up display counts and check both the returned position and the
// log.
class SDL2DSubsystem : public SDL2DFixture {};

TEST_F(SDL2DSubsystem, TheMainGraphicsIsSizedToTheWindow) {
    EXPECT_EQ(subsystem->get_renderer_type(), velumo::RENDERER_SDL_2D);
    EXPECT_STREQ(subsystem->name(), "SDL 2D");
    ASSERT_NE(graphics(), nullptr);
    EXPECT_EQ(velumo::g->width, WIDTH);
    EXPECT_EQ(velumo::g->height, HEIGHT);
    EXPECT_TRUE(velumo::g->initialized);
    EXPECT_NE(velumo::g->shape_renderer, nullptr);
    EXPECT_EQ(graphics()->render_target, nullptr);
}

TEST_F(SDL2DSubsystem, AResizeEventResizesTheSketchAndGButOtherWindowEventsDoNot) {
    velumo::FrameworkEvent event;
    event.type               = velumo::EVENT_WINDOW_PIXEL_SIZE_CHANGED;
    event.window_size.width  = 300;
    event.window_size.height = 200;
    subsystem->event(event);
    EXPECT_EQ(velumo::width, WIDTH);
    EXPECT_EQ(velumo::g->width, WIDTH);

    // Only the type changes; the same event still carries 300 by 200, so the type alone decides
    // whether the size is taken over.
    event.type = velumo::EVENT_WINDOW_RESIZED;
    subsystem->event(event);
    EXPECT_EQ(velumo::width, 300.0f);
    EXPECT_EQ(velumo::height, 200.0f);
    EXPECT_EQ(velumo::g->width, 300.0f);
    EXPECT_EQ(velumo::g->height, 200.0f);
    subsystem->event_in_update_loop(event); // the queued copy of the same resize
    EXPECT_EQ(velumo::g->width, 300.0f);
}

TEST_F(SDL2DSubsystem, AfterTheWindowIsResizedLoadPixelsGivesThePictureAtItsNewSize) {
    SDL_SetWindowSize(SDL_RenderGetWindow(renderer()), 60, 50);
    // the window system answers in its own time: wait for the renderer to draw at the new size
    int output_width = 0, output_height = 0;
    // 2000 tries of 5 ms give the window system about ten seconds; after that the asserts below
    // fail instead of the test hanging.
    for (int tries = 0; tries < 2000 && (output_width != 60 || output_height != 50); ++tries) {
        SDL_PumpEvents();
        SDL_GetRendererOutputSize(renderer(), &output_width, &output_height);
        if (output_width != 60 || output_height != 50) SDL_Delay(5);
    }
    ASSERT_EQ(output_width, 60);
    ASSERT_EQ(output_height, 50);
    velumo::FrameworkEvent event;
    event.type               = velumo::EVENT_WINDOW_RESIZED;
    event.window_size.width  = 60;
    event.window_size.height = 50;
    subsystem->event(event);

    constexpr velumo::PackedColor RED = 0xFF0000FFu, BLUE = 0xFFFF0000u;
    velumo::g->beginDraw();
    velumo::g->background(BLUE);
    velumo::g->noStroke();
    velumo::g->fill(RED);
    // The rect fills rows 0 to 24 of 50, so index 24 * 60 + 59 = 1499 is the last red pixel and
    // 1500 the first blue one; a stale row width or height would move that border.
    velumo::g->rect(0, 0, 60, 25);
    // Read before endDraw, so the shapes drawn so far must already be in the pixels.
    velumo::g->loadPixels();
    ASSERT_NE(velumo::g->pixels, nullptr);
    ASSERT_EQ(velumo::g->pixel_buffer_count, 60u * 50u);
    EXPECT_EQ(velumo::g->pixels[0], RED);
    EXPECT_EQ(velumo::g->pixels[24 * 60 + 59], RED);
    EXPECT_EQ(velumo::g->pixels[25 * 60], BLUE);
    EXPECT_EQ(velumo::g->pixels[60 * 50 - 1], BLUE);
    velumo::g->endDraw();
    EXPECT_TRUE(log.problems().empty()) << log.problems()[0];
}

TEST(SDL2DWindowPlacement, AnIndexOutOfRangeNamesTheDisplaysAndFallsBackToTheDefault) {
    struct Case {
        bool        set;
        int         index;
        int         displays;
        int         position;
        std::string message;
    };
    // An index that was not set is ignored, and -1 means the default without a message. Valid
    // indices run from 0 to displays - 1, so 1 passes with two displays and fails with one. The
    // message uses the singular for no display as well as for one.
    const Case cases[] = {
        {false, 3, 1, SDL_WINDOWPOS_CENTERED, ""},
        {true, -1, 1, SDL_WINDOWPOS_CENTERED, ""},
        {true, 1, 2, static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(1)), ""},
        {true, 1, 1, SDL_WINDOWPOS_CENTERED,
         "display index '1' out of range. 1 display is available. using default display."},
        {true, -2, 2, SDL_WINDOWPOS_CENTERED,
         "display index '-2' out of range. 2 displays are available. using default display."},
        {true, 0, 0, SDL_WINDOWPOS_CENTERED,
         "display index '0' out of range. 0 display is available. using default display."},
    };
    for (const Case& c : cases) {
        // A fresh capture per case keeps an earlier case's error out of the count below.
        LogCapture log;
        EXPECT_EQ(velumo::sdl2d_window_position(c.set, c.index, c.displays), c.position) << c.index;
        if (c.message.empty()) {
            EXPECT_TRUE(log.problems().empty()) << c.index;
        } else {
            ASSERT_EQ(log.errors().size(), 1u) << c.index;
            EXPECT_NE(log.errors()[0].find(c.message), std::string::npos) << log.errors()[0];
        }
    }
}

} // namespace
} // namespace velumo_test
