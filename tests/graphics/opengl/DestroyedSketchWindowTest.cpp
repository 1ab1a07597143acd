// A sketch on the SDL 2-D canvas whose window another program destroys
// while the sketch resizes it in every frame (programs/resized_window_gone.cpp),
// under openbox: the stop ends the run in order, as on the OpenGL canvas,
// with SIGHUP's status and the sketch's shutdown(), where saveFrame()
// returns false with a line that says why: the canvas's picture was the
// window's, and went with it. So does a sketch whose client another program
// kills (xkill: the display is lost to it), whose shutdown runs in place
// and may ask nothing more of the server. One run per row, on an X server
// of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "support/DesktopWindows.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

// last: Xlib's macros (None, Status, Bool) would change what comes after
#include <X11/Xlib.h>

using velumo_test::WindowedSession;

namespace {

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

struct GoneRow {
    const char* name;
    const char* road;        // GONE_ROAD
    bool        kill_client; // its client killed, as xkill does, rather than its window destroyed
};

void run_row(const GoneRow& row) {
    velumo_test::TempDir home;
    WindowedSession      session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    const velumo_test::WindowManager manager("openbox", session.display());
    ASSERT_GT(manager.pid(), 0) << "openbox did not start";
    XSetErrorHandler(ignore_x_error);
    Display* display = XOpenDisplay(session.display().c_str());
    ASSERT_NE(display, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> closing(display, XCloseDisplay);
    ASSERT_TRUE(velumo_test::wait_for_state(manager.pid(), "openbox framing a window",
                                            [&] { return velumo_test::window_manager_frames_windows(display); }));

    const std::string shot = (home / "shot.png").string();
    ASSERT_TRUE(session.launch({std::string(VELUMO_GL_PROGRAMS_DIR) + "/resized_window_gone", shot},
                               {"GONE_RENDERER=sdl2d", std::string("GONE_ROAD=") + row.road,
                                "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}));
    ASSERT_TRUE(session.wait_for_log("VELUMO.CONSOLE : resizing")) << session.log();
    // by its process, not only while shown: a fullscreen change may hide it a moment
    std::string window;
    ASSERT_TRUE(session.wait_for("the sketch's window", [&] {
        const std::optional<std::string> found =
            session.xdotool({"search", "--pid", std::to_string(session.program())});
        if (found && !found->empty()) window = found->substr(0, found->find('\n'));
        return !window.empty();
    })) << session.log();
    if (row.kill_client) {
        XKillClient(display, std::stoul(window));
        XSync(display, False);
    } else {
        ASSERT_TRUE(session.xdotool({"windowclose", window}).has_value());
    }

    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still running\n" << session.log();
    const std::string all = session.log();
    EXPECT_TRUE(ending->exited && ending->status == 128 + SIGHUP) << all;
    EXPECT_NE(all.find("VELUMO.CONSOLE : shut down"), std::string::npos) << all;
    EXPECT_NE(all.find("saved: no"), std::string::npos) << all;
    EXPECT_NE(all.find(row.kill_client ? "the display was lost: the window's picture is gone"
                                       : "the window was destroyed by another program: its picture is gone"),
              std::string::npos)
        << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(all.find(crash), std::string::npos) << all;
}

} // namespace

TEST(DestroyedSketchWindow, EndsTheRunInOrderWhileTheSketchResizesIt) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    if (!velumo_test::on_path("openbox")) GTEST_SKIP() << "openbox is not installed";
    const GoneRow rows[] = {
        {"resized by set_window_size", "size", false},
        {"in and out of fullscreen", "fullscreen", false},
        {"resized, its client killed", "size", true},
    };
    for (const GoneRow& row : rows) {
        SCOPED_TRACE(row.name);
        run_row(row);
    }
}
