// A stop ends a sketch stuck in draw() within the watch's bound by the
// clock, whatever shares its processor: nothing, busy threads of its own
// (some thread of the program then always waits for the processor), or busy
// loops of other programs; and a frame that is slow only because the
// processor is shared (its work on the main thread, sleeps of its own,
// work on a worker it joins, in a child process it waits for) ends in
// order, its shutdown() whole. A sketch stuck in a loop or a sleep of its
// own is ended once its main thread has spent half a second of its own
// after the stop (its waits for a processor are not its own): on a quiet
// machine long before the bound. That time the test reads from the
// kernel's account of the thread (ChildMainThread.h), which a shared
// machine does not stretch as it stretches the clock; the clock it holds to
// the bound alone. A second stop ends a stuck sketch at once.
// Each sketch runs on one processor with its crowd (CrowdedProcessor.h),
// which gives its main thread a known share, as a machine busy on every
// core does; what such a machine does besides, spread the sketch's threads
// over every processor, the table does not make.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ChildMainThread.h"
#include "CrowdedProcessor.h"
#include "UntakenStopDeadlines.h"
#include "support/ChildSpawn.h"
#include "support/TestPaths.h"
#include "velumo/core/StopWatchdog.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Crowd { quiet, own_threads, busy_loops };

struct BusyCase {
    const char* stuck_in; // "draw": stuck there; "slow-frame": slow in the frame that sees the stop
    const char* how;      // stuck: "spin", "sleep", "child" (waits for one that never ends);
                          // slow: "spin" (on the main thread), "sleep", "worker", "child"
    Crowd       crowd;
    int         signal;
    int         stops = 1; // a second comes a little after the first
};

// beside the sketch on its processor, of its own or of other programs: the
// main thread gets a fifth of the processor or less, and half a second of
// its own takes two and a half by the clock
constexpr int  crowd_size        = 4;
constexpr auto second_stop_after = 500ms;
// far beyond any deadline: only a program that sits on the stop reaches it
constexpr auto give_up_after = 60s;

const char* crowd_name(Crowd crowd) {
    return crowd == Crowd::quiet ? "quiet" : crowd == Crowd::own_threads ? "crowded_by_its_own_threads" : "crowded_by_busy_loops";
}

const char* signal_name(int signal) { return signal == SIGTERM ? "SIGTERM" : "SIGINT"; }

bool is_stuck(const BusyCase& c) { return std::string(c.stuck_in) == "draw"; }

// its main thread waits for nothing else: all the time it does not wait
// for a processor is its own
bool stuck_on_its_own(const BusyCase& c) { return is_stuck(c) && std::string(c.how) != "child"; }

void PrintTo(const BusyCase& c, std::ostream* out) {
    *out << c.stuck_in << " " << c.how << " " << crowd_name(c.crowd) << " " << c.stops << " x " << signal_name(c.signal);
}

size_t occurrences_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class StopOnABusyMachine : public ::testing::TestWithParam<BusyCase> {};

TEST_P(StopOnABusyMachine, AStuckSketchEndsWithinTheBoundAndASlowFrameInOrder) {
    const BusyCase                c = GetParam();
    velumo_test::TempDir          folder;
    velumo_test::ChildSetup       setup;
    velumo_test::CrowdedProcessor processor;
    setup.stdout_file = folder.path() / "out.txt";
    setup.stderr_file = folder.path() / "err.txt";
    std::vector<std::string> args{VELUMO_STUCK_SKETCH, c.stuck_in, c.how};
    if (c.crowd == Crowd::own_threads) args.push_back(std::to_string(crowd_size));
    const pid_t child = processor.start_there(
        [&] { return velumo_test::spawn_child(args, velumo_test::headless_environment(folder.path()), setup); });
    ASSERT_GT(child, 0);

    const auto give_up = Clock::now() + give_up_after;
    while (velumo_test::read_file(setup.stdout_file).find("ready") == std::string::npos) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            FAIL() << "ended before it was ready: " << velumo_test::read_file(setup.stderr_file);
        if (Clock::now() >= give_up) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "never ready";
        }
        std::this_thread::sleep_for(20ms);
    }
    if (c.crowd == Crowd::busy_loops) processor.crowd(crowd_size);
    const std::optional<velumo_test::MainThreadAccount> at_stop = velumo_test::read_main_thread(child);
    ::kill(child, c.signal);
    auto last_stop = Clock::now();
    if (c.stops == 2) {
        std::this_thread::sleep_for(second_stop_after);
        ::kill(child, c.signal);
        last_stop = Clock::now();
    }
    const std::string cut_short   = std::string("stopped ( ") + signal_name(c.signal) + " ): nothing took the stop";
    const auto        watch_acted = [&] {
        return velumo_test::read_file(setup.stderr_file).find(cut_short) != std::string::npos;
    };
    const velumo_test::ChildEnding ending = velumo_test::ending_by(child, give_up, watch_acted);
    const int                      status = ending.status;

    const std::string out = velumo_test::read_file(setup.stdout_file);
    const std::string err = velumo_test::read_file(setup.stderr_file);
    ASSERT_NE(status, -1) << "still running " << give_up_after.count() << " s after it was ready\n" << out << err;
    const double clock_ms = velumo_test::clock_ms_since(last_stop, ending);
    std::printf("[ figure   ] %s %s, %s, %d x %s: ended %.0f ms of the clock after the %s stop", c.stuck_in, c.how,
                crowd_name(c.crowd), c.stops, signal_name(c.signal), clock_ms, c.stops == 1 ? "only" : "second");
    const bool own_time_counts = stuck_on_its_own(c) && c.stops == 1;
    if (ending.at_mark) {
        std::printf("; the watch acted %.0f ms after it",
                    std::chrono::duration<double, std::milli>(ending.at_mark->at - last_stop).count());
        if (own_time_counts && at_stop)
            std::printf(", %.0f ms of the main thread's own", velumo_test::own_ms_between(*at_stop, *ending.at_mark));
    }
    std::printf("\n");
    if (is_stuck(c)) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "exit status " << WEXITSTATUS(status) << ": " << err;
        EXPECT_EQ(occurrences_of(err, cut_short), 1u) << err;
        EXPECT_EQ(occurrences_of(out, "shutdown ( "), 0u) << out;
        velumo_test::expect_ended_by_the_deadline(
            clock_ms, c.stops == 1 ? velumo::untaken_stop_bound_ms : velumo::later_stop_grace_ms, err);
        if (own_time_counts) velumo_test::expect_acted_within_the_grace(at_stop, ending, err);
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal)
            << (WIFSIGNALED(status) ? "ended by signal " : "status ")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)) << ": " << err;
        EXPECT_EQ(occurrences_of(err, cut_short), 0u) << err;
        EXPECT_EQ(occurrences_of(out, std::string("shutdown ( ") + signal_name(c.signal) + " )"), 1u)
            << "its shutdown was cut short: " << out;
    }
}

std::string busy_case_name(const ::testing::TestParamInfo<BusyCase>& info) {
    const BusyCase& c    = info.param;
    std::string     name = std::string(is_stuck(c) ? "stuck_" : "slow_") + c.how + "_" + crowd_name(c.crowd) + "_" +
                       signal_name(c.signal) + (c.stops == 2 ? "_twice" : "");
    return name;
}

constexpr Crowd quiet = Crowd::quiet, own_threads = Crowd::own_threads, busy_loops = Crowd::busy_loops;

// {stuck spinning, sleeping, waiting for a child that never ends; slow on
// the main thread, on a worker it joins, in a child it waits for} x {quiet,
// crowded by its own threads, crowded by busy loops}; slow in sleeps of its
// own among busy loops, whose waits for a processor are not its own; a
// second stop while the first waits out the bound (a wait for a child) or
// the main thread's half second (a fifth of a processor)
constexpr BusyCase busy_cases[] = {
    {"draw", "spin", quiet, SIGTERM},           {"draw", "spin", own_threads, SIGTERM},
    {"draw", "spin", busy_loops, SIGINT},       {"draw", "sleep", quiet, SIGINT},
    {"draw", "sleep", own_threads, SIGTERM},    {"draw", "sleep", busy_loops, SIGTERM},
    {"draw", "child", quiet, SIGTERM},          {"draw", "child", own_threads, SIGINT},
    {"draw", "child", busy_loops, SIGTERM},     {"slow-frame", "spin", quiet, SIGTERM},
    {"slow-frame", "spin", own_threads, SIGTERM}, {"slow-frame", "spin", busy_loops, SIGINT},
    {"slow-frame", "worker", quiet, SIGINT},    {"slow-frame", "worker", own_threads, SIGTERM},
    {"slow-frame", "worker", busy_loops, SIGTERM}, {"slow-frame", "child", quiet, SIGTERM},
    {"slow-frame", "child", own_threads, SIGINT}, {"slow-frame", "child", busy_loops, SIGTERM},
    {"slow-frame", "sleep", busy_loops, SIGINT},
    {"draw", "child", quiet, SIGTERM, 2},       {"draw", "spin", own_threads, SIGINT, 2},
};

INSTANTIATE_TEST_SUITE_P(StopSignals, StopOnABusyMachine, ::testing::ValuesIn(busy_cases), busy_case_name);

} // namespace
