// A desktop for one windowed run of the program: a home of its own with a
// saved project of one edit to come (OneEditProject.h), an X server, a
// window manager on it once it announces itself on the root window (EWMH),
// and bounded waits on the program's log, on its main window as the window
// manager reports it, and on what the screen shows where the warning is
// drawn. Each wait fails naming what it waited for.
// The tests that put the warning about unsaved edits in and out of sight
// build their rows on it.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AnsweredKeys.h"
#include "OneEditProject.h"
#include "support/ChildSpawn.h"
#include "support/DesktopWindow.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

namespace {

class ManagedDesktop {
public:
    using Clock = std::chrono::steady_clock;

    // Bounds far beyond a loaded machine's times, far below the last resort.
    static constexpr Clock::duration start_bound  = std::chrono::minutes(4);
    static constexpr Clock::duration answer_bound = std::chrono::seconds(90);

    velumo_test::TempDir         home;
    OneEditProject               files{home.path()};
    velumo_test::WindowedSession session{home.path()};
    pid_t                        manager = 0;

    ManagedDesktop() = default;
    ~ManagedDesktop() {
        if (manager > 0) {
            ::kill(manager, SIGCONT); // a row may have stopped it
            ::kill(manager, SIGKILL);
            velumo_test::wait_ending(manager, std::chrono::seconds(30));
        }
    }
    ManagedDesktop(const ManagedDesktop&)            = delete;
    ManagedDesktop& operator=(const ManagedDesktop&) = delete;

    // The X server with a screen of `screen`, then the window manager `command` on it with this home.
    testing::AssertionResult start_manager(const std::vector<std::string>& command,
                                           const std::string&              screen = "1280x720x24") {
        if (!session.start_display(screen)) return testing::AssertionFailure() << "no X server\n" << session.display_log();
        velumo_test::ChildSetup setup;
        setup.search_path = true;
        setup.stdout_file = home / "manager.out";
        setup.stderr_file = home / "manager.err";
        manager           = velumo_test::spawn_child(
            command, velumo_test::environment_with({"DISPLAY=" + session.display(), "HOME=" + home.path().string()}),
            setup);
        if (manager == 0) return testing::AssertionFailure() << command.front() << " did not start";
        testing::AssertionResult managed = velumo_test::wait_for_state(
            manager, "the window manager to manage the display",
            [&] {
                const std::optional<std::string> root = session.run_client({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
                return root && root->find("window id") != std::string::npos;
            },
            std::chrono::milliseconds(100), start_bound);
        if (!managed) return managed << "\n" << velumo_test::read_file(home / "manager.err");
        return managed;
    }

    // Waits, at most `limit`, until `done` says yes while the program runs.
    testing::AssertionResult wait(const std::string& what, const std::function<bool()>& done,
                                  Clock::duration limit = answer_bound) {
        return velumo_test::wait_for_state(session.program(), what, done, std::chrono::milliseconds(50), limit);
    }

    testing::AssertionResult wait_log(const std::string& text, size_t times = 1, Clock::duration limit = answer_bound) {
        return wait("the log line '" + text + "' " + std::to_string(times) + " times",
                    [&] { return times_in(session.log(), text) >= times; }, limit);
    }

    std::optional<velumo_test::DesktopWindow> main_window() {
        return velumo_test::read_desktop_window(session.display(), session.window());
    }

    // The pixels that stand out on the screen where the warning's first line
    // begins in the main window ("CHANGES: CTRL+q", right of the INFO
    // overlay's header, left of OPS), -1 when that place cannot be read.
    int warning_place_pixels() {
        const std::optional<velumo_test::DesktopWindow> w = main_window();
        if (!w) return -1;
        return velumo_test::pixels_standing_out(session.display(), w->x + 110, w->y + 14, 160, 18);
    }

    // A line of text there: a dozen letters' strokes, far more than the grid's dots.
    static constexpr int text_pixels = 100;

    // Waits until the screen shows text where the warning begins: the
    // moment a user could start to read it, however long the program took
    // to draw and present it after its log line. `looked_at`, when given,
    // receives when the look that found it began: on a loaded machine one
    // look at the screen can take a second, and the text may have been
    // there from its start.
    testing::AssertionResult wait_warning_on_screen(Clock::time_point* looked_at = nullptr) {
        return wait("the warning drawn on the screen", [&] {
            const Clock::time_point look  = Clock::now();
            const bool              there = warning_place_pixels() >= text_pixels;
            if (there && looked_at != nullptr) *looked_at = look;
            return there;
        });
    }

    // Waits until the main window, as the window manager reports it, is as `wanted` says.
    testing::AssertionResult wait_window(const std::string& what,
                                         const std::function<bool(const velumo_test::DesktopWindow&)>& wanted) {
        std::string              last    = "never read";
        testing::AssertionResult reached = wait(what, [&] {
            const std::optional<velumo_test::DesktopWindow> now = main_window();
            if (now) last = now->describe();
            return now && wanted(*now);
        });
        return reached ? reached : reached << " ( the main window: " << last << " )";
    }
};

} // namespace
