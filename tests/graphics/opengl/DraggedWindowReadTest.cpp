// A resizable SDL 2-D sketch that reads its picture at the start of every
// frame (programs/resizable_pixels.cpp: loadPixels() and a loop over every
// pixel, a copy() of the picture onto itself, or a get() of the whole
// window) while the user drags the window's corner smaller and back 20
// times, then maximizes the window and restores it by double clicks on its
// title bar, under openbox and icewm, on each of SDL's three renderers. The
// window manager resizes the window on the server before SDL hears of it,
// at the next frame; a read in between asks the renderer for the picture at
// the size SDL last heard. The run lives to its end, and every read gives
// the picture the frame before drew (red whole) or is refused with the line
// that says why. One run per row, on an X server of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/DesktopWindows.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/TextCount.h"
#include "support/WindowedSession.h"

// last: Xlib's macros (None, Status, Bool) would change what comes after
#include <X11/Xlib.h>

// named: its batch neighbours' helpers may share names
namespace dragged_read {

using velumo_test::Placement;
using velumo_test::WindowedSession;

// the refusals a read may give while the window changes size under it
constexpr const char* REFUSALS[] = {
    "the window was made smaller than the canvas, which takes its size at the next frame",
    "the window was resized after the last drawing: nothing drawn at the new size",
    "the window was resized after its last frame: nothing drawn at the new size",
    "the window was resized after the frame first drew into it",
};

struct DragRow {
    const char* manager;
    const char* driver; // SDL_RENDER_DRIVER
    const char* sketch; // RESIZABLE_SKETCH
};

std::string row_name(const DragRow& row) {
    return std::string(row.sketch) + " sketch on SDL's " + row.driver + " renderer under " + row.manager;
}

// Every "read refused: " line names a refusal of REFUSALS, and no read gave another picture than the one drawn.
void expect_every_read_the_picture_or_refused(const std::string& log) {
    std::istringstream lines(log);
    std::string        line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.find("read: not the picture"), std::string::npos) << line;
        const size_t at = line.find("read refused: ");
        if (at == std::string::npos) continue;
        bool named = false;
        for (const char* refusal : REFUSALS) named = named || line.find(refusal, at) != std::string::npos;
        EXPECT_TRUE(named) << "a refused read without its line: " << line;
    }
}

// The pointer pressed at (x, y), moved by (dx, dy) in 8 steps, as a hand drags, and let go.
void drag(WindowedSession& session, int x, int y, int dx, int dy) {
    std::vector<std::string> steps{"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"};
    for (int step = 1; step <= 8; ++step) {
        steps.insert(steps.end(), {"sleep", "0.02", "mousemove", std::to_string(x + dx * step / 8),
                                   std::to_string(y + dy * step / 8)});
    }
    steps.insert(steps.end(), {"mouseup", "1"});
    session.xdotool(steps);
}

// Drags the frame's corner by (way * 200, way * 120) until the window manager changes the window's size: on a
// loaded machine a press can land before the manager has moved the frame to where it was last seen, and so miss
// the corner. False when three drags changed nothing.
bool drag_corner(WindowedSession& session, Display* display, unsigned long client, const Placement& before,
                 int way) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<Placement> now = velumo_test::placement_of(display, client);
        const Placement&               at  = now ? *now : before;
        drag(session, at.frame.x + at.frame.w - 2, at.frame.y + at.frame.h - 2, way * 200, way * 120);
        const auto changed = [&] {
            const std::optional<Placement> after = velumo_test::placement_of(display, client);
            return after && (after->client.w != before.client.w || after->client.h != before.client.h);
        };
        if (velumo_test::wait_for_state(session.program(), "the window's size changed by the drag", changed,
                                        std::chrono::milliseconds(20), std::chrono::seconds(10))) {
            return true;
        }
    }
    return false;
}

// Waits until the window manager has settled the window at a size other than `before` and the sketch has heard it
// in a frame: its placement then.
std::optional<Placement> wait_heard(WindowedSession& session, Display* display, unsigned long client,
                                    const Placement& before) {
    std::optional<Placement> now;
    const bool               heard = session.wait_for("the sketch hearing its window's new size", [&] {
        now = velumo_test::placement_of(display, client);
        if (!now || (now->client.w == before.client.w && now->client.h == before.client.h)) return false;
        const std::string size = "size: " + std::to_string(now->client.w) + " x " + std::to_string(now->client.h);
        const std::string log  = session.log();
        // the last size the sketch told is the window's
        const size_t last = log.rfind("size: ");
        return last != std::string::npos && log.compare(last, size.size(), size) == 0 &&
               (log.size() == last + size.size() || log[last + size.size()] == '\n');
    });
    if (!heard) return std::nullopt;
    return now;
}

// a window gone (the sketch ended) makes the test's requests about it fail, which Xlib's own handler would end the
// test for
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// A double click on the middle of the frame's title bar, which both managers take for maximize and restore.
void double_click_title(WindowedSession& session, const Placement& placed) {
    const int x = placed.frame.x + placed.frame.w / 2;
    const int y = placed.frame.y + (placed.client.y - placed.frame.y) / 2;
    session.xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2", "--delay", "80", "1"});
}

void run_row(const DragRow& row) {
    SCOPED_TRACE(row_name(row));
    const int            before = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    velumo_test::TempDir home;
    WindowedSession      session(home.path());
    ASSERT_TRUE(session.start_display("1280x800x24")) << session.display_log();
    velumo_test::WindowManager manager(row.manager, session.display());
    ASSERT_GT(manager.pid(), 0) << row.manager << " did not start";
    XSetErrorHandler(ignore_x_error);
    Display* display = XOpenDisplay(session.display().c_str());
    ASSERT_NE(display, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> closing(display, XCloseDisplay);
    // no program runs yet: the wait follows the manager
    ASSERT_TRUE(velumo_test::wait_for_state(manager.pid(), "the window manager framing windows",
                                            [&] { return velumo_test::window_manager_frames_windows(display); }));

    ASSERT_TRUE(session.launch({std::string(VELUMO_GL_PROGRAMS_DIR) + "/resizable_pixels"},
                               {std::string("SDL_RENDER_DRIVER=") + row.driver,
                                std::string("RESIZABLE_SKETCH=") + row.sketch, "SDL_AUDIODRIVER=dummy",
                                // the test looks at the sketch's reads, not at the driver's last allocations
                                "ASAN_OPTIONS=detect_leaks=0"}));
    unsigned long            client = 0;
    std::optional<Placement> placed;
    ASSERT_TRUE(session.wait_for("the sketch's window framed and drawn", [&] {
        if (client == 0) {
            const std::optional<std::string> found =
                session.xdotool({"search", "--onlyvisible", "--pid", std::to_string(session.program())});
            if (found && !found->empty()) client = std::strtoul(found->c_str(), nullptr, 10);
        }
        if (client != 0) placed = velumo_test::placement_of(display, client);
        return placed && session.log().find("size: 640 x 360") != std::string::npos;
    })) << session.log();

    for (int round = 0; round < 20; ++round) {
        for (const int way : {-1, 1}) {
            ASSERT_TRUE(drag_corner(session, display, client, *placed, way))
                << "drag " << round + 1 << (way < 0 ? " smaller" : " back") << " changed nothing";
            placed = wait_heard(session, display, client, *placed);
            ASSERT_TRUE(placed) << "drag " << round + 1 << (way < 0 ? " smaller" : " back") << ":\n" << session.log();
        }
    }
    for (const char* change : {"maximize", "restore"}) {
        double_click_title(session, *placed);
        placed = wait_heard(session, display, client, *placed);
        ASSERT_TRUE(placed) << change << ":\n" << session.log();
    }
    // a right click in the window ends the sketch
    session.xdotool({"mousemove", std::to_string(placed->client.x + 50), std::to_string(placed->client.y + 50),
                     "click", "3"});

    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited && ending->status == 0) << "status " << ending->status;
    const std::string log = session.log();
    EXPECT_NE(log.find("reads: "), std::string::npos) << "the sketch did not come to its end";
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:", "munmap_chunk"}) {
        EXPECT_EQ(log.find(crash), std::string::npos) << crash;
    }
    expect_every_read_the_picture_or_refused(log);
    if (testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before) {
        ADD_FAILURE() << "the run of the " << row_name(row) << ":\n" << log;
    }
}

void run_rows_under(const char* manager) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    if (!velumo_test::on_path(manager)) GTEST_SKIP() << manager << " is not installed";
    for (const char* driver : {"opengl", "opengles2", "software"}) {
        for (const char* sketch : {"pixels", "copy"}) run_row({manager, driver, sketch});
    }
    // the region's get() reads as loadPixels() does: one renderer shows it
    run_row({manager, "opengl", "get"});
}

} // namespace dragged_read

TEST(DraggedWindowRead, UnderOpenboxEveryReadIsThePictureOrRefused) { dragged_read::run_rows_under("openbox"); }

TEST(DraggedWindowRead, UnderIcewmEveryReadIsThePictureOrRefused) { dragged_read::run_rows_under("icewm"); }
