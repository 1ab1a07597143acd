#include "velumo/runtime/Fullscreen.h"

#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "support/LogCapture.h"
#include "velumo/platform/X11Extras.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/SketchGlobals.h"

using namespace velumo;
using velumo_test::PlatformTest;

TEST(FullscreenModeChoice, TheClosestModeWinsAndTiesGoToTheEarlierOne) {
    using Mode = platform::DisplayMode;
    const std::vector<Mode> modes = {{1, 1920, 1080, 60}, {1, 1280, 720, 60}, {1, 1024, 768, 60}};
    struct Case {
        int w, h, expected;
    };
    for (const Case c : {Case{1000, 700, 2}, Case{1900, 1000, 0}, Case{1280, 720, 1}, Case{1152, 744, 1}}) {
        EXPECT_EQ(choose_fullscreen_mode(modes, c.w, c.h), c.expected) << c.w << "x" << c.h;
    }
    EXPECT_EQ(choose_fullscreen_mode({}, 800, 600), -1);
}

using Fullscreen = PlatformTest;

// Declared first: the saved windowed size is process state, empty only until
// the first switch to fullscreen.
TEST_F(Fullscreen, WindowedBeforeAnyFullscreenUsesTheSketchSize) {
    SDL_Window* window = open_window(300, 200);
    set_sdl_window(window);
    width  = 320;
    height = 240;
    velumo_test::LogCapture log;
    set_fullscreen(false, -1);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

// The windowed direction gives the sketch the window's new size at once,
// before the canvas hears of it: the pixel array covers that size from the
// same call, the sketch's own and zeroed, the canvas's picture untouched.
TEST_F(Fullscreen, TheSketchsPixelsCoverTheSizeTheWindowedSwitchGivesIt) {
    set_sdl_window(open_window(300, 200));
    PGraphics canvas(true);
    canvas.width  = 300;
    canvas.height = 200;
    g             = &canvas;
    width         = 300;
    height        = 200;
    allocate_pixel_buffer();
    ASSERT_EQ(pixels, canvas.pixels);
    width  = 320; // the size the sketch asks to come back at (none saved before a first fullscreen)
    height = 240;
    velumo_test::LogCapture log;
    set_fullscreen(false, -1);
    EXPECT_EQ(width, 320.0f);
    EXPECT_EQ(height, 240.0f);
    EXPECT_GE(pixels_count, 320u * 240u);
    EXPECT_NE(pixels, canvas.pixels);
    release_pixel_buffer();
    g = nullptr;
}

TEST_F(Fullscreen, SwitchesToTheClosestModeOfTheDisplayAndBack) {
    set_sdl_window(open_window(1000, 700));
    width  = 1000;
    height = 700;
    const std::vector<platform::DisplayMode> modes =
        platform::get_fullscreen_display_modes(platform::get_primary_display());
    const int chosen = choose_fullscreen_mode(modes, 1000, 700);

    velumo_test::LogCapture log;
    set_fullscreen(true, -1);
    const auto lines = log.console();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("available displays: "), std::string::npos);
    EXPECT_NE(lines[1].find("   [0] (1) "), std::string::npos) << lines[1];
    if (chosen >= 0) {
        const platform::DisplayMode& mode = modes[static_cast<size_t>(chosen)];
        EXPECT_NE(lines.back().find("switching to fullscreen: (1) " + std::to_string(mode.w) + "\xC3\x97" +
                                    std::to_string(mode.h)),
                  std::string::npos)
            << lines.back();
    } else {
        EXPECT_NE(lines.back().find("desktop mode"), std::string::npos);
    }
    const char* refused = nullptr;
    if (platform::fullscreen_can_be_granted(&refused)) {
        if (chosen >= 0) {
            EXPECT_EQ(width, float(modes[static_cast<size_t>(chosen)].w));
            EXPECT_EQ(height, float(modes[static_cast<size_t>(chosen)].h));
        }
        EXPECT_TRUE(log.warnings().empty());
    } else {
        // no window manager grants it (the test display has none): the
        // window and the sketch keep their size, and a line says so
        EXPECT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains(std::string("fullscreen: ") + refused + " :: staying windowed"));
        EXPECT_EQ(width, 1000.0f);
        EXPECT_EQ(height, 700.0f);
        EXPECT_FALSE(SDL_GetWindowFlags(get_sdl_window()) & SDL_WINDOW_FULLSCREEN);
    }

    log.clear();
    set_fullscreen(false, 3);
    EXPECT_NE(log.console().back().find("switching to windowed: 1000\xC3\x97" "700"), std::string::npos);
    EXPECT_EQ(width, 1000.0f);
    EXPECT_EQ(height, 700.0f);
    EXPECT_FALSE(SDL_GetWindowFlags(get_sdl_window()) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(Fullscreen, AnUnknownDisplayIndexFallsBackToThePrimaryDisplay) {
    set_sdl_window(open_window(640, 480));
    velumo_test::LogCapture log;
    set_fullscreen(true, 5);
    EXPECT_TRUE(log.contains("requested display index 5 out of range; using primary display."));
    EXPECT_NE(log.console().back().find("switching to fullscreen: (1) "), std::string::npos);
}

TEST_F(Fullscreen, WithoutAWindowBothDirectionsOnlyWarn) {
    velumo_test::LogCapture log;
    set_fullscreen(true, -1);
    set_fullscreen(false, -1);
    EXPECT_EQ(log.warnings().size(), 2u);
    EXPECT_TRUE(log.contains("set_fullscreen: no window registered"));
    EXPECT_TRUE(log.console().empty());
    EXPECT_EQ(width, 1024.0f);
}

// A window opened fullscreen on a display where nothing grants it (no
// window manager, as on the test display) is opened windowed at its own
// size: SDL would otherwise report the display's size for a window that
// keeps its own, and a canvas sized from that is cut by the window.
TEST_F(Fullscreen, AWindowOpenedFullscreenWhereNothingGrantsItKeepsItsSize) {
    const char* refused = nullptr;
    if (platform::fullscreen_can_be_granted(&refused)) GTEST_SKIP() << "a window manager grants fullscreen here";
    velumo_test::LogCapture log;
    // shown: SDL2 takes the display's size for a fullscreen window as it shows it
    SDL_Window* window = open_window(640, 400, platform::WINDOW_FULLSCREEN);
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_TRUE(log.contains(std::string("fullscreen: ") + refused + " :: the window stays at 640 x 400"));
}
