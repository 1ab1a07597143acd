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

#include "OneEditProject.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

namespace fs = std::filesystem;
using Clock  = std::chrono::steady_clock;

namespace {

enum class WatchedRoad { display_lost, window_destroyed, client_killed };

struct WatchedRoadRow {
    WatchedRoad road;
    const char* name;
    const char* stop_name; // what the stop's line calls it
};

const WatchedRoadRow watched_road_rows[] = {
    {WatchedRoad::display_lost, "display_lost", "the display was lost"},
    {WatchedRoad::window_destroyed, "window_destroyed", "a window was destroyed by another program"},
    {WatchedRoad::client_killed, "client_killed", "the display was lost"},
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
    ASSERT_TRUE(session.launch_into_a_pipe({TARNWICK_PROGRAM, "--resource-path", project.resources.string(),
                                            "--window-size=640x360", "--fps", "20", "--project",
                                            project.project.string()},
                                           {"SDL_AUDIODRIVER=dummy"}));
    ASSERT_TRUE(session.take_window("640x360", 450, 100)) << session.log();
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
