// SIGINT and SIGTERM as a stop request: the handler records which one came,
// the exit status is the shells' 128 + n, and a blocking call is not
// restarted after one (it returns EINTR, so a wait can look at the flag).
#include "velumo/core/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using namespace velumo;

// the handlers of the test process, put back afterwards
class StopHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        sigaction(SIGINT, nullptr, &previous_int_);
        sigaction(SIGTERM, nullptr, &previous_term_);
        install_stop_signal_handlers();
        clear_stop_signal();
    }
    void TearDown() override {
        clear_stop_signal();
        sigaction(SIGINT, &previous_int_, nullptr);
        sigaction(SIGTERM, &previous_term_, nullptr);
    }

private:
    struct sigaction previous_int_{};
    struct sigaction previous_term_{};
};

TEST_F(StopHandlers, TheSignalIsRecordedAndGivesTheShellsStatus) {
    EXPECT_EQ(stop_signal(), 0);
    std::raise(SIGINT);
    EXPECT_EQ(stop_signal(), SIGINT);
    EXPECT_EQ(stopped_exit_status(), 130);
    EXPECT_STREQ(stop_signal_name(stop_signal()), "SIGINT");
    std::raise(SIGTERM);
    EXPECT_EQ(stop_signal(), SIGTERM);
    EXPECT_EQ(stopped_exit_status(), 143);
    EXPECT_STREQ(stop_signal_name(stop_signal()), "SIGTERM");
    clear_stop_signal();
    EXPECT_EQ(stop_signal(), 0);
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

} // namespace
