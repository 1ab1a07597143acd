// The end of a sketch that changes its window's size (programs/resized_sketch_end.cpp),
// on the OpenGL and the SDL 2-D canvas, under openbox, and the frame its
// saveFrame() keeps: one run per row, on an X server of its own.
//
// A picture saveFrame() says it saved is the one the sketch drew: a red
// square on a blue ground. When the window changed its size after the last
// frame (set_window_size or a fullscreen change in it), the canvas holds no
// picture drawn at the new size, and saveFrame() in shutdown() returns false
// with a line saying so, or saves the last frame drawn where the canvas
// still has it: never the empty picture of the new size. So does get()
// after loadPixels(): the red drawn, or 0 where nothing could be read,
// never the colour of a buffer nobody drew into. The run ends in order
// whatever ends it (a SIGTERM, the sketch's exit(), another program
// destroying the window or killing the sketch's client), with the status
// that belongs to it and the sketch's shutdown(). A window destroyed or
// lost takes the SDL 2-D canvas's picture with it (the window holds it):
// there saveFrame() says that. Without a change of size at the end, the
// frame is saved as drawn, in draw() and in shutdown(), at the size of the
// window's last change, and no error is logged.
//
// A sketch that logs 80 lines a frame into a standard output nobody reads
// (a pager left on a page) keeps its shutdown() on each road that stops it
// from outside, on either canvas: after the stop, its first line that the
// stream does not take gives up 50 ms later and the stream's later lines do
// not wait, where a wait of each would add up past the watch's half second;
// the run's last line, on standard error, says how many were dropped.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "support/DesktopWindows.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"
#include "velumo/graphics/PImage.h"

// last: Xlib's macros (None, Status, Bool) would change what comes after
#include <X11/Xlib.h>

using velumo_test::WindowedSession;

namespace {

constexpr const char* RESIZED_LINE   = "the window was resized after its last frame: nothing drawn at the new size";
constexpr const char* DESTROYED_LINE = "the window was destroyed by another program: its picture is gone";
constexpr const char* LOST_LINE      = "the display was lost: the window's picture is gone";

constexpr const char* RED     = "0xff0000ff"; // as hex() writes a packed colour
constexpr const char* NOTHING = "0x00000000";

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// what the sketch's shutdown() says get() gave inside the square, or ""
std::string pixel_in_the_square(const std::string& log) {
    const std::string label = "pixel in the square: ";
    const size_t      at    = log.find(label);
    return at == std::string::npos ? "" : log.substr(at + label.size(), 10);
}

enum class End {
    sigterm,       // a SIGTERM once the sketch is ready
    exit,          // the sketch's exit() in its last frame
    window_closed, // another program destroys the window (xdotool windowclose)
    client_killed, // another program kills the client, as xkill does: the display is lost to it
};

enum class Saved {
    drawn_or_refused, // the picture drawn, or false with the resize's line
    drawn,            // the picture drawn, at `size` when one is given
    refused,          // false with the row's own line
};

struct EndRow {
    const char* name;
    const char* renderer;            // SKETCH_RENDERER
    const char* road;                // SKETCH_ROAD
    End         end;
    Saved       saved;
    const char* line = RESIZED_LINE; // why nothing was saved
    const char* save = "shutdown";   // SKETCH_SAVE
    const char* size = nullptr;      // "WxH" of the picture saved, when it is known
};

int status_of(End end) {
    switch (end) {
    case End::sigterm: return 128 + SIGTERM;
    case End::exit: return 0;
    case End::window_closed:
    case End::client_killed: return 128 + SIGHUP;
    }
    return -1;
}

// the red square at (20, 20, 60, 60) on the blue ground, of the size the row knows
testing::AssertionResult is_the_picture_drawn(const std::string& file, const char* size) {
    const velumo::PImage image(file);
    const int            w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    if (image.pixels == nullptr || w < 90 || h < 90) return testing::AssertionFailure() << "no picture in " << file;
    const std::string got = std::to_string(w) + "x" + std::to_string(h);
    if (size != nullptr && got != size) return testing::AssertionFailure() << "a picture of " << got;
    const uint32_t square = image.pixels[50 * w + 50] & 0xffffffu; // red in the low byte
    const uint32_t ground = image.pixels[(h - 10) * w + (w - 10)] & 0xffffffu;
    if (square != 0x0000ffu || ground != 0xff0000u) {
        return testing::AssertionFailure() << "a picture of " << got << " whose square is " << std::hex << square
                                           << " and ground " << ground << ", not ff and ff0000";
    }
    return testing::AssertionSuccess();
}

// the sketch's window, by its process, not only while shown: a fullscreen change may hide it a moment
testing::AssertionResult find_window(WindowedSession& session, std::string& window) {
    return session.wait_for("the sketch's window", [&] {
        const std::optional<std::string> found =
            session.xdotool({"search", "--pid", std::to_string(session.program())});
        if (found && !found->empty()) window = found->substr(0, found->find('\n'));
        return !window.empty();
    });
}

void end_the_run(WindowedSession& session, Display* display, End end) {
    if (end == End::exit) return;
    ASSERT_TRUE(session.wait_for_log("VELUMO.CONSOLE : ready")) << session.log();
    if (end == End::sigterm) {
        session.signal(SIGTERM);
        return;
    }
    std::string window;
    ASSERT_TRUE(find_window(session, window)) << session.log();
    if (end == End::client_killed) {
        XKillClient(display, std::stoul(window));
        XSync(display, False);
    } else {
        ASSERT_TRUE(session.xdotool({"windowclose", window}).has_value());
    }
}

// An X server of its own under openbox, which frames windows, and the
// test's own connection to it.
struct Desktop {
    velumo_test::TempDir                        home;
    WindowedSession                             session{home.path()};
    std::optional<velumo_test::WindowManager>   manager;
    std::unique_ptr<Display, int (*)(Display*)> display{nullptr, XCloseDisplay};

    testing::AssertionResult start() {
        if (!session.start_display()) return testing::AssertionFailure() << session.display_log();
        manager.emplace("openbox", session.display());
        if (manager->pid() <= 0) return testing::AssertionFailure() << "openbox did not start";
        XSetErrorHandler(ignore_x_error);
        display.reset(XOpenDisplay(session.display().c_str()));
        if (!display) return testing::AssertionFailure() << "no connection to " << session.display();
        if (!velumo_test::wait_for_state(manager->pid(), "openbox framing a window",
                                         [&] { return velumo_test::window_manager_frames_windows(display.get()); }))
            return testing::AssertionFailure() << "openbox framed no window";
        return testing::AssertionSuccess();
    }
};

void run_row(const EndRow& row) {
    Desktop desktop;
    ASSERT_TRUE(desktop.start());
    WindowedSession&  session = desktop.session;
    Display* const    display = desktop.display.get();
    const std::string shot    = (desktop.home / "shot.png").string();
    ASSERT_TRUE(session.launch({std::string(VELUMO_GL_PROGRAMS_DIR) + "/resized_sketch_end", shot},
                               {std::string("SKETCH_RENDERER=") + row.renderer, std::string("SKETCH_ROAD=") + row.road,
                                std::string("SKETCH_END=") + (row.end == End::exit ? "exit" : "stop"),
                                std::string("SKETCH_SAVE=") + row.save, "SDL_AUDIODRIVER=dummy",
                                "ASAN_OPTIONS=detect_leaks=0"}));
    end_the_run(session, display, row.end);

    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still running\n" << session.log();
    const std::string all = session.log();
    EXPECT_TRUE(ending->exited && ending->status == status_of(row.end)) << all;
    EXPECT_NE(all.find("VELUMO.CONSOLE : shut down"), std::string::npos) << all;
    const bool saved = all.find("saved: yes") != std::string::npos;
    ASSERT_TRUE(saved || all.find("saved: no") != std::string::npos) << all;
    if (saved) {
        EXPECT_NE(row.saved, Saved::refused) << all;
        EXPECT_TRUE(is_the_picture_drawn(shot, row.size)) << all;
    } else {
        EXPECT_NE(row.saved, Saved::drawn) << all;
        EXPECT_NE(all.find(row.line), std::string::npos) << row.line << "\n" << all;
    }
    // get() after loadPixels(): the red drawn, or nothing (0) where no picture could be read
    const std::string pixel = pixel_in_the_square(all);
    if (row.saved == Saved::drawn) {
        EXPECT_EQ(pixel, RED) << all;
        EXPECT_EQ(all.find("VELUMO.ERROR"), std::string::npos) << all;
    } else {
        EXPECT_TRUE(pixel == RED || pixel == NOTHING) << pixel << "\n" << all;
    }
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(all.find(crash), std::string::npos) << all;
}

void run_rows(const EndRow* rows, size_t count) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    if (!velumo_test::on_path("openbox")) GTEST_SKIP() << "openbox is not installed";
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].name);
        run_row(rows[i]);
    }
}

} // namespace

TEST(ResizedSketchEnd, SavesThePictureDrawnOrSaysWhyAfterAResizeInTheLastFrame) {
    const EndRow rows[] = {
        {"OpenGL, set_window_size, SIGTERM", "opengl", "size", End::sigterm, Saved::drawn_or_refused},
        {"OpenGL, fullscreen, SIGTERM", "opengl", "fullscreen", End::sigterm, Saved::drawn_or_refused},
        {"OpenGL, set_window_size, exit()", "opengl", "size", End::exit, Saved::drawn_or_refused},
        {"OpenGL, fullscreen, exit()", "opengl", "fullscreen", End::exit, Saved::drawn_or_refused},
        {"OpenGL, set_window_size, window destroyed", "opengl", "size", End::window_closed, Saved::drawn_or_refused},
        {"OpenGL, fullscreen, window destroyed", "opengl", "fullscreen", End::window_closed, Saved::drawn_or_refused},
        {"SDL 2-D, set_window_size, SIGTERM", "sdl2d", "size", End::sigterm, Saved::drawn_or_refused},
        {"SDL 2-D, fullscreen, SIGTERM", "sdl2d", "fullscreen", End::sigterm, Saved::drawn_or_refused},
        {"SDL 2-D, set_window_size, exit()", "sdl2d", "size", End::exit, Saved::drawn_or_refused},
        {"SDL 2-D, fullscreen, exit()", "sdl2d", "fullscreen", End::exit, Saved::drawn_or_refused},
        {"SDL 2-D, set_window_size, window destroyed", "sdl2d", "size", End::window_closed, Saved::refused,
         DESTROYED_LINE},
        {"SDL 2-D, fullscreen, window destroyed", "sdl2d", "fullscreen", End::window_closed, Saved::refused,
         DESTROYED_LINE},
        {"SDL 2-D, set_window_size, client killed", "sdl2d", "size", End::client_killed, Saved::refused, LOST_LINE},
    };
    run_rows(rows, std::size(rows));
}

TEST(ResizedSketchEnd, SavesTheFrameAsDrawnWithoutAResizeAtTheEnd) {
    const EndRow rows[] = {
        {"OpenGL, in shutdown()", "opengl", "none", End::sigterm, Saved::drawn, RESIZED_LINE, "shutdown", "200x150"},
        {"OpenGL, in draw()", "opengl", "none", End::exit, Saved::drawn, RESIZED_LINE, "draw", "200x150"},
        {"OpenGL, resized once, in shutdown()", "opengl", "once", End::sigterm, Saved::drawn, RESIZED_LINE, "shutdown",
         "240x180"},
        {"SDL 2-D, in shutdown()", "sdl2d", "none", End::sigterm, Saved::drawn, RESIZED_LINE, "shutdown", "200x150"},
        {"SDL 2-D, in draw()", "sdl2d", "none", End::exit, Saved::drawn, RESIZED_LINE, "draw", "200x150"},
        {"SDL 2-D, resized once, in shutdown()", "sdl2d", "once", End::sigterm, Saved::drawn, RESIZED_LINE, "shutdown",
         "240x180"},
    };
    run_rows(rows, std::size(rows));
}

namespace {

struct StalledRow {
    const char* name;
    const char* renderer; // SKETCH_RENDERER
    End         end;
};

const StalledRow stalled_rows[] = {
    {"opengl_sigterm", "opengl", End::sigterm},
    {"opengl_window_destroyed", "opengl", End::window_closed},
    {"opengl_client_killed", "opengl", End::client_killed},
    {"sdl2d_sigterm", "sdl2d", End::sigterm},
    {"sdl2d_window_destroyed", "sdl2d", End::window_closed},
    {"sdl2d_client_killed", "sdl2d", End::client_killed},
};

// The log's end: standard error follows the thousands of lines of a chatty run.
std::string tail_of(const std::string& log) { return log.size() > 8000 ? "...\n" + log.substr(log.size() - 8000) : log; }

class StalledSketchOutput : public testing::TestWithParam<StalledRow> {};

} // namespace

TEST_P(StalledSketchOutput, KeepsTheSketchsShutdownOnEveryStop) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    if (!velumo_test::on_path("openbox")) GTEST_SKIP() << "openbox is not installed";
    const StalledRow& row = GetParam();
    Desktop           desktop;
    ASSERT_TRUE(desktop.start());
    WindowedSession&  session = desktop.session;
    const std::string mark    = (desktop.home / "shutdown.mark").string();
    // nothing saved (no file named): the mark is the shutdown's last act
    ASSERT_TRUE(session.launch_into_a_pipe({std::string(VELUMO_GL_PROGRAMS_DIR) + "/resized_sketch_end", "", mark},
                                           {std::string("SKETCH_RENDERER=") + row.renderer, "SKETCH_ROAD=size",
                                            "SKETCH_LINES=80", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}));
    std::string window;
    ASSERT_TRUE(find_window(session, window)) << tail_of(session.log());
    ASSERT_TRUE(session.wait_for_log("VELUMO.CONSOLE : ready")) << tail_of(session.log());
    ASSERT_TRUE(session.stall_output());
    ASSERT_TRUE(
        session.wait_for("the main thread waiting in a console line", [&] { return session.waits_in_a_pipe(); }));
    switch (row.end) {
    case End::client_killed:
        XKillClient(desktop.display.get(), std::stoul(window));
        XSync(desktop.display.get(), False);
        break;
    case End::window_closed: ASSERT_TRUE(session.xdotool({"windowclose", window}).has_value()); break;
    case End::sigterm: session.signal(SIGTERM); break;
    case End::exit: FAIL() << "a stop from outside ends each row";
    }

    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still running\n" << tail_of(session.log());
    const std::string all = session.log();
    const std::string end = tail_of(all);
    EXPECT_TRUE(ending->exited && ending->status == status_of(row.end))
        << (ending->exited ? "exit status " : "ended by signal ") << ending->status << "\n"
        << end;
    EXPECT_EQ(velumo_test::read_file(mark), "shut down\n") << "its shutdown did not run to its end\n" << end;
    const std::string dropped = " log lines were dropped after the stop: standard output took no more";
    EXPECT_NE(all.find(dropped), std::string::npos) << end;
    EXPECT_EQ(all.find(dropped), all.rfind(dropped)) << "said twice:\n" << end;
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(all.find(crash), std::string::npos) << end;
}

INSTANTIATE_TEST_SUITE_P(Roads, StalledSketchOutput, testing::ValuesIn(stalled_rows),
                         [](const testing::TestParamInfo<StalledRow>& info) { return info.param.name; });
