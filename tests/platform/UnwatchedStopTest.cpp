// A program that links the framework but never asks whether a stop came (a
// benchmark, a tool with a window of its own) is ended by each stop signal,
// also after it started SDL itself: nothing in it takes the signal and sits
// on it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/TestPaths.h"

namespace {

// Far beyond the moment a stop takes: only a program that sits on the signal reaches it.
constexpr auto GIVE_UP_AFTER = std::chrono::seconds(30);

// The child's wait status once it ended, or -1 when it was still running at the deadline (then killed).
int status_by_deadline(pid_t child) {
    const auto until = std::chrono::steady_clock::now() + GIVE_UP_AFTER;
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return status;
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return -1;
}

struct Case {
    const char* start; // what the probe starts: "none", "events", "video"
    int         signal;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.start << " " << strsignal(c.signal); }

class UnwatchedStop : public ::testing::TestWithParam<Case> {};

TEST_P(UnwatchedStop, EndsTheProgramByTheSignal) {
    const Case                 c = GetParam();
    velumo_test::TempDir     folder;
    velumo_test::ChildSetup    setup;
    setup.stdout_file = folder.path() / "out.txt";
    setup.stderr_file = folder.path() / "err.txt";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    const pid_t child = velumo_test::spawn_child({VELUMO_STOP_PROBE, c.start}, environment, setup);
    ASSERT_GT(child, 0);

    const auto until = std::chrono::steady_clock::now() + GIVE_UP_AFTER;
    while (velumo_test::read_file(setup.stdout_file).find("ready") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) FAIL() << "ended before it was ready: " << velumo_test::read_file(setup.stderr_file);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, c.signal);
    const int status = status_by_deadline(child);

    ASSERT_NE(status, -1) << "still running " << GIVE_UP_AFTER.count() << " s after " << strsignal(c.signal);
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status) << ": " << velumo_test::read_file(setup.stderr_file);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), c.signal);
    }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    const int s = info.param.signal;
    return std::string(info.param.start) + "_" +
           (s == SIGTERM ? "SIGTERM" : s == SIGINT ? "SIGINT" : s == SIGHUP ? "SIGHUP" : "SIGQUIT");
}

INSTANTIATE_TEST_SUITE_P(StopSignals, UnwatchedStop,
                         ::testing::Values(Case{"none", SIGTERM}, Case{"none", SIGINT}, Case{"none", SIGHUP},
                                           Case{"events", SIGTERM}, Case{"events", SIGINT},
                                           Case{"events", SIGHUP}, Case{"video", SIGTERM},
                                           Case{"video", SIGINT}, Case{"video", SIGHUP}),
                         case_name);

} // namespace
