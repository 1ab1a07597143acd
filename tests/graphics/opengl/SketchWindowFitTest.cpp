// Every window a sketch sizes fits the desktop, whatever its canvas: a
// sketch (programs/window_fit.cpp) asks for 1920 x 1080 on a smaller screen
// under a window manager, by opening at that size on the SDL 2-D canvas
// (under openbox, which says its frame, and twm, which is measured), by
// set_window_size() after opening small, and by leaving fullscreen. The
// window and the manager's frame lie on the screen, and the canvas, and the
// pixels loadPixels() reads, have the window's size. A small sketch that
// asks enterFullscreen(0, 0, 0) and leaves it gets the screen's size and
// its own back where the manager grants fullscreen (openbox), and keeps its
// own throughout where the request is refused (twm, no manager). One run
// per row, on an X server of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/DesktopWindows.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

// last: Xlib's macros (None, Status, Bool) would change what comes after
#include <X11/Xlib.h>

using namespace std::chrono_literals;
using velumo_test::WindowedSession;

namespace {

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

struct SketchDesk {
    const char* name;
    const char* manager; // "openbox", "twm", or "none"
    int         w, h;
    const char* renderer; // FIT_RENDERER
    const char* road;     // FIT_ROAD
    const char* log_line; // a line the log must hold, or ""
    int         fullscreen_w = 0, fullscreen_h = 0; // the "enter" road: the canvas while fullscreen was asked
};

bool managed(const SketchDesk& desk) { return std::string(desk.manager) != "none"; }

// Where the window lies: in the manager's frame, or, with no manager, on its own.
std::optional<velumo_test::Placement> placement(Display* display, ::Window window, bool framed) {
    return framed ? velumo_test::placement_of(display, window) : velumo_test::unframed_placement_of(display, window);
}

// The canvas the sketch said, and the pixels loadPixels() gave it then: both
// of w x h, the one in the middle drawn.
void expect_canvas(const std::string& log, const std::string& which, int w, int h, const std::string& about) {
    EXPECT_NE(log.find("window fit: " + which + "canvas " + std::to_string(w) + " x " + std::to_string(h)),
              std::string::npos)
        << "the " << which << "canvas is not " << about << " " << w << "x" << h << "\n" << log;
    EXPECT_NE(log.find("window fit: " + which + "pixels " + std::to_string(w * h) + ", the middle one drawn"),
              std::string::npos)
        << "loadPixels() did not read the " << which << "canvas of " << about << " " << w << "x" << h << "\n"
        << log;
}

// the sketch's one visible window, by its process id; 0 while none shows
::Window sketch_window(WindowedSession& session) {
    const std::optional<std::string> found =
        session.xdotool({"search", "--onlyvisible", "--pid", std::to_string(session.program())});
    if (!found || found->empty()) return 0;
    return std::strtoul(found->substr(0, found->find('\n')).c_str(), nullptr, 10);
}

void run_sketch(const SketchDesk& desk) {
    velumo_test::TempDir home;
    WindowedSession      session(home.path());
    const std::string    size = std::to_string(desk.w) + "x" + std::to_string(desk.h);
    ASSERT_TRUE(session.start_display(size + "x24")) << session.display_log();
    std::optional<velumo_test::WindowManager> manager;
    if (managed(desk)) {
        manager.emplace(desk.manager, session.display());
        ASSERT_GT(manager->pid(), 0) << desk.manager << " did not start";
    }
    XSetErrorHandler(ignore_x_error);
    Display* display = XOpenDisplay(session.display().c_str());
    ASSERT_NE(display, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> closing(display, XCloseDisplay);
    if (manager) {
        ASSERT_TRUE(velumo_test::wait_for_state(manager->pid(), "the window manager managing the screen",
                                                [&] { return velumo_test::window_manager_manages(display); }));
    }

    ASSERT_TRUE(session.launch({std::string(VELUMO_GL_PROGRAMS_DIR) + "/window_fit"},
                               {std::string("FIT_RENDERER=") + desk.renderer, std::string("FIT_ROAD=") + desk.road,
                                // the test looks at the window, not at the driver's last allocations
                                "ASAN_OPTIONS=detect_leaks=0"}));
    ::Window                               window = 0;
    std::optional<velumo_test::Placement> placed;
    ASSERT_TRUE(session.wait_for("the window framed and shown", [&] {
        if (window == 0) window = sketch_window(session);
        if (window != 0) placed = placement(display, window, managed(desk));
        return placed.has_value();
    }, 100ms)) << session.log();
    // the last placement before the end is the one the sketch's road left
    while (session.program() != 0 && !velumo_test::child_has_ended(session.program())) {
        if (const std::optional<velumo_test::Placement> now = placement(display, window, managed(desk))) placed = now;
        std::this_thread::sleep_for(100ms);
    }
    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited && ending->status == 0) << session.log();
    EXPECT_TRUE(placed->frame.inside(0, 0, desk.w, desk.h))
        << "frame " << placed->frame.text() << " on a " << size << " screen\n" << session.log();
    EXPECT_TRUE(placed->client.inside(0, 0, desk.w, desk.h))
        << "window " << placed->client.text() << " on a " << size << " screen";
    expect_canvas(session.log(), "", placed->client.w, placed->client.h, "the window's");
    if (desk.fullscreen_w != 0) {
        expect_canvas(session.log(), "fullscreen ", desk.fullscreen_w, desk.fullscreen_h, "asked fullscreen");
    }
    // the sketch has the window's size as soon as leaveFullscreen() returns, cut to fit as the window is
    const std::string left = "window fit: left fullscreen at ";
    if (std::string(desk.road) == "fullscreen" || std::string(desk.road) == "enter") {
        EXPECT_NE(session.log().find(left + std::to_string(placed->client.w) + " x " + std::to_string(placed->client.h)),
                  std::string::npos)
            << "the sketch did not leave fullscreen at the window's " << placed->client.text() << "\n" << session.log();
    }
    if (*desk.log_line != '\0') {
        EXPECT_NE(session.log().find(desk.log_line), std::string::npos) << session.log();
    }
}

} // namespace

TEST(SketchWindowFitsTheDesktop, WhateverItsCanvasAndHoweverItIsSized) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    const SketchDesk desks[] = {
        {"the SDL 2-D canvas opened too large, openbox, 1280x800", "openbox", 1280, 800, "sdl2d", "open",
         "window size: 1920 x 1080 is larger than the display less the window manager's frame :: using 1278 x 779"},
        // twm says nothing of its frame: it is measured once the window shows
        {"the SDL 2-D canvas opened too large, twm, 1024x600", "twm", 1024, 600, "sdl2d", "open", ""},
        {"the SDL 2-D canvas resized past the screen, openbox, 1024x600", "openbox", 1024, 600, "sdl2d", "resize",
         "window size: 1920 x 1080 is larger than the display less the window manager's frame :: using 1022 x 579"},
        {"the OpenGL canvas out of fullscreen, openbox, 1024x600", "openbox", 1024, 600, "opengl", "fullscreen", ""},
        // enterFullscreen(0, 0, 0) and leaveFullscreen(): the screen, then the window's own size back
        {"enterFullscreen granted and left, openbox, 1024x600", "openbox", 1024, 600, "opengl", "enter", "", 1024, 600},
        // refused: the sketch keeps the window's size, and its pixels, throughout
        {"enterFullscreen refused, twm, 1024x600", "twm", 1024, 600, "opengl", "enter",
         "fullscreen: the window manager on this display grants no fullscreen :: staying windowed", 300, 200},
        {"enterFullscreen refused, no window manager, 1024x600", "none", 1024, 600, "opengl", "enter",
         "fullscreen: no window manager on this display grants it :: staying windowed", 300, 200},
    };
    std::string missing;
    for (const SketchDesk& desk : desks) {
        SCOPED_TRACE(desk.name);
        if (managed(desk) && !velumo_test::on_path(desk.manager)) {
            missing += std::string(" ") + desk.name + ";";
            continue;
        }
        run_sketch(desk);
    }
    if (!missing.empty()) GTEST_SKIP() << "not run, its window manager is not installed:" << missing;
}
