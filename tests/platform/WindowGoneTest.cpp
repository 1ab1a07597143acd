// Another client destroying one of the program's own windows is a stop, said
// once, as soon as it happens, also while the program makes no request of
// its own; a window destroyed before its show ends the program in place
// rather than leave SDL waiting for its map. Taking down a window that is
// gone asks the server nothing about it, so never waits for its unmap, even
// when SDL still holds it as shown (an unmap it took for a window manager's
// reparenting). Another client killing the
// program's own client (its connection closed, its windows destroyed with
// it) is the display's loss, heard as soon as it happens, and never a
// destroy. Every other X error, also one about another resource of the
// program (an id it never used, a pixmap it freed) or the keyboard asked
// for a window not yet viewable, is dropped with one line that names it,
// and the program goes on to its end.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/DesktopWindows.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

namespace {

// Far beyond the probe's few requests: only a program that hangs reaches it.
constexpr auto PROBE_GIVE_UP_AFTER = std::chrono::seconds(120);

struct GoneCase {
    const char* meets;
    int         status;  // the probe's exit status
    int         notices; // "noticed" lines
    int         losses;  // "lost" lines
    bool        heard;   // heard while the program made no request
    bool        ends_in_place;
    bool        held_shown = false; // SDL held the window as shown when it went
    const char* dropped    = nullptr; // the error dropped, as its line names it
    size_t      dropped_lines = 1;     // the lines that name it
};

void PrintTo(const GoneCase& c, std::ostream* out) { *out << c.meets; }

size_t lines_of(const std::string& text, const std::string& line) {
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++count;
    return count;
}

class WindowGone : public ::testing::TestWithParam<GoneCase> {};

TEST_P(WindowGone, CountsOnlyTheProgramsOwnWindowsAndNeverHangs) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    const GoneCase          c = GetParam();
    velumo_test::TempDir    folder;
    velumo_test::ChildSetup setup;
    setup.stdout_file = folder.path() / "out.txt";
    setup.stderr_file = folder.path() / "err.txt";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    const pid_t child = velumo_test::spawn_child({VELUMO_WINDOW_GONE_PROBE, c.meets}, environment, setup);
    ASSERT_GT(child, 0);

    int        status = 0;
    const auto until  = std::chrono::steady_clock::now() + PROBE_GIVE_UP_AFTER;
    while (::waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "still running " << PROBE_GIVE_UP_AFTER.count() << " s on\n"
                   << velumo_test::read_file(setup.stdout_file);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string out = velumo_test::read_file(setup.stdout_file);
    const std::string err = velumo_test::read_file(setup.stderr_file);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << out << err;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << out << err;
    EXPECT_EQ(lines_of(out, "noticed"), static_cast<size_t>(c.notices)) << out << err;
    EXPECT_EQ(lines_of(out, "lost"), static_cast<size_t>(c.losses)) << out << err;
    EXPECT_EQ(lines_of(out, "heard"), c.heard ? 1u : 0u) << out << err;
    EXPECT_EQ(lines_of(out, "ended in place"), c.ends_in_place ? 1u : 0u) << out << err;
    EXPECT_EQ(lines_of(out, "held shown"), c.held_shown ? 1u : 0u) << out << err;
    EXPECT_EQ(lines_of(out, "asked about the gone window"), 0u) << out << err;
    if (c.status == 0) {
        EXPECT_EQ(lines_of(out, "done"), 1u) << out << err;
    }
    EXPECT_EQ(err.find("X Error"), std::string::npos) << err;
    const std::string dropped_line = std::string("an X request failed and was dropped: ") + (c.dropped ? c.dropped : "");
    EXPECT_EQ(lines_of(err, "an X request failed and was dropped: "), c.dropped ? c.dropped_lines : 0u) << err;
    if (c.dropped) {
        EXPECT_NE(err.find(dropped_line), std::string::npos) << err;
    }
    if (c.dropped_lines > 1) {
        EXPECT_NE(err.find(", 10 times so far )"), std::string::npos) << err;
    }
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(err.find(crash), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Errors, WindowGone,
                         ::testing::Values(GoneCase{"unused-id", 0, 0, 0, false, false, false,
                                                    "BadWindow (invalid Window parameter) on X_MapWindow"},
                                           GoneCase{"unused-id-fullscreen", 0, 0, 0, false, false, false,
                                                    "BadWindow (invalid Window parameter) on X_MapWindow"},
                                           GoneCase{"freed-pixmap", 0, 0, 0, false, false, false,
                                                    "BadDrawable (invalid Pixmap or Window parameter) on X_GetGeometry"},
                                           // the first failure, then the tenth with its count
                                           GoneCase{"freed-pixmap-repeated", 0, 0, 0, false, false, false,
                                                    "BadDrawable (invalid Pixmap or Window parameter) on X_GetGeometry", 2},
                                           GoneCase{"focus-unviewable", 0, 0, 0, false, false, false,
                                                    "BadMatch (invalid parameter attributes) on X_SetInputFocus"},
                                           GoneCase{"destroyed", 0, 1, 0, false, false},
                                           GoneCase{"destroyed-resized", 0, 1, 0, false, false},
                                           GoneCase{"destroyed-unasked", 0, 1, 0, true, false},
                                           GoneCase{"destroyed-unshown", 3, 1, 0, false, true},
                                           GoneCase{"destroyed-unmap-unseen", 0, 1, 0, true, false, true},
                                           GoneCase{"killed-unasked", 3, 0, 1, true, true}),
                         [](const ::testing::TestParamInfo<GoneCase>& info) {
                             std::string name = info.param.meets;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// Started while a reparenting window manager still frames its windows late
// (the window mapped at once, its frame half a second later), the program
// reaches its frames and ends as it asks: SDL's request for the keyboard,
// made for the window not yet viewable, fails and is dropped with its line.
TEST(SurvivedXErrors, AProgramStartedUnderAManagerThatFramesLateReachesItsFrames) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    velumo_test::TempDir         home;
    velumo_test::WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    const velumo_test::WindowManager manager(VELUMO_LATE_FRAME_MANAGER, session.display());
    ASSERT_GT(manager.pid(), 0);
    ASSERT_TRUE(velumo_test::wait_for_state(manager.pid(), "the late manager holding the screen",
                                            [&] { return velumo_test::window_manager_manages(session.display()); }));
    // the sketch ends itself in its second frame
    ASSERT_TRUE(session.launch({VELUMO_STUCK_SKETCH, "exit", "sleep"},
                               {"VELUMO_LIFECYCLE_GRAPHICS=opengl", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}));
    const std::optional<velumo_test::Ending> ending = session.wait_end(PROBE_GIVE_UP_AFTER);
    ASSERT_TRUE(ending.has_value()) << "still running\n" << session.log();
    const std::string all = session.log();
    EXPECT_TRUE(ending->exited && ending->status == 0) << all;
    EXPECT_NE(all.find("ready"), std::string::npos) << "no frame reached\n" << all;
    EXPECT_NE(all.find("an X request failed and was dropped: BadMatch (invalid parameter attributes) on X_SetInputFocus"),
              std::string::npos)
        << all;
}

} // namespace
