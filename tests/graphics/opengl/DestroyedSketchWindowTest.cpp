// A sketch on the SDL 2-D canvas whose window another program destroys
// while the sketch resizes it in every frame (programs/resized_window_gone.cpp),
// under openbox: the stop ends the run in order, as on the OpenGL canvas,
// with SIGHUP's status and the sketch's shutdown(), where saveFrame()
// returns false with a line that says why: the canvas's picture was the
// window's, and went with it. So does a sketch whose client another program
// kills (xkill: the display is lost to it), whose shutdown runs in place
// and may ask nothing more of the server.
//
// A sketch that logs 80 lines a frame into a standard output nobody reads
// (a pager left on a page) keeps its shutdown() on each road, SIGTERM too,
// on either canvas: after the stop, its first line that its stream does not
// take gives up 50 ms later and the stream's later lines do not wait, where
// a wait of each would add up past the watch's half second; the run's last
// line, on standard error, says how many were dropped. One run per row, on
// an X server of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/DesktopWindows.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

// last: Xlib's macros (None, Status, Bool) would change what comes after
#include <X11/Xlib.h>

using velumo_test::WindowedSession;

namespace {

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

enum class Road { window_destroyed, client_killed, sigterm };

struct GoneRow {
    const char* name;
    const char* renderer;   // GONE_RENDERER
    const char* resize;     // GONE_ROAD
    Road        road;
    int         lines = 0;  // console lines a frame into a standard output nobody reads; 0: it is read
};

const GoneRow gone_rows[] = {
    {"sdl2d_resized_by_set_window_size", "sdl2d", "size", Road::window_destroyed},
    {"sdl2d_in_and_out_of_fullscreen", "sdl2d", "fullscreen", Road::window_destroyed},
    {"sdl2d_resized_its_client_killed", "sdl2d", "size", Road::client_killed},
    {"sdl2d_stalled_output_window_destroyed", "sdl2d", "size", Road::window_destroyed, 80},
    {"sdl2d_stalled_output_client_killed", "sdl2d", "size", Road::client_killed, 80},
    {"sdl2d_stalled_output_sigterm", "sdl2d", "size", Road::sigterm, 80},
    {"opengl_stalled_output_window_destroyed", "opengl", "size", Road::window_destroyed, 80},
    {"opengl_stalled_output_client_killed", "opengl", "size", Road::client_killed, 80},
    {"opengl_stalled_output_sigterm", "opengl", "size", Road::sigterm, 80},
};

// The log's end: standard error follows the thousands of lines of a chatty run.
std::string tail_of(const std::string& log) { return log.size() > 8000 ? "...\n" + log.substr(log.size() - 8000) : log; }

class DestroyedSketchWindow : public ::testing::TestWithParam<GoneRow> {};

} // namespace

TEST_P(DestroyedSketchWindow, EndsTheRunInOrderWhileTheSketchResizesIt) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    if (!velumo_test::on_path("openbox")) GTEST_SKIP() << "openbox is not installed";
    const GoneRow&       row = GetParam();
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

    const std::string              shot   = (home / "shot.png").string();
    const std::string              mark   = (home / "shutdown.mark").string();
    const std::vector<std::string> args   = {std::string(VELUMO_GL_PROGRAMS_DIR) + "/resized_window_gone", shot, mark};
    const std::vector<std::string> env    = {std::string("GONE_RENDERER=") + row.renderer,
                                             std::string("GONE_ROAD=") + row.resize,
                                             "GONE_LINES=" + std::to_string(row.lines), "SDL_AUDIODRIVER=dummy",
                                             "ASAN_OPTIONS=detect_leaks=0"};
    const bool                     stalls = row.lines > 0;
    ASSERT_TRUE(stalls ? session.launch_into_a_pipe(args, env) : session.launch(args, env));
    ASSERT_TRUE(session.wait_for_log("VELUMO.CONSOLE : resizing")) << session.log();
    // by its process, not only while shown: a fullscreen change may hide it a moment
    std::string window;
    ASSERT_TRUE(session.wait_for("the sketch's window", [&] {
        const std::optional<std::string> found =
            session.xdotool({"search", "--pid", std::to_string(session.program())});
        if (found && !found->empty()) window = found->substr(0, found->find('\n'));
        return !window.empty();
    })) << session.log();
    if (stalls) {
        ASSERT_TRUE(session.stall_output());
        ASSERT_TRUE(session.wait_for("the main thread waiting in a console line",
                                     [&] { return session.waits_in_a_pipe(); }));
    }
    switch (row.road) {
    case Road::client_killed:
        XKillClient(display, std::stoul(window));
        XSync(display, False);
        break;
    case Road::window_destroyed: ASSERT_TRUE(session.xdotool({"windowclose", window}).has_value()); break;
    case Road::sigterm: session.signal(SIGTERM); break;
    }

    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still running\n" << tail_of(session.log());
    const std::string all    = session.log();
    const std::string end    = tail_of(all);
    const int         signal = row.road == Road::sigterm ? SIGTERM : SIGHUP;
    EXPECT_TRUE(ending->exited && ending->status == 128 + signal)
        << (ending->exited ? "exit status " : "ended by signal ") << ending->status << "\n" << end;
    EXPECT_EQ(velumo_test::read_file(mark), "shut down\n") << "its shutdown did not run to its end\n" << end;
    if (stalls) {
        const std::string dropped = " log lines were dropped after the stop: standard output took no more";
        EXPECT_NE(all.find(dropped), std::string::npos) << end;
        EXPECT_EQ(all.find(dropped), all.rfind(dropped)) << "said twice:\n" << end;
    } else {
        EXPECT_NE(all.find("VELUMO.CONSOLE : shut down"), std::string::npos) << all;
        EXPECT_NE(all.find("saved: no"), std::string::npos) << all;
        EXPECT_NE(all.find(row.road == Road::client_killed
                               ? "the display was lost: the window's picture is gone"
                               : "the window was destroyed by another program: its picture is gone"),
                  std::string::npos)
            << all;
    }
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(all.find(crash), std::string::npos) << end;
}

INSTANTIATE_TEST_SUITE_P(Roads, DestroyedSketchWindow, ::testing::ValuesIn(gone_rows),
                         [](const ::testing::TestParamInfo<GoneRow>& info) { return info.param.name; });
