// The stop signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM) as a stop request: the
// handler records which one came, the exit status is the shells' 128 + n, a signal ignored at start
// stays ignored, a blocking call of the main thread is not restarted after
// one (it returns EINTR, so a wait can look at the flag) whichever thread
// the signal reached, and the work that waits on someone else (a stream
// nobody reads) or copies a file ends on it.
#include "velumo/core/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "support/StopSignalScope.h"
#include "support/TestPaths.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/WriteTarget.h"

namespace {

using namespace velumo;
using namespace std::chrono_literals;

// the handlers of the test process, put back afterwards
class StopHandlers : public ::testing::Test {
protected:
    velumo_test::StopSignalScope handlers;
};

TEST_F(StopHandlers, TheSignalIsRecordedAndGivesTheShellsStatus) {
    struct Case {
        int         signal;
        int         status;
        const char* name;
    };
    for (const Case c : {Case{SIGHUP, 129, "SIGHUP"}, Case{SIGINT, 130, "SIGINT"}, Case{SIGQUIT, 131, "SIGQUIT"},
                         Case{SIGTERM, 143, "SIGTERM"}}) {
        SCOPED_TRACE(c.name);
        clear_stop_signal();
        EXPECT_EQ(stop_signal(), 0);
        velumo_test::raise_stop(c.signal);
        EXPECT_EQ(stop_signal(), c.signal);
        EXPECT_EQ(stopped_exit_status(), c.status);
        EXPECT_STREQ(stop_signal_name(stop_signal()), c.name);
    }
    velumo_test::raise_stop(SIGINT); // a second signal replaces the first
    EXPECT_EQ(stop_signal(), SIGINT);
    clear_stop_signal();
    EXPECT_EQ(stop_signal(), 0);
}

// The display lost under a windowed run is its hangup: a stop that no
// signal brought, with SIGHUP's status and every wait it ends, named by
// what brought it, and taken even under `nohup`, which ignores SIGHUP.
TEST_F(StopHandlers, AStopWithoutASignalIsTakenAsItsSignalAndNamedByItsCause) {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, nullptr);
    install_stop_signal_handlers();
    clear_stop_signal();
    stop_without_signal(SIGHUP, "the display was lost");
    EXPECT_EQ(stop_signal(), SIGHUP);
    EXPECT_EQ(stopped_exit_status(), 129);
    EXPECT_STREQ(stop_signal_name(settle_stop_signal()), "the display was lost");
    {
        HeldStop held; // the first stop, as a signal's would be
        EXPECT_EQ(stop_signal_unless_held(), 0);
        EXPECT_EQ(stop_signal(), SIGHUP) << "long work still sees it";
    }
    EXPECT_EQ(stop_signal(), SIGHUP);
    velumo_test::raise_stop(SIGTERM); // a later stop is its own
    EXPECT_STREQ(stop_signal_name(settle_stop_signal()), "SIGTERM");
    EXPECT_EQ(stopped_exit_status(), 143);
    clear_stop_signal();
    EXPECT_STREQ(stop_signal_name(SIGHUP), "SIGHUP");
}

// `nohup` starts a program with SIGHUP ignored, and a shell starts its
// background jobs with SIGINT ignored: such a signal is not meant for it.
TEST_F(StopHandlers, ASignalIgnoredAtStartStaysIgnored) {
    for (const int signal : stop_signals) {
        SCOPED_TRACE(signal);
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigaction(signal, &ignore, nullptr);
        install_stop_signal_handlers();
        struct sigaction now{};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        // the others are taken all the same
        for (const int other : stop_signals) {
            if (other == signal) continue;
            EXPECT_TRUE(velumo_test::stop_signal_is_handled(other)) << other;
        }
        struct sigaction fallback{};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        install_stop_signal_handlers();
    }
}

TEST_F(StopHandlers, ABlockingCallReturnsOnAStop) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pthread_t   reader = pthread_self();
    std::atomic<bool> done{false};
    // sent again until the read has returned: one that lands before the read begins is not lost
    std::thread sender([reader, &done] {
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done.load()) pthread_kill(reader, SIGTERM);
        }
    });
    char          byte = 0;
    const ssize_t got  = ::read(ends[0], &byte, 1); // nothing ever comes: only a stop ends it
    const int     why  = errno;
    done.store(true);
    sender.join();
    EXPECT_EQ(got, -1);
    EXPECT_EQ(why, EINTR);
    EXPECT_EQ(stop_signal(), SIGTERM);
    ::close(ends[0]);
    ::close(ends[1]);
}

// The kernel hands a signal sent to the process to any thread that does not
// block it; one that lands on another thread (the audio thread, a writer
// thread) still ends the main thread's blocking call.
TEST_F(StopHandlers, AStopThatReachesAnotherThreadEndsTheMainThreadsBlockingCall) {
    for (const int signal : stop_signals) {
        SCOPED_TRACE(signal);
        clear_stop_signal();
        if (!velumo_test::stop_signal_is_handled(signal)) {
            ADD_FAILURE() << "not handled: the signal would end the test program";
            continue;
        }
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        std::atomic<bool> done{false};
        std::thread       other([&] {
            // sent to this thread again and again until the main thread's read returned;
            // after 10 s a byte ends a read that no stop ended, so that the test ends either way
            for (int i = 0; i < 200 && !done.load(); ++i) {
                pthread_kill(pthread_self(), signal);
                std::this_thread::sleep_for(50ms);
            }
            if (!done.load()) (void)!::write(ends[1], "x", 1);
        });
        char          byte = 0;
        const ssize_t got  = ::read(ends[0], &byte, 1);
        const int     why  = errno;
        done.store(true);
        other.join();
        EXPECT_EQ(got, -1) << "the read went on until the byte came";
        EXPECT_EQ(why, EINTR);
        EXPECT_EQ(stop_signal(), signal);
        ::close(ends[0]);
        ::close(ends[1]);
    }
}

// Work the user asked for before a stop (a key pressed just before it) is
// handed over, and its saves run, with the stop held back; a stop that
// arrives during that work ends it. Every other look at the stop sees a
// held one: a long command behind the key ends at once.
TEST_F(StopHandlers, AHeldStopCountsAgainAfterwardsAndANewerOneEndsTheHold) {
    velumo_test::raise_stop(SIGINT);
    {
        HeldStop held;
        EXPECT_EQ(stop_signal_unless_held(), 0);
        EXPECT_EQ(stop_signal(), SIGINT) << "long work behind a held key does not see the stop";
    }
    EXPECT_EQ(stop_signal_unless_held(), SIGINT);
    {
        HeldStop held;
        velumo_test::raise_stop(SIGHUP);
        EXPECT_EQ(stop_signal_unless_held(), SIGHUP);
        EXPECT_EQ(stop_signal(), SIGHUP);
    }
    EXPECT_EQ(stop_signal_unless_held(), SIGHUP) << "the newer stop stays";
    EXPECT_EQ(stop_signal(), SIGHUP);
    clear_stop_signal();
    {
        HeldStop held; // nothing to hold
        EXPECT_EQ(stop_signal_unless_held(), 0);
        velumo_test::raise_stop(SIGTERM);
        EXPECT_EQ(stop_signal_unless_held(), SIGTERM) << "a stop after the hold began was held";
    }
    clear_stop_signal();
    EXPECT_EQ(stop_signal_unless_held(), 0);
    EXPECT_EQ(stop_signal(), 0);
}

// Only the first stop is held: a second one that came before the hold (a
// hold made anew on each turn of the frame loop) ends the held work too.
TEST_F(StopHandlers, ASecondStopIsNeverHeld) {
    velumo_test::raise_stop(SIGINT);
    {
        HeldStop first_turn;
        EXPECT_EQ(stop_signal_unless_held(), 0);
    }
    velumo_test::raise_stop(SIGINT);
    {
        HeldStop second_turn;
        EXPECT_EQ(stop_signal_unless_held(), SIGINT) << "the second stop was held back";
    }
    EXPECT_EQ(stop_signal_unless_held(), SIGINT);
}

// A stop that reached another thread is passed on to the main thread, where
// the handler runs a second time: it is still one stop, and held as one (a
// CTRL+s just before it saves whole).
TEST_F(StopHandlers, AStopThatReachedAnotherThreadIsHeldAsOne) {
    clear_stop_signal();
    std::thread other([] { pthread_kill(pthread_self(), SIGINT); });
    other.join(); // the main thread's own delivery has run once the join returns
    ASSERT_EQ(stop_signal(), SIGINT);
    {
        HeldStop held;
        EXPECT_EQ(stop_signal_unless_held(), 0) << "one stop was counted as two and not held";
    }
    EXPECT_EQ(stop_signal_unless_held(), SIGINT);
}

// A stop counts on the thread it reached. Stops that reach another thread
// while the main thread takes none (busy, or blocking the signal a moment)
// are passed on to it as one delivery, since the kernel keeps one pending
// signal of a kind: two are still two, and the second ends the held work.
// The stops of one event are one across threads too: the display's end and
// a signal that reached another thread.
TEST_F(StopHandlers, StopsThatReachedAnotherThreadCountOnceEach) {
    struct Case {
        const char* what;
        bool        lost_before; // the display's end came before the signals
        int         elsewhere;   // SIGTERMs that reached another thread
        bool        lost_after;  // the display's end came after them
        bool        held;
    };
    const Case cases[] = {
        {"one stop", false, 1, false, true},
        {"two stops", false, 2, false, false},
        {"three stops", false, 3, false, false},
        {"the display's end, then one stop", true, 1, false, true},
        {"one stop, then the display's end", false, 1, true, true},
        {"the display's end, then two stops", true, 2, false, false},
    };
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_stop_signal();
        if (c.lost_before) stop_without_signal(SIGHUP, "the display was lost");
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &terminate, nullptr), 0);
        std::thread other([&] {
            pthread_sigmask(SIG_UNBLOCK, &terminate, nullptr);
            for (int i = 0; i < c.elsewhere; ++i) pthread_kill(pthread_self(), SIGTERM); // runs here, at once
        });
        other.join();
        EXPECT_EQ(stop_signal(), SIGTERM) << "the stop is seen before the main thread runs it";
        ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &terminate, nullptr), 0); // the forwards run here, as one
        if (c.lost_after) stop_without_signal(SIGHUP, "the display was lost");
        HeldStop held;
        EXPECT_EQ(stop_signal_unless_held() == 0, c.held) << "stop_signal_unless_held() " << stop_signal_unless_held();
    }
    clear_stop_signal();
}

// One event that ends the session brings a stop signal and a stop without
// one close together, in either order (a logout: the terminal's SIGHUP and
// the display's end); it is one stop, held as one, whether its second part
// came before the hold or while the held work runs. A second signal is the
// user asking again and ends the hold, however soon it came, and so does a
// stop that came when the first had long passed.
TEST_F(StopHandlers, TheStopsOfOneEventAreOneAndASecondSignalIsNot) {
    struct Arrival {
        int  signal;
        bool raised; // by the signal, else recorded without one
    };
    struct Case {
        const char*          what;
        std::vector<Arrival> arrivals;
        bool                 apart; // the last comes once the first has long passed
        bool                 held;
    };
    const Arrival hangup{SIGHUP, true}, interrupt{SIGINT, true}, terminate{SIGTERM, true};
    const Arrival display_lost{SIGHUP, false}, window_destroyed{SIGHUP, false};
    const Case    cases[] = {
        {"a logout: SIGHUP, then the display's end", {hangup, display_lost}, false, true},
        {"a logout: the display's end, then SIGHUP", {display_lost, hangup}, false, true},
        {"SIGTERM with the window destroyed", {terminate, window_destroyed}, false, true},
        {"the display's end with the window destroyed", {display_lost, window_destroyed, hangup}, false, true},
        {"CTRL+C twice", {interrupt, interrupt}, false, false},
        {"a logout, then CTRL+C", {hangup, display_lost, interrupt}, false, false},
        {"the display's end, then CTRL+C twice", {display_lost, interrupt, interrupt}, false, false},
        {"the display's end, then SIGHUP long after", {display_lost, hangup}, true, false},
    };
    for (const Case& c : cases) {
        for (const bool during_the_hold : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (during_the_hold ? ", the rest while held" : ", all before the hold"));
            clear_stop_signal();
            auto arrive = [](const Arrival& a) {
                if (a.raised) {
                    velumo_test::raise_stop(a.signal);
                } else {
                    stop_without_signal(a.signal, "the display was lost");
                }
            };
            auto rest = [&] {
                for (size_t i = 1; i < c.arrivals.size(); ++i) {
                    if (c.apart && i + 1 == c.arrivals.size()) std::this_thread::sleep_for(one_event_ms * 1ms + 100ms);
                    arrive(c.arrivals[i]);
                }
            };
            arrive(c.arrivals.front());
            if (!during_the_hold) rest();
            HeldStop held;
            if (during_the_hold) rest();
            EXPECT_EQ(stop_signal_unless_held() == 0, c.held) << "stop_signal_unless_held() " << stop_signal_unless_held();
            EXPECT_EQ(stop_signal(), c.arrivals.back().signal) << "the stop is still seen";
        }
    }
    clear_stop_signal();
}

// The watchers of the display record their stop on their own threads, and
// may do so inside a signal handler: the stop is recorded whole, named by
// its cause, wherever it was recorded.
TEST_F(StopHandlers, AStopWithoutASignalIsRecordedFromAnyThreadAndInAHandler) {
    static const char* const lost = "the display was lost";
    std::thread              watcher([] { stop_without_signal(SIGHUP, lost); });
    watcher.join();
    EXPECT_EQ(stop_signal(), SIGHUP);
    EXPECT_STREQ(stop_signal_name(stop_signal()), lost);
    EXPECT_EQ(stopped_exit_status(), 129);

    clear_stop_signal();
    struct sigaction record{}, previous{};
    record.sa_handler = [](int) { stop_without_signal(SIGHUP, lost); };
    sigemptyset(&record.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &record, &previous), 0);
    std::raise(SIGUSR1);
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(stop_signal(), SIGHUP);
    EXPECT_STREQ(stop_signal_name(stop_signal()), lost);
}

// A FIFO whose reader has stopped reading (a paused player or pager): a
// write of more than the pipe holds waits for it, and a stop ends that wait
// with EINTR and no log line, whichever thread the signal reached.
TEST_F(StopHandlers, AWriteIntoAStreamNobodyReadsEndsOnAStop) {
    struct Case {
        const char*                                       what;
        std::function<int(const std::string&, const std::string&)> write; // 0 when written
    };
    const Case cases[] = {
        {"write_fully into open_write_stream's descriptor",
         [](const std::string& fifo, const std::string& bytes) {
             const int fd = open_write_stream(fifo);
             if (fd < 0) return errno;
             const int failure = write_fully(fd, bytes.data(), bytes.size());
             ::close(fd);
             return failure;
         }},
        {"write_file_atomically to the FIFO",
         [](const std::string& fifo, const std::string& bytes) {
             return write_file_atomically(fifo, bytes, "test", FifoReader::wait) ? 0 : EINTR;
         }},
    };
    int round = 0;
    for (const Case& c : cases) {
        for (const int signal : stop_signals) {
            SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(signal));
            clear_stop_signal();
            if (!velumo_test::stop_signal_is_handled(signal)) {
                ADD_FAILURE() << "not handled: the signal would end the test program";
                continue;
            }
            velumo_test::TempDir dir;
            const std::string    fifo = (dir / "pipe").string();
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // never reads
            ASSERT_GE(reader, 0);
            const std::string bytes(4 << 20, 'x'); // far more than a pipe holds
            std::atomic<bool> done{false};
            const pthread_t   main_thread = pthread_self();
            const bool        to_main     = ++round % 2 == 0; // the signal reaches either thread
            std::thread       other([&] {
                for (int i = 0; i < 200 && !done.load(); ++i) {
                    std::this_thread::sleep_for(50ms);
                    if (!done.load()) pthread_kill(to_main ? main_thread : pthread_self(), signal);
                }
                // a write that no stop ended is let through after 10 s, so that the test ends
                char buffer[65536];
                while (!done.load()) {
                    if (::read(reader, buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(1ms);
                }
            });
            velumo_test::LogCapture log;
            const int               result = c.write(fifo, bytes);
            done.store(true);
            other.join();
            EXPECT_EQ(result, EINTR) << "0: the write went on until the FIFO was read";
            EXPECT_EQ(log.problems(), std::vector<std::string>{}) << "the owner of the write tells of the stop";
            ::close(reader);
        }
    }
}

// A pipe whose reader has gone is a failed write, not the end of the
// process: the work that owns the write cleans up and says why.
TEST_F(StopHandlers, AWriteIntoAPipeWithoutAReaderFails) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    errno = 0;
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[1]);
}

// A copy (a save's samples, SAVE AS NEW's folder) asks for a stop before
// every block: it ends with EINTR and removes its temporary file.
TEST_F(StopHandlers, ACopyEndsOnAStopAndLeavesNothing) {
    for (const int signal : stop_signals) {
        SCOPED_TRACE(signal);
        clear_stop_signal();
        velumo_test::TempDir dir;
        velumo_test::write_file(dir / "from.wav", std::string(1 << 20, 's'));
        std::filesystem::create_directories(dir / "to");
        velumo_test::raise_stop(signal);
        EXPECT_EQ(copy_file_atomically((dir / "from.wav").string(), (dir / "to" / "from.wav").string()), EINTR);
        EXPECT_TRUE(std::filesystem::is_empty(dir / "to"));
    }
}

} // namespace
