/*
 * Checks the platform wrappers against a real SDL2: what a wrapper sets or reports is compared
 * with what SDL itself says about the same window. The window wrappers take no window argument;
 * they act on the one last given to set_sdl_window(), so a test registers its window before using
 * them. The WindowWrappers tests run on the PlatformTest fixture, which opens and closes their
 * windows. The plain TEST cases do without it and cover a missing display, the base path and the
 * parsing of user-dirs text.
 */
#include "velumo/runtime/PlatformWrappers.h"

#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "support/LogCapture.h"
#include "velumo/platform/PlatformPaths.h"
#include "velumo/platform/WindowFlags.h"

using namespace velumo;
using velumo_test::PlatformTest;

using WindowWrappers = PlatformTest;

TEST_F(WindowWrappers, ARegisteredWindowAnswersForTheSketch) {
    SDL_Window* window = open_window(320, 200);
    set_sdl_window(window);
    sdl_set_window_title("sketch one");
    EXPECT_EQ(sdl_get_window_title(), "sketch one");
    EXPECT_EQ(sdl_get_window_id(), SDL_GetWindowID(window));
    EXPECT_NE(sdl_get_window_id(), 0u);

    // Differs from the 320 by 200 the window was opened with, so a size remembered from its
    // creation would fail.
    sdl_set_window_size(400, 250);
    int w = 0, h = 0;
    sdl_get_window_size(w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 250);

    sdl_set_window_position(60, 70);
    int x = -1, y = -1;
    sdl_get_window_position(x, y);
    // Starts at -2 where the wrapper's pair starts at -1, so two calls that write nothing cannot
    // pass as equal. The comparison is with SDL's answer and not with 60, 70, since a window
    // manager may place the window elsewhere.
    int sdl_x = -2, sdl_y = -2;
    SDL_GetWindowPosition(window, &sdl_x, &sdl_y);
    EXPECT_EQ(x, sdl_x);
    EXPECT_EQ(y, sdl_y);
}

TEST_F(WindowWrappers, WithoutARegisteredWindowNothingHappens) {
    SDL_Window* window = open_window(320, 200);
    SDL_SetWindowTitle(window, "untouched");
    // Registered first and then cleared, so the null must undo an earlier registration.
    set_sdl_window(window);
    set_sdl_window(nullptr);

    sdl_set_window_title("changed");
    sdl_set_window_size(10, 10);
    EXPECT_EQ(sdl_get_window_title(), "");
    EXPECT_EQ(sdl_get_window_id(), 0u);
    // With no window the getters leave their outputs as they were: -7 has to survive, unlike in
    // get_display_size(), which writes zeros when it fails.
    int w = -7, h = -7, x = -7, y = -7;
    sdl_get_window_size(w, h);
    sdl_get_window_position(x, y);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -7);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "untouched");
    int sdl_w = 0, sdl_h = 0;
    SDL_GetWindowSize(window, &sdl_w, &sdl_h);
    EXPECT_EQ(sdl_w, 320);
}

TEST_F(WindowWrappers, SubsystemFlagsMapFieldByField) {
    struct Case {
        SubsystemFlags flags;
        uint32_t       mapped;
    };
    const Case cases[] = {
        {{1, 0, 1, 0, 0}, 0x4020}, {{0, 1, 0, 0, 0}, 0x10},     {{0, 0, 0, 1, 0}, 0x2000},
        {{0, 0, 0, 0, 1}, 0x10000}, {{1, 1, 1, 1, 1}, 0x16030}, {{0, 0, 0, 0, 0}, 0},
    };
    // The bits add up: 0x4020 + 0x10 + 0x2000 + 0x10000 = 0x16030, the case with every field set.
    for (const Case& c : cases) EXPECT_EQ(map_subsystem_flags(c.flags), c.mapped);
    // SDL2 knows the same numbers but has no camera: it is dropped on the way
    EXPECT_EQ(platform::to_sdl2_init_flags(0x16030), uint32_t(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS |
                                                               SDL_INIT_GAMECONTROLLER));
    EXPECT_TRUE(sdl_init_subsystems(SubsystemFlags{}));
    EXPECT_TRUE(sdl_init_subsystems(SubsystemFlags{0, 0, 1, 0, 0}));
}

TEST_F(WindowWrappers, WindowFlagsReachSdl2BitByBit) {
    EXPECT_EQ(platform::to_sdl2_window_flags(platform::WINDOW_ALWAYS_ON_TOP), uint32_t(SDL_WINDOW_ALWAYS_ON_TOP));
    // Fullscreen becomes SDL2's desktop kind, which keeps the display's mode.
    EXPECT_EQ(platform::to_sdl2_window_flags(platform::WINDOW_FULLSCREEN), uint32_t(SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_EQ(platform::to_sdl2_window_flags(platform::WINDOW_HIGH_PIXEL_DENSITY | platform::WINDOW_HIDDEN |
                                             platform::WINDOW_OPENGL),
              uint32_t(SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL));

    SDL_Window* on_top = open_window(64, 64, platform::WINDOW_HIDDEN | platform::WINDOW_ALWAYS_ON_TOP);
    EXPECT_TRUE(SDL_GetWindowFlags(on_top) & SDL_WINDOW_ALWAYS_ON_TOP);
    EXPECT_FALSE(SDL_GetWindowFlags(on_top) & SDL_WINDOW_SKIP_TASKBAR); // the newer always-on-top bit in SDL2
    EXPECT_TRUE(platform::get_window_flags(on_top) & platform::WINDOW_ALWAYS_ON_TOP);
}

TEST_F(WindowWrappers, TransparencyIsRememberedPerWindow) {
    SDL_Window* clear = open_window(64, 64, platform::WINDOW_HIDDEN | platform::WINDOW_TRANSPARENT);
    SDL_Window* plain = open_window(64, 64);
    // SDL2 has no window flag for transparency, so this answer cannot come from
    // SDL_GetWindowFlags() alone.
    EXPECT_TRUE(platform::get_window_flags(clear) & platform::WINDOW_TRANSPARENT);
    EXPECT_FALSE(platform::get_window_flags(plain) & platform::WINDOW_TRANSPARENT);
    close_window(clear);
    // A new window may get the closed one's address, and must not inherit its transparency.
    SDL_Window* reused = open_window(64, 64);
    EXPECT_FALSE(platform::get_window_flags(reused) & platform::WINDOW_TRANSPARENT);
}

TEST_F(WindowWrappers, ThePrimaryDisplayIsMeasured) {
    velumo_test::LogCapture log;
    int w = 0, h = 0;
    get_display_size(w, h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    int count = 0;
    // Asked repeatedly, since the log must stay free of warnings on later calls too.
    for (int i = 0; i < 3; ++i) sdl_get_display_count(count);
    EXPECT_GE(count, 1);
    EXPECT_TRUE(log.warnings().empty());
}

TEST(DisplaySize, WithoutVideoItWarnsAndAnswersZero) {
    velumo_test::LogCapture log;
    // Nonzero at first, so the zeros below must have been written by the call.
    int w = 5, h = 5;
    get_display_size(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_TRUE(log.contains("get_display_size: failed to get primary display: "));
}

TEST(PlatformPaths, BasePathIsTheProgramsFolder) {
    const std::string base = sdl_get_base_path();
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(base.back(), '/');
}

TEST(PlatformPaths, UserDirsEntriesAreReadWithHomeReplaced) {
    const std::string file = "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                             "XDG_DOCUMENTS_DIR=\"/data/docs\"\n"
                             "XDG_MUSIC_DIR=unquoted\n"
                             "XDG_VIDEOS_DIR=\"relative/videos\"\n";
    struct Case {
        const char* key;
        const char* expected;
    };
    // "$HOME/Desk" becomes "/home/u/Desk" and an absolute path stays as it is. An unquoted value,
    // a relative path and a missing key each give an empty string.
    for (const Case c : {Case{"DESKTOP", "/home/u/Desk"}, Case{"DOCUMENTS", "/data/docs"}, Case{"MUSIC", ""},
                         Case{"VIDEOS", ""}, Case{"PICTURES", ""}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(platform::parse_user_dirs_entry(file, c.key, "/home/u"), c.expected);
    }
    // Without a home the entry gives nothing, rather than "/Desk" at the root.
    EXPECT_EQ(platform::parse_user_dirs_entry(file, "DESKTOP", ""), "");
}
