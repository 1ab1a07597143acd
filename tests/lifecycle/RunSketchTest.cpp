#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "SketchProbe.h"
#include "support/LogCapture.h"
#include "support/MalloptRecorder.h"
#include "support/ShutdownOnlyListener.h"
#include "support/StopSignalScope.h"
#include "support/TestPaths.h"
#include "velumo/core/AllocatorThresholds.h"
#include "velumo/runtime/Lifecycle.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SubsystemLibraries.h"

namespace {

char  program_name[] = "lifecycle_probe";
char* no_arguments[] = {program_name, nullptr};

} // namespace

TEST(RunSketch, ExitCodeTellsANormalEndFromAFailure) {
    struct Case {
        const char*           what;
        std::function<void()> draw;
        int                   exit_code;
    };
    const Case cases[] = {
        {"exit()", [] { velumo::exit(); }, 0},
        {"exit_with_failure()", [] { velumo::exit_with_failure(); }, 1},
        {"exception", [] { throw std::runtime_error("sketch broke"); }, 1},
    };
    for (const Case& c : cases) {
        probe::reset();
        velumo_test::LogCapture log;
        probe::hooks.draw = c.draw;
        EXPECT_EQ(velumo::run_sketch(1, no_arguments), c.exit_code) << c.what;
        EXPECT_TRUE(probe::journal_has("shutdown")) << c.what; // quit runs in both cases
        EXPECT_EQ(log.contains("'AppIterate' :: uncaught exception: sketch broke"),
                  std::string(c.what) == "exception") << c.what;
    }
    probe::reset();
}

// A run that a stop signal ended tells the shell so: 128 + n, as a shell
// reports a process the signal ended, and after the sketch's shutdown.
TEST(RunSketch, AStoppedRunEndsWithTheSignalsStatus) {
    velumo_test::StopSignalScope handlers; // the process's own put back afterwards
    for (const int signal : velumo::stop_signals) {
        SCOPED_TRACE(signal);
        probe::reset();
        velumo::clear_stop_signal();
        probe::hooks.draw = [signal] {
            if (velumo::frameCount == 1) velumo_test::raise_stop(signal); // fails the test when not handled
            if (velumo::frameCount == 1 && !velumo_test::stop_signal_is_handled(signal)) velumo::exit();
            if (velumo::frameCount > 10) velumo::exit(); // the stop did not end the run
        };
        EXPECT_EQ(velumo::run_sketch(1, no_arguments), 128 + signal);
        EXPECT_TRUE(probe::journal_has("shutdown"));
        EXPECT_FALSE(probe::journal_has("draw 2")) << "a frame was drawn after the stop";
        velumo::clear_stop_signal();
    }
    probe::reset();
}

// A stop that arrives once the shutdowns that keep work have returned (here
// while the secondary windows' listener, which goes down after them, shuts
// down) cut nothing they kept: the run keeps the status of the road that
// ended it. One that arrives while a module's shutdown keeps its work may
// have cut its waits and writes short, as in the sketch's own: the status
// is the stop's.
//
// A stop in the window's teardown after an orderly end may have the watch
// over the way out end the process at once, with the road's status, as it
// ends a sketch's: each case runs in a child process of its own (a death
// test, the test program started anew), whose end is not this program's.
// The child ends with the run's status once the late stop came, whichever
// of the two ends it.
TEST(RunSketch, AStopAfterTheShutdownsThatKeepWorkKeepsTheRoadsStatus) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child starts anew: no thread of this program's in it
    velumo_test::StopSignalScope handlers;
    struct LateStop final : velumo_test::ShutdownOnlyListener {
        explicit LateStop(bool window) : window_(window) {}
        void shutdown() override { velumo_test::raise_stop(SIGINT); }
        bool tears_down_windows() const override { return window_; }
        bool window_;
    };
    struct Case {
        const char*           what;
        std::function<void()> draw;
        bool                  window; // the late stop comes in a window's teardown, else in a module's shutdown
        int                   exit_code;
    };
    const Case cases[] = {
        {"exit()", [] { velumo::exit(); }, true, 0},
        {"exit_with_failure()", [] { velumo::exit_with_failure(); }, true, 1},
        {"SIGTERM", [] { velumo_test::raise_stop(SIGTERM); }, true, 128 + SIGTERM},
        {"exit(), a module", [] { velumo::exit(); }, false, 128 + SIGINT},
    };
    // a status no road gives: the run returned without the late stop
    constexpr int no_late_stop = 99;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = [&c] {
            probe::reset();
            velumo::clear_stop_signal();
            LateStop late(c.window);
            probe::hooks.setup = [&late] { velumo::register_library_listener(&late); };
            probe::hooks.draw  = c.draw;
            const int status   = velumo::run_sketch(1, no_arguments);
            if (velumo::stop_signal() != SIGINT) {
                std::fprintf(stderr, "the late stop did not come: run status %d\n", status);
                std::_Exit(no_late_stop);
            }
            std::_Exit(status);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(c.exit_code), "");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// Under a file-size limit (`ulimit -f`) a write past it fails with EFBIG, as
// on a full disk, from the sketch's first callback on: the kernel's signal
// for it would end the process and lose whatever was not saved.
TEST(RunSketch, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
    struct sigaction previous{};
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGXFSZ, &default_action, &previous);
    velumo_test::TempDir dir;
    probe::reset();
    bool ignored = false;
    bool filled  = false;
    int  failure = 0;
    probe::hooks.arguments = [&](const std::vector<std::string>&) {
        struct sigaction now{};
        sigaction(SIGXFSZ, nullptr, &now);
        ignored = now.sa_handler == SIG_IGN;
        if (!ignored) return; // the write below would end this test program
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small   = saved;
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        const int         fd = ::open((dir / "big").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const std::string bytes(4096, 'x');
        filled  = ::write(fd, bytes.data(), 1024) == 1024; // up to the limit
        failure = ::write(fd, bytes.data(), bytes.size()) < 0 ? errno : 0;
        ::close(fd);
        setrlimit(RLIMIT_FSIZE, &saved);
    };
    probe::hooks.draw = [] { velumo::exit(); };
    EXPECT_EQ(velumo::run_sketch(1, no_arguments), 0);
    EXPECT_TRUE(ignored) << "the file-size signal still ends the process";
    if (ignored) {
        EXPECT_TRUE(filled);
        EXPECT_EQ(failure, EFBIG);
    }
    probe::reset();
    sigaction(SIGXFSZ, &previous, nullptr);
}

// The allocator's thresholds are fixed before the sketch's first callback, so
// before any GL context exists; a threshold the user set in the environment
// is left to the user. What start-up asks mallopt for is recorded here (the
// sanitizers' allocator ignores it); what glibc then does with the values:
// AllocatorThresholdsTest.
TEST(RunSketch, StartUpFixesTheAllocatorThresholdsTheUserLeftAlone) {
    const char* const            names[] = {"GLIBC_TUNABLES", "MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_"};
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* value = std::getenv(names[i])) saved[i] = value;
        unsetenv(names[i]);
    }
    const std::optional<int> fixed_mmap = static_cast<int>(velumo::FIXED_MMAP_THRESHOLD);
    const std::optional<int> fixed_trim = static_cast<int>(velumo::FIXED_TRIM_THRESHOLD);
    struct Case {
        const char*        tunables;
        std::optional<int> mmap_asked;
        std::optional<int> trim_asked;
        bool               warned;
    };
    const Case cases[] = {
        {"glibc.malloc.mmap_threshold=131072", std::nullopt, fixed_trim, false},
        {nullptr, fixed_mmap, fixed_trim, false},
        {"glibc.malloc.trim_threshold=131072", fixed_mmap, std::nullopt, false},
        {"glibc.malloc.trim_threshold=garbage", fixed_mmap, fixed_trim, true},
    };
    for (const Case& c : cases) {
        if (c.tunables) setenv("GLIBC_TUNABLES", c.tunables, 1);
        else unsetenv("GLIBC_TUNABLES");
        probe::reset();
        velumo_test::clear_requested_allocator_thresholds();
        velumo_test::RequestedThresholds at_first_callback;
        probe::hooks.arguments = [&](const std::vector<std::string>&) {
            at_first_callback = velumo_test::requested_allocator_thresholds();
        };
        probe::hooks.draw = [] { velumo::exit(); };
        velumo_test::LogCapture log;
        EXPECT_EQ(velumo::run_sketch(1, no_arguments), 0);
#if defined(__GLIBC__)
        const char* what = c.tunables ? c.tunables : "no setting";
        EXPECT_EQ(at_first_callback.mmap, c.mmap_asked) << what;
        EXPECT_EQ(at_first_callback.trim, c.trim_asked) << what;
        EXPECT_EQ(log.contains("glibc.malloc.trim_threshold=\"garbage\" is not a number"), c.warned) << what;
#endif
    }
    probe::reset();
    velumo_test::clear_requested_allocator_thresholds();
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
        else unsetenv(names[i]);
    }
}
