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

void run_row(const EndRow& row) {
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
