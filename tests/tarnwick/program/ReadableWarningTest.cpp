// A warning the user can read confirms: an unsaved edit, the program at
// its default size under a window manager (openbox, icewm, fluxbox), with one
// of the small windows a desktop keeps above others over a part of the
// window or of the warning: a window kept above over a corner, an
// override-redirect popup over a corner, a dock without a strut over the
// bottom edge; on a 1024x600 screen with INFO and OPS hidden, where the
// warning's first line runs across the window's width, a clock kept above
// or a notification popup over the screen's top right corner, over that
// line's end; or the window dragged 300 px left, partly off the screen (the
// close request moves its frame back, title bar and all). Two CTRL+q, as a
// user who read the warning presses them (the second 2.2 s after the screen
// showed the warning): the run ends at the second, with 0, the project as
// saved.
//
// With INFO and OPS shown (the warning wrapped to the left half: two
// lines) and a window kept above just under those two lines, where a note
// said after a request too soon goes: CTRL+q twice 0.3 s apart, as a double
// press, then every 2 s once the warning is on screen; the run ends by the
// fourth press.
//
// A window kept above over most of the warning, or a popup over the whole
// of it, keeps the edit through both, and the run ends once that window is
// gone. The warning is weighed by its text, line by line, not by the block
// its lines make: at 1024x600 with INFO and OPS hidden it wraps to a long
// line and a short one, and a popup over the long one hides most of what
// there is to read (kept), while one over the right half of both lines
// hides less than half of it (read). Where the lines lie is where the
// presented frame drew them: a popup over most of the one line, then OPS
// shown, which wraps the warning to the left half beside the popup, leaves
// it read, and the second CTRL+q ends the run. A window too low for the
// warning's lines (300x40: its first words alone show) keeps the edit
// until it is made fullscreen.
//
// One program run per row, each a case of its own (CTest runs them side by
// side), with its own X server, window manager and home; every wait is
// bounded and names what it waited for. The time each row took is printed.
#include <gtest/gtest.h>

#include <algorithm>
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

enum class Manager { openbox, icewm, fluxbox };
enum class Beside {
    kept_above_corner,
    popup_corner,
    dock_bottom_edge,
    dragged_left,
    kept_above_top_right,
    popup_top_right,
    kept_above_under_two_lines,
    kept_above_most_of_warning,
    popup_whole_warning,
    popup_long_line,
    popup_right_of_both_lines,
    popup_then_ops_shown,
    window_too_low,
};

struct Row {
    Manager manager;
    Beside  beside;
};

const char* manager_name(Manager manager) {
    switch (manager) {
    case Manager::openbox: return "openbox";
    case Manager::icewm: return "icewm";
    case Manager::fluxbox: return "fluxbox";
    }
    return "";
}

const char* beside_name(Beside beside) {
    switch (beside) {
    case Beside::kept_above_corner: return "kept above over a corner";
    case Beside::popup_corner: return "popup over a corner";
    case Beside::dock_bottom_edge: return "dock over the bottom edge";
    case Beside::dragged_left: return "dragged 300 px left";
    case Beside::kept_above_top_right: return "1024x600 kept above over the top right corner";
    case Beside::popup_top_right: return "1024x600 popup over the top right corner";
    case Beside::kept_above_under_two_lines: return "overlays shown kept above under two lines";
    case Beside::kept_above_most_of_warning: return "kept above over most of the warning";
    case Beside::popup_whole_warning: return "popup over the whole warning";
    case Beside::popup_long_line: return "1024x600 popup over the long line of two";
    case Beside::popup_right_of_both_lines: return "1024x600 popup over the right of both lines";
    case Beside::popup_then_ops_shown: return "popup over most of the line then OPS shown";
    case Beside::window_too_low: return "a window 300x40";
    }
    return "";
}

void PrintTo(const Row& row, std::ostream* out) { *out << manager_name(row.manager) << ", " << beside_name(row.beside); }

// The desktop a row needs: its screen, and whether INFO and OPS are shown.
struct Desk {
    const char* screen         = "1280x720x24";
    bool        overlays_shown = false;
    const char* window_size    = nullptr; // --window-size, when not the default
};

Desk desk_of(Beside beside) {
    switch (beside) {
    case Beside::kept_above_top_right:
    case Beside::popup_top_right:
    case Beside::popup_long_line:
    case Beside::popup_right_of_both_lines: return {"1024x600x24", false};
    case Beside::kept_above_under_two_lines: return {"1280x800x24", true};
    case Beside::window_too_low: return {"1280x720x24", false, "300x40"};
    default: return {};
    }
}

bool keeps_the_edit(Beside beside) {
    return beside == Beside::kept_above_most_of_warning || beside == Beside::popup_whole_warning ||
           beside == Beside::popup_long_line || beside == Beside::window_too_low;
}

// the warning's log line, however its words go on
const std::string warning = "UNSAVED CHANGES";

constexpr auto answer_bound = ManagedDesktop::answer_bound;

class Desktop : public ManagedDesktop {
public:
    std::optional<velumo_test::CoverWindow> other;

    // The X server, the window manager on it, the program at its default
    // size on both, its main window taken, and one edit made.
    testing::AssertionResult start(Manager which, const Desk& desk) {
        if (testing::AssertionResult managed = start_manager({manager_name(which)}, desk.screen); !managed)
            return managed;
        if (desk.overlays_shown)
            velumo_test::write_file(files.resources / "app-state.json", R"({"show_info": true, "show_ops": true})");
        std::vector<std::string> args = {TARNWICK_PROGRAM, "--resource-path", files.resources.string(), "--fps", "10",
                                          "--project", files.project.string()};
        if (desk.window_size != nullptr) args.push_back(std::string("--window-size=") + desk.window_size);
        if (!session.launch(args, {"SDL_AUDIODRIVER=dummy"}))
            return testing::AssertionFailure() << "the program did not start";
        if (testing::AssertionResult drawn = wait_log("VELUMO.CONSOLE : scene canvas: ", 1, start_bound); !drawn)
            return drawn;
        // the pointer inside the window, where the edit is made
        const int x = desk.window_size != nullptr ? 150 : 600, y = desk.window_size != nullptr ? 20 : 400;
        if (testing::AssertionResult taken = session.take_window("", x, y, "^tarnwick - song"); !taken) return taken;
        if (!session.press("g") || !session.press("1")) return testing::AssertionFailure() << "xdotool failed";
        return wait_log("VELUMO.CONSOLE : CREATE Generator Oscillator[", 1);
    }

    // The row's window beside the main one, then the keyboard back to the main window.
    testing::AssertionResult arrange(Beside beside) {
        const std::optional<velumo_test::DesktopWindow> w = main_window();
        if (!w) return testing::AssertionFailure() << "the main window could not be read";
        using Kind = velumo_test::CoverWindow::Kind;
        const std::string& display = session.display();
        switch (beside) {
        case Beside::kept_above_corner:
            other.emplace(display, Kind::kept_above, w->x + w->w - 160, w->y + w->h - 100, 200, 140);
            break;
        case Beside::popup_corner: other.emplace(display, Kind::popup, w->x - 10, w->y + w->h - 10, 150, 20); break;
        case Beside::dock_bottom_edge: other.emplace(display, Kind::dock, 0, w->y + w->h - 2, w->screen_w, 3); break;
        // where a clock or a notification sits
        case Beside::kept_above_top_right: other.emplace(display, Kind::kept_above, w->screen_w - 150, 0, 150, 110); break;
        case Beside::popup_top_right: other.emplace(display, Kind::popup, w->screen_w - 260, 0, 260, 40); break;
        // the warning's two lines at the top left end 60 px down the window
        case Beside::kept_above_under_two_lines: other.emplace(display, Kind::kept_above, w->x, w->y + 64, 260, 80); break;
        // the warning's one line runs from 10 to about 1100 px
        case Beside::kept_above_most_of_warning: other.emplace(display, Kind::kept_above, w->x, w->y, 800, 80); break;
        case Beside::popup_whole_warning: other.emplace(display, Kind::popup, w->x, w->y, w->w, 80); break;
        // at 1024x600 the first line runs from 12 to about 960 px, the
        // second, "SECONDS )", to about 130: the popup over the first one
        // leaves 13% of the text, over the right of both from 455 px 53%
        case Beside::popup_long_line: other.emplace(display, Kind::popup, w->x, w->y, w->w, 34); break;
        case Beside::popup_right_of_both_lines:
            other.emplace(display, Kind::popup, w->x + 455, w->y, w->w - 455, 80);
            break;
        // over 64% of the one line, and a quarter of the two that OPS makes of it
        case Beside::popup_then_ops_shown:
            other.emplace(display, Kind::popup, w->x + 400, w->y, w->w - 400, 80);
            break;
        case Beside::window_too_low: break; // nothing beside it: the window itself hides the warning's lines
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
        const auto over = [&] { return !other || velumo_test::lies_over(display, other->id(), session.window()); };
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
        for (const Beside beside : {Beside::kept_above_corner, Beside::popup_corner, Beside::dock_bottom_edge,
                                    Beside::dragged_left, Beside::kept_above_top_right, Beside::popup_top_right})
            all.push_back({manager, beside});
    for (const Manager manager : {Manager::openbox, Manager::icewm, Manager::fluxbox})
        all.push_back({manager, Beside::kept_above_under_two_lines});
    all.push_back({Manager::openbox, Beside::kept_above_most_of_warning});
    all.push_back({Manager::openbox, Beside::popup_whole_warning});
    for (const Beside beside : {Beside::popup_long_line, Beside::popup_right_of_both_lines,
                                Beside::popup_then_ops_shown, Beside::window_too_low})
        all.push_back({Manager::openbox, beside});
    return all;
}

std::string row_name(const testing::TestParamInfo<Row>& info) {
    std::string name = std::string(manager_name(info.param.manager)) + " " + beside_name(info.param.beside);
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    return name;
}

class ReadableWarning : public testing::TestWithParam<Row> {};

// A double press, then a press every 2 s from when the screen showed the
// warning, as a user who reads it presses; the run's end, or nothing once
// the fourth press has had its bound. `ended_at` receives the press it
// came by.
std::optional<velumo_test::Ending> press_twice_then_every_two_seconds(Desktop& d, int& ended_at) {
    const Clock::time_point first = Clock::now();
    EXPECT_TRUE(d.session.press("ctrl+q"));
    std::this_thread::sleep_until(first + 300ms);
    EXPECT_TRUE(d.session.press("ctrl+q"));
    if (!d.wait_log(warning, 1) || !d.wait_warning_on_screen()) {
        ADD_FAILURE() << "the first CTRL+q did not warn on screen\n" << d.session.log();
        return std::nullopt;
    }
    const Clock::time_point shown = Clock::now();
    for (ended_at = 3; ended_at <= 4; ++ended_at) {
        std::this_thread::sleep_until(shown + (ended_at - 2) * 2s);
        d.session.press("ctrl+q"); // fails once the program is on its way out
        const Clock::duration bound = ended_at == 4 ? answer_bound : shown + 4s - Clock::now();
        if (std::optional<velumo_test::Ending> ending = d.session.wait_end(std::max<Clock::duration>(bound, 0s)))
            return ending;
    }
    return std::nullopt;
}

} // namespace

TEST_P(ReadableWarning, TwoCtrlQEndTheRunAtTheSecondWhenTheWarningCanBeRead) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    const Row row = GetParam();
    if (!velumo_test::on_path(manager_name(row.manager)) || !velumo_test::on_path("xprop"))
        GTEST_SKIP() << manager_name(row.manager) << " or xprop is not installed";
    const Clock::time_point began = Clock::now();
    Desktop                 d;
    ASSERT_TRUE(d.start(row.manager, desk_of(row.beside))) << d.session.log();
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(d.arrange(row.beside)) << d.session.log();
    const Clock::time_point arranged = Clock::now();
    // nothing there yet that the wait for the warning could take for it
    if (!keeps_the_edit(row.beside)) {
        ASSERT_LT(d.warning_place_pixels(), Desktop::text_pixels) << "text where the warning begins before any warning";
    }

    if (row.beside == Beside::kept_above_under_two_lines) {
        int                                      press  = 0;
        const std::optional<velumo_test::Ending> ending = press_twice_then_every_two_seconds(d, press);
        ASSERT_TRUE(ending.has_value()) << "four CTRL+q did not end the run\n" << d.session.log();
        EXPECT_TRUE(ending->exited && ending->status == 0) << ending->status << "\n" << d.session.log();
        std::printf("ended by press %d\n", press);
    } else {
        ASSERT_TRUE(d.session.press("ctrl+q"));
        ASSERT_TRUE(d.wait_log(warning, 1)) << "the first CTRL+q did not warn\n" << d.session.log();
        if (row.beside == Beside::dragged_left) {
            ASSERT_TRUE(d.wait_window("the main window's frame moved back whole onto the screen",
                                      [](const velumo_test::DesktopWindow& w) {
                                          return w.frame_x >= 0 && w.frame_y >= 0 &&
                                                 w.frame_x + w.frame_w <= w.screen_w &&
                                                 w.frame_y + w.frame_h <= w.screen_h;
                                      }))
                << d.session.log();
        }
        if (row.beside == Beside::popup_then_ops_shown) {
            // the user shows OPS to read the warning the popup hides
            ASSERT_TRUE(d.session.press("ctrl+shift+i"));
            ASSERT_TRUE(d.wait_log("VELUMO.CONSOLE : OPS on", 1)) << d.session.log();
        }
        // 2.2 s after the screen showed it, as a user who read it presses;
        // a warning under a window is not shown, and waits as long from its
        // log line. The program takes the press once the reading second
        // from its own present has passed, and until 4 s after it, judged by
        // the earliest it can have come: on a loaded machine the look that
        // found the warning comes late, and the program may note its present
        // late, so the press is timed from when that look began, near the
        // middle of the window.
        Clock::time_point shown = Clock::now();
        if (!keeps_the_edit(row.beside)) {
            ASSERT_TRUE(d.wait_warning_on_screen(&shown)) << d.session.log();
        }
        std::this_thread::sleep_until(shown + 2200ms);
        const std::optional<std::string> focus = d.session.xdotool({"getwindowfocus"});
        ASSERT_TRUE(d.session.press("ctrl+q"));
        const std::string pressed = "the keyboard on " + focus.value_or("?") + " at the second CTRL+q, the main window " +
                                    d.session.window() + "\n";

        if (keeps_the_edit(row.beside)) {
            // the keys answered after the second CTRL+q show that it left the program running
            const std::string answer  = "VELUMO.CONSOLE : INFO o";
            const size_t      answers = times_in(d.session.log(), answer);
            ASSERT_TRUE(press_until_answered(d.session, "ctrl+i", answer, answers + 2, answer_bound))
                << "a CTRL+q confirmed a warning under a window\n"
                << d.session.log();
            // the warning shown whole: the other window gone, or the window made fullscreen
            if (row.beside == Beside::window_too_low) {
                ASSERT_TRUE(d.session.press("ctrl+f"));
            } else {
                d.other.reset();
            }
            const std::optional<velumo_test::Ending> ending =
                confirm_until_it_ends(d.session, [&] { d.session.request_close(); }, answer_bound);
            ASSERT_TRUE(ending.has_value()) << d.session.log();
            EXPECT_TRUE(ending->exited && ending->status == 0) << ending->status << "\n" << d.session.log();
        } else {
            const std::optional<velumo_test::Ending> ending = d.session.wait_end(answer_bound);
            ASSERT_TRUE(ending.has_value()) << "the second CTRL+q did not end the run\n" << pressed << d.session.log();
            EXPECT_TRUE(ending->exited && ending->status == 0) << ending->status << "\n" << d.session.log();
        }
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
