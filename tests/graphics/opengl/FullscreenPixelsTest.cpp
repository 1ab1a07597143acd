// A pixel sketch that goes fullscreen, or comes back, from a key, a click,
// draw() or setup(), that sets its window's size from a key, or whose window
// the window manager resizes (programs/fullscreen_pixels.cpp), on both
// canvases under openbox, which grants fullscreen. The sketch indexes
// pixels[] by the `width` and `height` it sees in the callback that changed
// them, in windowResized(int width, int height) and in every frame after:
// the array always covers that size, and loadPixels() either reads the
// picture drawn (red in the middle) or logs why it did not. One run per
// row, on an X server of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "support/DesktopWindows.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

// last: Xlib's macros (None, Status, Bool) would change what comes after
#include <X11/Xlib.h>

// named: its batch neighbours' helpers may share names
namespace fullscreen_pixels {

using velumo_test::WindowedSession;

struct PixelsRow {
    const char* name;
    const char* renderer;            // PIXELS_RENDERER
    const char* road;                // PIXELS_ROAD
    const char* density = "1";       // PIXELS_DENSITY
    const char* manager = "openbox"; // the window manager, or "" for none
};

// Every "pixels: <count> for <w> x <h>, the middle <red|not red>, <read|refused>" line
// holds an array that covers w x h, and none says a read gave anything but the red drawn.
void expect_every_loop_covered(const std::string& log) {
    std::istringstream lines(log);
    std::string        line;
    int                loops = 0;
    while (std::getline(lines, line)) {
        const size_t at = line.find("pixels: ");
        if (at == std::string::npos) continue;
        unsigned long long count = 0;
        int                w = 0, h = 0;
        char               middle[16] = {}, verdict[16] = {};
        if (std::sscanf(line.c_str() + at, "pixels: %llu for %d x %d, the middle %15[a-z ], %15[a-z]", &count, &w, &h,
                        middle, verdict) != 5) {
            continue;
        }
        ++loops;
        EXPECT_GE(count, static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h)) << line;
        EXPECT_FALSE(std::string(middle) == "not red" && std::string(verdict) == "read")
            << "loadPixels() gave another picture than the one drawn, without a word: " << line;
    }
    EXPECT_GT(loops, 0) << "the sketch said nothing of its pixels";
}

int parts_so_far() { return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

void run_sketch(const PixelsRow& row) {
    const int            before = parts_so_far();
    velumo_test::TempDir home;
    WindowedSession      session(home.path());
    ASSERT_TRUE(session.start_display("1280x800x24")) << session.display_log();
    std::unique_ptr<velumo_test::WindowManager> manager;
    if (*row.manager != '\0') {
        manager = std::make_unique<velumo_test::WindowManager>(row.manager, session.display());
        ASSERT_GT(manager->pid(), 0) << row.manager << " did not start";
        // no program runs yet: the wait follows the manager
        ASSERT_TRUE(velumo_test::wait_for_state(manager->pid(), std::string(row.manager) + " framing windows", [&] {
            Display* display = XOpenDisplay(session.display().c_str());
            if (display == nullptr) return false;
            const bool frames = velumo_test::window_manager_frames_windows(display);
            XCloseDisplay(display);
            return frames;
        }));
    }

    ASSERT_TRUE(session.launch({std::string(VELUMO_GL_PROGRAMS_DIR) + "/fullscreen_pixels"},
                               {std::string("PIXELS_RENDERER=") + row.renderer, std::string("PIXELS_ROAD=") + row.road,
                                std::string("PIXELS_DENSITY=") + row.density,
                                // the test looks at the sketch's pixels, not at the driver's last allocations
                                "ASAN_OPTIONS=detect_leaks=0"}));
    const std::string road = row.road;
    if (road != "draw" && road != "setup") {
        std::string window;
        ASSERT_TRUE(session.wait_for("the sketch's window shown", [&] {
            std::optional<std::string> found =
                session.xdotool({"search", "--onlyvisible", "--pid", std::to_string(session.program())});
            // with no window manager the window may carry no pid xdotool finds: its class names the program
            if (!found || found->empty()) found = session.xdotool({"search", "--onlyvisible", "--class", "fullscreen_pixels"});
            if (found && !found->empty()) window = found->substr(0, found->find('\n'));
            return !window.empty() && session.log().find("pixels: ") != std::string::npos;
        })) << session.log();
        if (road == "leave" || road == "twice") {
            ASSERT_TRUE(session.wait_for_log("pixels: ready")) << session.log();
        }
        session.xdotool({"windowfocus", "--sync", window});
        if (road == "click") {
            session.xdotool({"mousemove", "--window", window, "50", "50"});
            session.xdotool({"click", "1"});
        } else if (road == "resized") {
            session.xdotool({"windowsize", window, "320", "400"});
        } else {
            session.press("space");
        }
    }
    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited && ending->status == 0) << session.log();
    EXPECT_NE(session.log().find("pixels: done"), std::string::npos) << session.log();
    // back at the size it had before fullscreen, however many times it asked for it
    if (road == "leave" || road == "twice" || road == "windowed" || road == "refused" || road == "back") {
        EXPECT_NE(session.log().find("pixels: done at 200 x 300"), std::string::npos);
    }
    if (road == "refused") {
        EXPECT_NE(session.log().find(":: staying windowed"), std::string::npos) << "the display granted fullscreen";
    }
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:", "munmap_chunk"}) {
        EXPECT_EQ(session.log().find(crash), std::string::npos) << crash;
    }
    expect_every_loop_covered(session.log());
    // the canvas catching up with the sketch's size is noted once a change, not as an error in every frame
    const std::string gap = "does not have the sketch's size";
    size_t            notes = 0;
    for (size_t at = session.log().find(gap); at != std::string::npos; at = session.log().find(gap, at + 1)) ++notes;
    EXPECT_LE(notes, road == "twice" ? 4u : 2u);
    if (parts_so_far() != before) ADD_FAILURE() << "the run of " << row.name << ":\n" << session.log();
}

} // namespace fullscreen_pixels

using fullscreen_pixels::PixelsRow;
using fullscreen_pixels::run_sketch;
using velumo_test::WindowedSession;

TEST(FullscreenPixels, TheArrayCoversTheSizeTheSketchSeesAndReadsWhatWasDrawn) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    if (!velumo_test::on_path("openbox")) GTEST_SKIP() << "openbox is not installed";
    const PixelsRow rows[] = {
        {"OpenGL, entered from a key", "opengl", "key"},
        {"OpenGL, entered from a click", "opengl", "click"},
        {"OpenGL, entered in draw()", "opengl", "draw"},
        {"OpenGL, left from a key", "opengl", "leave"},
        {"OpenGL, entered twice, left from a key", "opengl", "twice"},
        {"OpenGL, set_window_size() from a key", "opengl", "resize"},
        {"OpenGL, entered in setup()", "opengl", "setup"},
        {"OpenGL, resized by the window manager", "opengl", "resized"},
        {"SDL 2-D, entered from a key", "sdl2d", "key"},
        {"SDL 2-D, entered from a click", "sdl2d", "click"},
        {"SDL 2-D, entered in draw()", "sdl2d", "draw"},
        {"SDL 2-D, left from a key", "sdl2d", "leave"},
        {"SDL 2-D, entered twice, left from a key", "sdl2d", "twice"},
        {"SDL 2-D, set_window_size() from a key", "sdl2d", "resize"},
        {"SDL 2-D, entered in setup()", "sdl2d", "setup"},
        {"SDL 2-D, resized by the window manager", "sdl2d", "resized"},
    };
    for (const PixelsRow& row : rows) {
        SCOPED_TRACE(row.name);
        run_sketch(row);
    }
}

// pixelDensity(2) asked in setup() of a window of density 1 leaves the canvas
// drawing at the window's density, into the array the sketch was given at
// start-up: leaveFullscreen() while windowed, an enterFullscreen() the
// display refuses (no window manager, twm), a switch granted in and out, and
// a window resized and back between two frames leave the sketch an array
// that covers its size.
TEST(FullscreenPixels, AtADensityTheWindowLacksTheArrayCoversTheSketchsSize) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    for (const char* manager : {"openbox", "twm"}) {
        if (!velumo_test::on_path(manager)) GTEST_SKIP() << manager << " is not installed";
    }
    const PixelsRow rows[] = {
        {"OpenGL, leaveFullscreen() while windowed", "opengl", "windowed", "2"},
        {"OpenGL, refused with no window manager", "opengl", "refused", "2", ""},
        {"OpenGL, refused by twm", "opengl", "refused", "2", "twm"},
        {"OpenGL, entered and left", "opengl", "leave", "2"},
        {"OpenGL, resized and back between two frames", "opengl", "back", "2"},
        {"SDL 2-D, leaveFullscreen() while windowed", "sdl2d", "windowed", "2"},
        {"SDL 2-D, refused with no window manager", "sdl2d", "refused", "2", ""},
        {"SDL 2-D, refused by twm", "sdl2d", "refused", "2", "twm"},
        {"SDL 2-D, entered and left", "sdl2d", "leave", "2"},
        {"SDL 2-D, resized and back between two frames", "sdl2d", "back", "2"},
    };
    for (const PixelsRow& row : rows) {
        SCOPED_TRACE(row.name);
        run_sketch(row);
    }
}
