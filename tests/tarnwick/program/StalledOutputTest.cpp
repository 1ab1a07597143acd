// The watch's stops while the program's standard output is a pipe nobody
// reads (`tarnwick | less` left on a page): the main thread waits inside a
// console line for a reader when the display is lost, another program
// destroys the window or kills the program's connection. Each is a stop as
// a signal is: the line gives up 50 ms after it, and the run ends with the
// unsaved edit kept in a recovery copy, SIGHUP's status and the stop's line
// (a warning: on standard error, which is read).
//
// Each row is a case of its own (CTest runs them side by side); the time
// from the road to the end is printed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OneEditProject.h"
#include "support/DesktopWindows.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

namespace fs = std::filesystem;
using Clock  = std::chrono::steady_clock;

namespace {

enum class WatchedRoad { display_lost, window_destroyed, client_killed };

struct WatchedRoadRow {
    WatchedRoad road;
    const char* name;
    const char* stop_name;      // what the stop's line calls it
    const char* manager = "";   // a window manager the run has, or none
    bool        mirror  = false; // the second window open beside the main one
};

const WatchedRoadRow watched_road_rows[] = {
    {WatchedRoad::display_lost, "display_lost", "the display was lost"},
    {WatchedRoad::window_destroyed, "window_destroyed", "a window was destroyed by another program"},
    {WatchedRoad::client_killed, "client_killed", "the display was lost"},
    // a reparenting manager, whose frame the destroyed window leaves
    {WatchedRoad::window_destroyed, "window_destroyed_openbox", "a window was destroyed by another program", "openbox"},
    {WatchedRoad::window_destroyed, "window_destroyed_icewm_mirror", "a window was destroyed by another program", "icewm",
     true},
};

class StalledOutput : public ::testing::TestWithParam<WatchedRoadRow> {};

} // namespace

TEST_P(StalledOutput, AWatchedStopEndsALineWaitingForItsReaderAndKeepsTheEdit) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    const WatchedRoadRow&       row = GetParam();
    velumo_test::TempDir home;
    const OneEditProject project(home.path());

    velumo_test::WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    std::optional<velumo_test::WindowManager> manager;
    if (*row.manager != '\0') {
        if (!velumo_test::on_path(row.manager)) GTEST_SKIP() << row.manager << " is not installed";
        manager.emplace(row.manager, session.display());
        ASSERT_GT(manager->pid(), 0) << row.manager << " did not start";
        ASSERT_TRUE(velumo_test::wait_for_state(manager->pid(), "the window manager holding the screen",
                                                [&] { return velumo_test::window_manager_manages(session.display()); }));
    }
    std::vector<std::string> args{TARNWICK_PROGRAM, "--resource-path", project.resources.string(),
                                  "--window-size=640x360", "--fps", "20", "--project", project.project.string()};
    if (row.mirror) args.push_back("--second-window");
    ASSERT_TRUE(session.launch_into_a_pipe(args, {"SDL_AUDIODRIVER=dummy"}));
    // the main window, not the mirror ("tarnwick")
    ASSERT_TRUE(session.take_window("640x360", 450, 100, "^tarnwick - ")) << session.log();
    ASSERT_TRUE(session.stall_output());
    // the edit's console line waits for the reader
    EXPECT_TRUE(session.press("g"));
    EXPECT_TRUE(session.press("1"));
    ASSERT_TRUE(session.wait_for("the main thread waiting in a console line", [&] { return session.waits_in_a_pipe(); }))
        << session.log();

    const Clock::time_point road = Clock::now();
    switch (row.road) {
    case WatchedRoad::display_lost: session.end_display(); break;
    case WatchedRoad::window_destroyed: EXPECT_TRUE(session.xdotool({"windowclose", session.window()}).has_value()); break;
    case WatchedRoad::client_killed: EXPECT_TRUE(session.xdotool({"windowkill", session.window()}).has_value()); break;
    }
    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still waiting for the reader\n" << session.log();
    std::printf("%s: ended %.2f s after the road\n", row.name,
                std::chrono::duration<double>(Clock::now() - road).count());
    const std::string all = session.log();
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << all;
    EXPECT_EQ(ending->status, 128 + SIGHUP) << all;

    const fs::path copy = OneEditProject::copy_named(all, row.stop_name);
    ASSERT_FALSE(copy.empty()) << "no line names the copy\n" << all;
    EXPECT_EQ(copy.parent_path(), project.resources / "recovered");
    EXPECT_EQ(OneEditProject::generators_in(copy), 1) << "the copy lacks the edit";
    EXPECT_EQ(velumo_test::read_file(project.project / "project.json"), project.saved) << "the saved project was written";
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Roads, StalledOutput, ::testing::ValuesIn(watched_road_rows),
                         [](const ::testing::TestParamInfo<WatchedRoadRow>& info) { return info.param.name; });
