// A warning the user can read confirms: the default-size window, an unsaved
// edit, under a window manager (openbox, icewm), with one of the small
// windows a desktop keeps above others over a part of the window away from
// the warning (a window kept above over a corner, an override-redirect
// popup over a corner, a dock without a strut over the bottom edge), or the
// window dragged 300 px left, partly off the screen (the close request
// moves its frame back, title bar and all). Two CTRL+q 2.5 s apart, as a
// user who read the warning presses them: the run ends at the second, with
// 0, the project as saved. A window kept above over the warning itself
// keeps the edit through both, and the run ends once that window is gone.
//
// One program run per row, each a case of its own (CTest runs them side by
// side), with its own X server, window manager and home; every wait is
// bounded and names what it waited for. The time each row took is printed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "AnsweredKeys.h"
#include "ConfirmLeaving.h"
#include "ManagedDesktop.h"
#include "OneEditProject.h"
#include "support/ChildSpawn.h"
#include "support/DesktopWindow.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

enum class Manager { openbox, icewm };
enum class Beside { kept_above_corner, popup_corner, dock_bottom_edge, dragged_left, kept_above_warning };

struct Row {
    Manager manager;
    Beside  beside;
};

const char* manager_name(Manager manager) { return manager == Manager::openbox ? "openbox" : "icewm"; }

const char* beside_name(Beside beside) {
    switch (beside) {
    case Beside::kept_above_corner: return "kept above over a corner";
    case Beside::popup_corner: return "popup over a corner";
    case Beside::dock_bottom_edge: return "dock over the bottom edge";
    case Beside::dragged_left: return "dragged 300 px left";
    case Beside::kept_above_warning: return "kept above over the warning";
    }
    return "";
}

void PrintTo(const Row& row, std::ostream* out) { *out << manager_name(row.manager) << ", " << beside_name(row.beside); }

// the warning's log line, however its words go on
const std::string warning = "UNSAVED CHANGES";

constexpr auto answer_bound = ManagedDesktop::answer_bound;

class Desktop : public ManagedDesktop {
public:
    std::optional<velumo_test::CoverWindow> other;

    // The X server, the window manager on it, the program at its default
    // size on both, its main window taken, and one edit made.
    testing::AssertionResult start(Manager which) {
        if (testing::AssertionResult managed = start_manager({manager_name(which)}); !managed) return managed;
        if (!session.launch({TARNWICK_PROGRAM, "--resource-path", files.resources.string(), "--fps", "10", "--project",
                             files.project.string()},
                            {"SDL_AUDIODRIVER=dummy"}))
            return testing::AssertionFailure() << "the program did not start";
        if (testing::AssertionResult drawn = wait_log("VELUMO.CONSOLE : scene canvas: ", 1, start_bound); !drawn)
            return drawn;
        if (testing::AssertionResult taken = session.take_window("", 600, 400, "^tarnwick - song"); !taken) return taken;
        if (!session.press("g") || !session.press("1")) return testing::AssertionFailure() << "xdotool failed";
        return wait_log("VELUMO.CONSOLE : CREATE Generator Oscillator[", 1);
    }

    // The row's window beside the main one, then the keyboard back to the main window.
    testing::AssertionResult arrange(Beside beside) {
        const std::optional<velumo_test::DesktopWindow> w = main_window();
        if (!w) return testing::AssertionFailure() << "the main window could not be read";
        using Kind = velumo_test::CoverWindow::Kind;
        switch (beside) {
        case Beside::kept_above_corner:
            other.emplace(session.display(), Kind::kept_above, w->x + w->w - 160, w->y + w->h - 100, 200, 140);
            break;
        case Beside::popup_corner: other.emplace(session.display(), Kind::popup, w->x - 10, w->y + w->h - 10, 150, 20); break;
        case Beside::dock_bottom_edge:
            other.emplace(session.display(), Kind::dock, 0, w->y + w->h - 2, w->screen_w, 3);
            break;
        case Beside::kept_above_warning: other.emplace(session.display(), Kind::kept_above, w->x, w->y, 400, 80); break;
        case Beside::dragged_left: {
            // by the middle of its title bar, as a user drags it (a manager may keep a window's own move on the screen)
            const int x = w->frame_x + w->frame_w / 2, y = w->frame_y + (w->y - w->frame_y) / 2;
            session.xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
            session.xdotool({"mousedown", "1"});
            for (int step = 1; step <= 6; ++step)
                session.xdotool({"mousemove", "--sync", std::to_string(x - 50 * step), std::to_string(y)});
            session.xdotool({"mouseup", "1"});
            if (testing::AssertionResult moved = wait_window(
                    "the main window dragged partly off the screen",
                    [&](const velumo_test::DesktopWindow& now) { return now.x <= w->x - 250 && now.frame_x < 0; });
                !moved)
                return moved;
            break;
        }
        }
        if (other && !other->made()) return testing::AssertionFailure() << "the other window was not made";
        const auto over = [&] { return !other || velumo_test::lies_over(session.display(), other->id(), session.window()); };
        if (testing::AssertionResult shown = wait("the other window over the main one", over); !shown) return shown;
        session.xdotool({"windowactivate", "--sync", session.window()});
        session.xdotool({"windowfocus", "--sync", session.window()});
        if (!over()) return testing::AssertionFailure() << "the main window raised over the other one";
        return wait("the keyboard on the main window", [&] {
            const std::optional<std::string> focus = session.xdotool({"getwindowfocus"});
            return focus && focus->substr(0, focus->find('\n')) == session.window();
        });
    }
};

std::vector<Row> rows() {
    std::vector<Row> all;
    for (const Manager manager : {Manager::openbox, Manager::icewm})
        for (const Beside beside :
             {Beside::kept_above_corner, Beside::popup_corner, Beside::dock_bottom_edge, Beside::dragged_left})
            all.push_back({manager, beside});
    all.push_back({Manager::openbox, Beside::kept_above_warning});
    return all;
}

std::string row_name(const testing::TestParamInfo<Row>& info) {
    std::string name = std::string(manager_name(info.param.manager)) + " " + beside_name(info.param.beside);
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    return name;
}

class ReadableWarning : public testing::TestWithParam<Row> {};

} // namespace

TEST_P(ReadableWarning, TwoCtrlQEndTheRunAtTheSecondWhenTheWarningCanBeRead) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    const Row row = GetParam();
    if (!velumo_test::on_path(manager_name(row.manager)) || !velumo_test::on_path("xprop"))
        GTEST_SKIP() << manager_name(row.manager) << " or xprop is not installed";
    const Clock::time_point began = Clock::now();
    Desktop                 d;
    ASSERT_TRUE(d.start(row.manager)) << d.session.log();
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(d.arrange(row.beside)) << d.session.log();
    const Clock::time_point arranged = Clock::now();

    ASSERT_TRUE(d.session.press("ctrl+q"));
    ASSERT_TRUE(d.wait_log(warning, 1)) << "the first CTRL+q did not warn\n" << d.session.log();
    // 2.5 s after the program answered the first: a warning on screen has been read by then
    const Clock::time_point answered = Clock::now();
    if (row.beside == Beside::dragged_left) {
        ASSERT_TRUE(d.wait_window("the main window's frame moved back whole onto the screen",
                                  [](const velumo_test::DesktopWindow& w) {
                                      return w.frame_x >= 0 && w.frame_y >= 0 && w.frame_x + w.frame_w <= w.screen_w &&
                                             w.frame_y + w.frame_h <= w.screen_h;
                                  }))
            << d.session.log();
    }
    std::this_thread::sleep_until(answered + 2500ms);
    const std::optional<std::string> focus = d.session.xdotool({"getwindowfocus"});
    ASSERT_TRUE(d.session.press("ctrl+q"));
    const std::string pressed = "the keyboard on " + focus.value_or("?") + " at the second CTRL+q, the main window " +
                                d.session.window() + "\n";

    if (row.beside == Beside::kept_above_warning) {
        // the keys answered after the second CTRL+q show that it left the program running
        const std::string answer  = "VELUMO.CONSOLE : INFO o";
        const size_t      answers = times_in(d.session.log(), answer);
        ASSERT_TRUE(press_until_answered(d.session, "ctrl+i", answer, answers + 2, answer_bound)) << "a CTRL+q confirmed a warning under a window\n"
                                                              << d.session.log();
        d.other.reset();
        const std::optional<velumo_test::Ending> ending =
            confirm_until_it_ends(d.session, [&] { d.session.request_close(); }, answer_bound);
        ASSERT_TRUE(ending.has_value()) << d.session.log();
        EXPECT_TRUE(ending->exited && ending->status == 0) << ending->status << "\n" << d.session.log();
    } else {
        const std::optional<velumo_test::Ending> ending = d.session.wait_end(answer_bound);
        ASSERT_TRUE(ending.has_value()) << "the second CTRL+q did not end the run\n" << pressed << d.session.log();
        EXPECT_TRUE(ending->exited && ending->status == 0) << ending->status << "\n" << d.session.log();
    }
    const std::string all = d.session.log();
    for (const char* crash : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "XIO:", "X Error"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
    EXPECT_EQ(all.find("stopped ("), std::string::npos) << all;
    EXPECT_EQ(velumo_test::read_file(d.files.project / "project.json"), d.files.saved) << "the saved project was written";
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    std::printf("%s, %s: %.1f s ( started and edited in %.1f s, arranged in %.1f s, the rest %.1f s )\n",
                manager_name(row.manager), beside_name(row.beside), seconds(Clock::now() - began),
                seconds(started - began), seconds(arranged - started), seconds(Clock::now() - arranged));
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadableWarning, testing::ValuesIn(rows()), row_name);
