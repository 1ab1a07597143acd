// A close request to a window the user cannot see, with an unsaved edit,
// under a window manager (openbox, and fluxbox, another desktop's): the
// window covered by another program's window over the whole screen,
// rolled up to its title bar, behind the program's own `--second-window`
// mirror, moved off the screen, minimized, or on a desktop that is not
// shown. Two closes 2.5 s apart, as a user who saw nothing happen sends
// them (the second 2.5 s after the program answered the first): the program
// stays and asks; the request brings the window where the user sees it;
// once the warning has really been on screen, a close confirms it and the
// run ends with 0.
//
// While the two closes come the window manager is held (SIGSTOP), so the
// window stays as the row left it whatever the program asks of it: the
// warning has not been seen, whatever time passes. Let go, the window
// manager carries out what the program asked, and the window is read back
// from the window manager's own reports: mapped, neither hidden nor rolled
// up, on the current desktop, whole on the screen, above every other
// window. Keys sent then are answered: the second close left the program
// running.
//
// One program run per row; each row is a case of its own (CTest runs them
// side by side), with its own X server, window manager and home. Every wait
// is bounded and names what it waited for. The time each row took is printed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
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

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

enum class Manager { openbox, fluxbox };
enum class OutOfSight { covered, shaded, behind_the_mirror, off_the_screen, minimized, on_another_desktop };

struct Row {
    Manager    manager;
    OutOfSight state;
};

const char* manager_name(Manager manager) { return manager == Manager::openbox ? "openbox" : "fluxbox"; }

const char* state_name(OutOfSight state) {
    switch (state) {
    case OutOfSight::covered: return "covered";
    case OutOfSight::shaded: return "shaded";
    case OutOfSight::behind_the_mirror: return "behind the mirror";
    case OutOfSight::off_the_screen: return "off the screen";
    case OutOfSight::minimized: return "minimized";
    case OutOfSight::on_another_desktop: return "on another desktop";
    }
    return "";
}

void PrintTo(const Row& row, std::ostream* out) { *out << manager_name(row.manager) << ", " << state_name(row.state); }

const std::string warning = "UNSAVED CHANGES: CTRL+q OR THE CLOSE BUTTON AGAIN TO QUIT";

constexpr auto answer_bound = ManagedDesktop::answer_bound;

class Desktop : public ManagedDesktop {
public:
    std::optional<velumo_test::CoverWindow> cover;

    // The X server, the window manager on it (once it announces itself on
    // the root window), the program on both, its main window taken.
    testing::AssertionResult start(Manager which, bool mirror) {
        if (testing::AssertionResult managed = start_manager({manager_name(which)}); !managed) return managed;
        std::vector<std::string> command = {TARNWICK_PROGRAM, "--resource-path", files.resources.string(),
                                            "--window-size=640x360", "--fps", "20", "--project", files.project.string()};
        if (mirror) command.push_back("--second-window");
        if (!session.launch(command, {"SDL_AUDIODRIVER=dummy"}))
            return testing::AssertionFailure() << "the program did not start";
        // the mirror shown first: it takes the keyboard as it opens, and the main window takes it back
        if (mirror && session.other_window("^tarnwick$").empty()) return testing::AssertionFailure() << "no mirror";
        return session.take_window("640x360", 300, 200, "^tarnwick - song");
    }

    testing::AssertionResult put_out_of_sight(OutOfSight state) {
        const std::string main = session.window();
        switch (state) {
        case OutOfSight::covered:
            cover.emplace(session.display());
            if (!cover->made()) return testing::AssertionFailure() << "no cover window";
            return wait_window("the main window covered", [](const velumo_test::DesktopWindow& w) { return !w.on_top; });
        case OutOfSight::shaded:
            if (!velumo_test::shade_window(session.display(), main)) return testing::AssertionFailure() << "no shade";
            return wait_window("the main window rolled up", [](const velumo_test::DesktopWindow& w) { return w.shaded; });
        case OutOfSight::behind_the_mirror: {
            const std::string mirror = session.other_window("^tarnwick$");
            if (mirror.empty()) return testing::AssertionFailure() << "no mirror window";
            // the mirror over the whole screen, raised above the main window
            session.xdotool({"windowsize", mirror, "100%", "100%"});
            session.xdotool({"windowmove", mirror, "0", "0"});
            session.xdotool({"windowactivate", mirror});
            return wait_window("the main window behind the mirror", [&](const velumo_test::DesktopWindow& w) {
                const std::optional<velumo_test::DesktopWindow> m = velumo_test::read_desktop_window(session.display(), mirror);
                return !w.on_top && m && m->on_top && m->x <= w.x && m->y <= w.y && m->x + m->w >= w.x + w.w &&
                       m->y + m->h >= w.y + w.h;
            });
        }
        case OutOfSight::off_the_screen:
            session.xdotool({"windowmove", main, "3000", "2000"});
            // (openbox keeps a corner of it on the screen)
            return wait_window("the main window off the screen", [](const velumo_test::DesktopWindow& w) {
                return w.x > w.screen_w - w.w / 4 && w.y > w.screen_h - w.h / 4;
            });
        case OutOfSight::minimized:
            session.xdotool({"windowminimize", main});
            return wait_window("the main window minimized",
                               [](const velumo_test::DesktopWindow& w) { return w.hidden && !w.viewable; });
        case OutOfSight::on_another_desktop:
            session.xdotool({"set_desktop", "1"});
            return wait_window("another desktop shown", [](const velumo_test::DesktopWindow& w) {
                return w.current_desktop == 1 && w.desktop == 0 && !w.viewable;
            });
        }
        return testing::AssertionFailure();
    }
};

std::vector<Row> rows() {
    std::vector<Row> all;
    for (const Manager manager : {Manager::openbox, Manager::fluxbox})
        for (const OutOfSight state : {OutOfSight::covered, OutOfSight::shaded, OutOfSight::behind_the_mirror,
                                       OutOfSight::off_the_screen, OutOfSight::minimized, OutOfSight::on_another_desktop})
            all.push_back({manager, state});
    return all;
}

std::string row_name(const testing::TestParamInfo<Row>& info) {
    std::string name = std::string(manager_name(info.param.manager)) + " " + state_name(info.param.state);
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    return name;
}

class LeavingOutOfSight : public testing::TestWithParam<Row> {};

} // namespace

TEST_P(LeavingOutOfSight, TwoClosesKeepTheEditUntilTheWarningIsSeen) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    const Row row = GetParam();
    if (!velumo_test::on_path(manager_name(row.manager)) || !velumo_test::on_path("xprop"))
        GTEST_SKIP() << manager_name(row.manager) << " or xprop is not installed";
    const Clock::time_point began = Clock::now();
    Desktop                 d;
    ASSERT_TRUE(d.start(row.manager, row.state == OutOfSight::behind_the_mirror)) << d.session.log();
    ASSERT_TRUE(d.session.press("g") && d.session.press("1"));
    ASSERT_TRUE(d.wait_log("VELUMO.CONSOLE : CREATE Generator Oscillator[")) << d.session.log();
    ASSERT_TRUE(d.put_out_of_sight(row.state)) << d.session.log();

    ::kill(d.manager, SIGSTOP);
    const Clock::time_point first = Clock::now();
    ASSERT_TRUE(d.session.request_close());
    ASSERT_TRUE(d.wait_log(warning)) << "the close did not ask\n" << d.session.log();
    // 2.5 s after the program answered the first: a warning on screen would
    // have been read by then, however slowly the machine answered
    const Clock::time_point answered = Clock::now();
    std::this_thread::sleep_until(answered + 2500ms);
    ASSERT_TRUE(d.session.request_close()) << "the second close found no window: the program ended\n"
                                           << d.session.log();
    std::printf("the first close answered in %.2f s\n", std::chrono::duration<double>(answered - first).count());
    ::kill(d.manager, SIGCONT);

    ASSERT_TRUE(d.wait_window("the main window brought where the user sees it",
                              [](const velumo_test::DesktopWindow& w) { return w.in_front(); }))
        << "the program ended, or did not bring its window forward\n"
        << d.session.log();
    // the keys go after the second close: their answers show it left the program running
    const std::string answer  = "VELUMO.CONSOLE : INFO o";
    const size_t      answers = times_in(d.session.log(), answer);
    ASSERT_TRUE(press_until_answered(d.session, "ctrl+i", answer, answers + 2, answer_bound))
        << "a close confirmed a warning no one saw\n" << d.session.log();

    const std::optional<velumo_test::Ending> ending =
        confirm_until_it_ends(d.session, [&] { d.session.request_close(); }, answer_bound);
    ASSERT_TRUE(ending.has_value()) << d.session.log();
    const std::string all = d.session.log();
    EXPECT_TRUE(ending->exited && ending->status == 0) << ending->status << "\n" << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "XIO:", "X Error"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
    EXPECT_EQ(all.find("stopped ("), std::string::npos) << all;
    EXPECT_EQ(velumo_test::read_file(d.files.project / "project.json"), d.files.saved) << "the saved project was written";
    std::printf("%s, %s: %.1f s\n", manager_name(row.manager), state_name(row.state),
                std::chrono::duration<double>(Clock::now() - began).count());
}

INSTANTIATE_TEST_SUITE_P(Rows, LeavingOutOfSight, testing::ValuesIn(rows()), row_name);
