// A program that links the framework but never asks whether a stop came (a
// benchmark, a tool with a window of its own) is ended by each stop signal,
// also after it started SDL itself: nothing in it takes the signal and sits
// on it. So is a sketch stuck in its own code, where its frame loop cannot
// look (settings(), setup(), draw(), an input callback), and one whose
// orderly end is stuck when a second stop comes; a sketch that is not stuck
// ends in order, as the frame loop ends it, and so does one whose own end
// (exit()) was under way when the stop came, or that was stopped (SIGSTOP)
// and continued before its look (a busy machine: StopOnABusyMachineTest.cpp).
// A stop that no signal brings (the display
// ended, the window destroyed by another program) ends a sketch stuck in
// draw() the same way, by SIGHUP. A child the sketch makes by fork, which
// has neither frame loop nor watch, is ended by each stop signal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ChildMainThread.h"
#include "UntakenStopDeadlines.h"
#include "support/ChildSpawn.h"
#include "support/TestPaths.h"
#include "support/TextCount.h"
#include "support/WindowedSession.h"
#include "velumo/core/StopWatchdog.h"

namespace {

// Far beyond the moment a stop takes: only a program that sits on the signal reaches it.
constexpr auto GIVE_UP_AFTER = std::chrono::seconds(30);

using velumo_test::count_of;

// The child's wait status once it ended, or -1 when it was still running at the deadline (then killed).
int status_by_deadline(pid_t child) {
    return velumo_test::ending_by(child, std::chrono::steady_clock::now() + GIVE_UP_AFTER).status;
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

enum class Ends { in_order, by_the_signal };

struct SketchCase {
    const char* stuck_in; // where the sketch sticks, or "nowhere" (see stuck_sketch.cpp)
    const char* how;      // "sleep" or "spin"
    int         stops;    // stops sent, each once the sketch says "ready" again
    int         signal;
    Ends        ends;
    bool        shutdown_finishes;  // the sketch's shutdown runs to its end
    bool        paused = false;     // stopped (SIGSTOP) once it saw the stop, continued after twice the grace
};

void PrintTo(const SketchCase& c, std::ostream* out) { *out << c.stuck_in << " " << strsignal(c.signal); }

class StoppedSketch : public ::testing::TestWithParam<SketchCase> {};

// A sketch stuck after a single stop is ended once its main thread has
// spent half a second of its own, and by the watch's bound of the clock in
// any case: when the watch sends the signal, which its line on standard
// error comes just before.
void expect_ended_in_time(const SketchCase& c, const std::optional<velumo_test::MainThreadAccount>& at_stop,
                          const velumo_test::ChildEnding& ending, std::chrono::steady_clock::time_point stop,
                          const std::string& err) {
    const double clock_ms = velumo_test::clock_ms_since(stop, ending);
    velumo_test::expect_ended_by_the_deadline(clock_ms, velumo::untaken_stop_bound_ms, err);
    const std::optional<double> own_ms = velumo_test::expect_acted_within_the_grace(at_stop, ending, err);
    if (own_ms)
        std::printf("[ figure   ] %s %s, %s: the watch acted %.0f ms of the main thread's own after the stop; ended "
                    "%.0f ms of the clock after it\n",
                    c.stuck_in, c.how, strsignal(c.signal), *own_ms, clock_ms);
}

TEST_P(StoppedSketch, EndsInOrderOrByTheSignalWhenStuck) {
    const SketchCase        c = GetParam();
    velumo_test::TempDir    folder;
    velumo_test::ChildSetup setup;
    setup.stdout_file = folder.path() / "out.txt";
    setup.stderr_file = folder.path() / "err.txt";
    const pid_t             child = velumo_test::spawn_child({VELUMO_STUCK_SKETCH, c.stuck_in, c.how},
                                                             velumo_test::headless_environment(folder.path()), setup);
    ASSERT_GT(child, 0);

    const auto until = std::chrono::steady_clock::now() + GIVE_UP_AFTER;
    std::optional<velumo_test::MainThreadAccount> at_stop;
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
        at_stop = velumo_test::read_main_thread(child);
        ::kill(child, c.signal);
    }
    const auto last_stop     = std::chrono::steady_clock::now();
    int        paused_status = 0;
    if (c.paused) {
        while (velumo_test::read_file(setup.stdout_file).find("stop seen") == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) FAIL() << "ended before it saw the stop: " << velumo_test::read_file(setup.stderr_file);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(child, SIGSTOP);
        ASSERT_EQ(::waitpid(child, &paused_status, WUNTRACED), child);
        if (WIFSTOPPED(paused_status)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * velumo::untaken_stop_grace_ms));
            ::kill(child, SIGCONT);
        }
    }
    // (a child that ended before SIGSTOP reached it has ended already)
    const bool                     ended_paused = c.paused && !WIFSTOPPED(paused_status);
    const std::string              name         = c.signal == SIGTERM ? "SIGTERM" : "SIGINT";
    const std::string              cut_short    = "stopped ( " + name + " ): nothing took the stop";
    const auto                     watch_acted  = [&] {
        return velumo_test::read_file(setup.stderr_file).find(cut_short) != std::string::npos;
    };
    const velumo_test::ChildEnding ending       = ended_paused ? velumo_test::ChildEnding{paused_status, {}, {}}
                                                               : velumo_test::ending_by(child, until, watch_acted);
    const int                      status       = ending.status;

    const std::string out        = velumo_test::read_file(setup.stdout_file);
    const std::string err        = velumo_test::read_file(setup.stderr_file);
    ASSERT_NE(status, -1) << "still running " << GIVE_UP_AFTER.count() << " s after " << strsignal(c.signal) << "\n"
                          << out << err;
    if (c.ends == Ends::by_the_signal) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "exit status " << WEXITSTATUS(status) << ": " << err;
        EXPECT_EQ(count_of(err, cut_short), 1u) << err;
        if (c.stops == 1) expect_ended_in_time(c, at_stop, ending, last_stop, err);
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal)
            << (WIFSIGNALED(status) ? "ended by signal " : "status ") << (WIFSIGNALED(status) ? WTERMSIG(status) : status)
            << ": " << err;
        EXPECT_EQ(count_of(err, cut_short), 0u) << err;
    }
    // the sketch's own shutdown ran, and was not cut short, only where the run ended in order
    EXPECT_EQ(count_of(out, "shutdown ( " + name + " )"), c.shutdown_finishes ? 1u : 0u) << out;
    // and began only where a look took a stop: one the watch ended began no orderly end
    const bool no_look_took_it = c.ends == Ends::by_the_signal && c.stops == 1;
    EXPECT_EQ(count_of(out, "shutdown begins"), no_look_took_it ? 0u : 1u) << out << err;
}

std::string sketch_case_name(const ::testing::TestParamInfo<SketchCase>& info) {
    std::string name = std::string(info.param.stuck_in) + "_" + info.param.how + "_" +
                       (info.param.signal == SIGTERM ? "SIGTERM" : "SIGINT") + (info.param.paused ? "_paused" : "");
    for (char& letter : name)
        if (letter == '-') letter = '_';
    return name;
}

constexpr Ends in_order      = Ends::in_order;
constexpr Ends by_the_signal = Ends::by_the_signal;

// each stuck place with one way of sticking; the second stop reaches a
// shutdown that the first one started, or that exit() started and the
// first stop found under way, and so it does a module's shutdown (a
// subsystem's the sketch registered, a library listener's), which a single
// stop lets run as it lets the sketch's; a way out stuck after the
// shutdowns kept the work (the window's teardown waiting on the server)
// ends with the stop's status by the clock, as no later stop may come; a
// slow frame whose process is stopped and continued before it looks; a
// look that comes as the watch ends the run, which it waits for
constexpr SketchCase sketches[] = {
    {"settings", "sleep", 1, SIGTERM, by_the_signal, false},
    {"settings", "sleep", 1, SIGINT, by_the_signal, false},
    {"setup", "spin", 1, SIGTERM, by_the_signal, false},
    {"setup", "spin", 1, SIGINT, by_the_signal, false},
    {"draw", "sleep", 1, SIGTERM, by_the_signal, false},
    {"draw", "spin", 1, SIGINT, by_the_signal, false},
    {"mousePressed", "spin", 1, SIGTERM, by_the_signal, false},
    {"mousePressed", "sleep", 1, SIGINT, by_the_signal, false},
    {"shutdown", "sleep", 2, SIGTERM, by_the_signal, true},
    {"shutdown", "sleep", 2, SIGINT, by_the_signal, true},
    {"module", "sleep", 2, SIGTERM, by_the_signal, true},
    {"library", "spin", 2, SIGINT, by_the_signal, true},
    {"teardown", "sleep", 1, SIGTERM, in_order, true},
    {"nowhere", "sleep", 1, SIGTERM, in_order, true},
    {"nowhere", "sleep", 1, SIGINT, in_order, true},
    {"exit", "sleep", 1, SIGTERM, in_order, true},
    {"exit", "sleep", 1, SIGINT, in_order, true},
    {"exit-shutdown", "sleep", 2, SIGTERM, by_the_signal, true},
    {"exit-shutdown", "spin", 2, SIGINT, by_the_signal, true},
    {"slow-frame", "sleep", 1, SIGTERM, in_order, true, true},
    {"slow-frame", "sleep", 1, SIGINT, in_order, true, true},
    {"late-look", "sleep", 1, SIGTERM, by_the_signal, false},
};

INSTANTIATE_TEST_SUITE_P(StopSignals, StoppedSketch, ::testing::ValuesIn(sketches), sketch_case_name);

// ---- a stop that no signal brings --------------------------------------------

struct WindowEndCase {
    const char* stuck_in; // where the sketch sticks, or "nowhere" (see stuck_sketch.cpp)
    const char* how;      // "sleep" or "spin"
    const char* ends;     // "display": its X server killed; "window": another client destroys the window;
                          // "logout": SIGHUP, and the X server killed right after
    Ends        ends_by;
};

void PrintTo(const WindowEndCase& c, std::ostream* out) { *out << c.stuck_in << " " << c.how << ", " << c.ends << " ends"; }

class StopWithoutSignal : public ::testing::TestWithParam<WindowEndCase> {};

// The display's end (and a destroy) is a stop that stands for SIGHUP: a
// sketch stuck where no look comes is ended by SIGHUP with one line that
// names the cause, one that looks ends in order with its shutdown whole,
// and so does one whose orderly end a logout finds under way: its SIGHUP
// and the display's end are one stop, which that end takes.
TEST_P(StopWithoutSignal, EndsAStuckSketchBySighupAndAnotherInOrder) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    const WindowEndCase          c = GetParam();
    velumo_test::TempDir         home;
    velumo_test::WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    ASSERT_TRUE(session.launch({VELUMO_STUCK_SKETCH, c.stuck_in, c.how}, {"SDL_VIDEODRIVER=x11", "VELUMO_LIFECYCLE_GRAPHICS=opengl"}));
    ASSERT_TRUE(session.wait_for_log("ready")) << session.log();

    const bool  window = std::string(c.ends) == "window";
    const char* cause  = window ? "a window was destroyed by another program" : "the display was lost";
    if (std::string(c.ends) == "logout") session.signal(SIGHUP);
    if (!window) {
        session.end_display();
    } else {
        const auto windows = session.xdotool({"search", "--pid", std::to_string(session.program())});
        ASSERT_TRUE(windows.has_value() && !windows->empty()) << "no window of the sketch: " << session.log();
        ASSERT_TRUE(session.xdotool({"windowclose", windows->substr(0, windows->find('\n'))}).has_value());
    }
    const auto ending = session.wait_end(GIVE_UP_AFTER);
    ASSERT_TRUE(ending.has_value()) << "still running " << GIVE_UP_AFTER.count() << " s after " << c.ends
                                    << " ended\n" << session.log();

    const std::string log       = session.log();
    const std::string cut_short = std::string("stopped ( ") + cause + " ): nothing took the stop";
    if (c.ends_by == Ends::by_the_signal) {
        EXPECT_TRUE(!ending->exited && ending->status == SIGHUP)
            << (ending->exited ? "exit status " : "signal ") << ending->status << ": " << log;
        EXPECT_EQ(count_of(log, cut_short), 1u) << log;
        EXPECT_EQ(count_of(log, "shutdown ( "), 0u) << log;
    } else {
        EXPECT_TRUE(ending->exited && ending->status == 128 + SIGHUP)
            << (ending->exited ? "exit status " : "signal ") << ending->status << ": " << log;
        EXPECT_EQ(count_of(log, cut_short), 0u) << log;
        EXPECT_EQ(count_of(log, std::string("shutdown ( ") + cause + " )"), 1u) << "its shutdown was cut short: " << log;
    }
}

std::string window_end_case_name(const ::testing::TestParamInfo<WindowEndCase>& info) {
    return std::string(info.param.stuck_in) + "_" + info.param.how + "_" + info.param.ends +
           (std::string(info.param.ends) == "logout" ? "" : "_ends");
}

INSTANTIATE_TEST_SUITE_P(StopSignals, StopWithoutSignal,
                         ::testing::Values(WindowEndCase{"draw", "sleep", "display", by_the_signal},
                                           WindowEndCase{"draw", "spin", "display", by_the_signal},
                                           WindowEndCase{"draw", "sleep", "window", by_the_signal},
                                           WindowEndCase{"nowhere", "sleep", "display", in_order},
                                           WindowEndCase{"nowhere", "sleep", "window", in_order},
                                           WindowEndCase{"exit", "sleep", "logout", in_order}),
                         window_end_case_name);

// ---- a sketch's child made by fork -----------------------------------------------

struct ForkCase {
    int  signal;          // sent to the child
    bool hangup_ignored;  // the sketch started under `nohup`
};

void PrintTo(const ForkCase& c, std::ostream* out) {
    *out << strsignal(c.signal) << (c.hangup_ignored ? " under nohup" : "");
}

// The child's dispositions as /proc shows them: "SigIgn" or "SigCgt".
unsigned long long signal_mask(pid_t process, const std::string& field) {
    const std::string status = velumo_test::read_file("/proc/" + std::to_string(process) + "/status");
    const size_t      at     = status.find(field + ":");
    return at == std::string::npos ? 0 : std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
}

bool in_mask(unsigned long long mask, int signal) { return (mask >> (signal - 1)) & 1u; }

class ForkedChild : public ::testing::TestWithParam<ForkCase> {};

TEST_P(ForkedChild, EndsOnEachStopSignalAndKeepsAnIgnoredOneIgnored) {
    const ForkCase          c = GetParam();
    velumo_test::TempDir    folder;
    velumo_test::ChildSetup setup;
    setup.stdout_file = folder.path() / "out.txt";
    setup.stderr_file = folder.path() / "err.txt";
    std::vector<std::string> args = {VELUMO_STUCK_SKETCH, "fork", "sleep"};
    if (c.hangup_ignored) {
        args.insert(args.begin(), "nohup");
        setup.search_path = true;
    }
    const pid_t sketch = velumo_test::spawn_child(args, velumo_test::headless_environment(folder.path()), setup);
    ASSERT_GT(sketch, 0);

    const auto  until     = std::chrono::steady_clock::now() + GIVE_UP_AFTER;
    pid_t       forked    = 0;
    std::string out;
    while (forked == 0) {
        out             = velumo_test::read_file(setup.stdout_file);
        const size_t at = out.find("child ");
        if (at != std::string::npos && out.find('\n', at) != std::string::npos && out.find("ready") != std::string::npos)
            forked = static_cast<pid_t>(std::stoi(out.substr(at + 6)));
        int status = 0;
        if (forked == 0 && ::waitpid(sketch, &status, WNOHANG) == sketch)
            FAIL() << "ended before its child was made: " << velumo_test::read_file(setup.stderr_file);
        if (forked == 0 && std::chrono::steady_clock::now() >= until) {
            ::kill(sketch, SIGKILL);
            ::waitpid(sketch, &status, 0);
            FAIL() << "no child made";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // no handler of the framework's is left in the child; one ignored at the start stays ignored
    const unsigned long long caught  = signal_mask(forked, "SigCgt");
    const unsigned long long ignored = signal_mask(forked, "SigIgn");
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) EXPECT_FALSE(in_mask(caught, signal)) << strsignal(signal);
    EXPECT_EQ(in_mask(ignored, SIGHUP), c.hangup_ignored);

    ::kill(forked, c.signal);
    const std::string ended = "child ended by signal " + std::to_string(c.signal) + "\n";
    while (velumo_test::read_file(setup.stdout_file).find(ended) == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    out = velumo_test::read_file(setup.stdout_file);
    EXPECT_NE(out.find(ended), std::string::npos) << "the child sat on " << strsignal(c.signal) << ":\n" << out;
    ::kill(forked, SIGKILL); // a child that sat on it goes with the test; the sketch reaps it

    ::kill(sketch, SIGTERM);
    const int status = status_by_deadline(sketch);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM)
        << "status " << status << ": " << velumo_test::read_file(setup.stderr_file);
}

std::string fork_case_name(const ::testing::TestParamInfo<ForkCase>& info) {
    const int s = info.param.signal;
    return std::string(s == SIGTERM ? "SIGTERM" : s == SIGINT ? "SIGINT" : s == SIGHUP ? "SIGHUP" : "SIGQUIT") +
           (info.param.hangup_ignored ? "_under_nohup" : "");
}

INSTANTIATE_TEST_SUITE_P(StopSignals, ForkedChild,
                         ::testing::Values(ForkCase{SIGTERM, false}, ForkCase{SIGINT, false},
                                           ForkCase{SIGHUP, false}, ForkCase{SIGQUIT, false},
                                           ForkCase{SIGTERM, true}),
                         fork_case_name);

} // namespace
