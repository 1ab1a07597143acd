// A program that links the framework but never asks whether a stop came (a
// benchmark, a tool with a window of its own) is ended by each stop signal,
// also after it started SDL itself: nothing in it takes the signal and sits
// on it. So is a sketch stuck in its own code, where its frame loop cannot
// look (settings(), setup(), draw(), an input callback), and one whose
// orderly end is stuck when a second stop comes; a sketch that is not stuck
// ends in order, as the frame loop ends it.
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

// ---- sketches ------------------------------------------------------------------

struct SketchCase {
    const char* stuck_in; // where the sketch sticks, or "nowhere"
    const char* how;      // "sleep" or "spin"
    int         stops;    // stops sent, each once the sketch says "ready" again
    int         signal;
};

void PrintTo(const SketchCase& c, std::ostream* out) { *out << c.stuck_in << " " << strsignal(c.signal); }

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class StoppedSketch : public ::testing::TestWithParam<SketchCase> {};

TEST_P(StoppedSketch, EndsInOrderOrByTheSignalWhenStuck) {
    const SketchCase        c = GetParam();
    velumo_test::TempDir    folder;
    velumo_test::ChildSetup setup;
    setup.stdout_file = folder.path() / "out.txt";
    setup.stderr_file = folder.path() / "err.txt";
    const pid_t child = velumo_test::spawn_child({VELUMO_STUCK_SKETCH, c.stuck_in, c.how},
                                                 velumo_test::headless_environment(folder.path()), setup);
    ASSERT_GT(child, 0);

    const auto until = std::chrono::steady_clock::now() + GIVE_UP_AFTER;
    for (int stop = 1; stop <= c.stops; ++stop) {
        while (count_of(velumo_test::read_file(setup.stdout_file), "ready") < static_cast<size_t>(stop)) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child)
                FAIL() << "ended before it was ready: " << velumo_test::read_file(setup.stderr_file);
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                FAIL() << "never ready for stop " << stop;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(child, c.signal);
    }
    const int status = status_by_deadline(child);

    const std::string out        = velumo_test::read_file(setup.stdout_file);
    const std::string err        = velumo_test::read_file(setup.stderr_file);
    const std::string name       = c.signal == SIGTERM ? "SIGTERM" : "SIGINT";
    const std::string cut_short  = "stopped ( " + name + " ): nothing took the stop";
    const bool        stuck      = std::string(c.stuck_in) != "nowhere";
    ASSERT_NE(status, -1) << "still running " << GIVE_UP_AFTER.count() << " s after " << strsignal(c.signal) << "\n"
                          << out << err;
    if (stuck) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "exit status " << WEXITSTATUS(status) << ": " << err;
        EXPECT_EQ(count_of(err, cut_short), 1u) << err;
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal) << "status " << status << ": " << err;
        EXPECT_EQ(count_of(err, cut_short), 0u) << err;
    }
    // the sketch's own shutdown ran only where the frame loop ended the run
    const bool ended_in_order = !stuck || std::string(c.stuck_in) == "shutdown";
    EXPECT_EQ(count_of(out, "shutdown ( " + name + " )"), ended_in_order ? 1u : 0u) << out;
}

std::string sketch_case_name(const ::testing::TestParamInfo<SketchCase>& info) {
    return std::string(info.param.stuck_in) + "_" + info.param.how + "_" +
           (info.param.signal == SIGTERM ? "SIGTERM" : "SIGINT");
}

// each stuck place with one way of sticking; the second stop reaches a
// shutdown that the first one started
constexpr SketchCase sketches[] = {
    {"settings", "sleep", 1, SIGTERM}, {"settings", "sleep", 1, SIGINT}, {"setup", "spin", 1, SIGTERM},
    {"setup", "spin", 1, SIGINT},      {"draw", "sleep", 1, SIGTERM},    {"draw", "spin", 1, SIGINT},
    {"mousePressed", "spin", 1, SIGTERM}, {"mousePressed", "sleep", 1, SIGINT},
    {"shutdown", "sleep", 2, SIGTERM}, {"shutdown", "sleep", 2, SIGINT},
    {"nowhere", "sleep", 1, SIGTERM},  {"nowhere", "sleep", 1, SIGINT},
};

INSTANTIATE_TEST_SUITE_P(StopSignals, StoppedSketch, ::testing::ValuesIn(sketches), sketch_case_name);

} // namespace
