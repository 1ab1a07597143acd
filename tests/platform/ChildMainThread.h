#pragma once
// A child's main thread as the kernel accounts for it, read from outside
// (/proc/<pid>/schedstat, the thread group leader's): how long it ran and
// how long it waited for a processor. The account stays readable after the
// child ended, until it is reaped, so a test that sees the end without
// reaping it (waitid's WNOWAIT) reads the whole of it.
//
// The thread's own time over a stretch, what it ran and slept of its own
// accord, is the clock's less its waits for a processor: the measure of the
// watch over untaken stops (StopWatchdog.h), which a busy machine does not
// stretch as it stretches the clock. That holds for a thread that waits for
// nothing else (no child, no lock of another thread, never stopped): a
// sketch stuck in a loop or a sleep of its own.
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace velumo_test {

struct MainThreadAccount {
    std::chrono::steady_clock::time_point at;        // when it was read
    int64_t                               ran_ns;    // since the thread began
    int64_t                               waited_ns; // likewise
};

// Nothing when the kernel does not say (no /proc, no schedstat, reaped).
inline std::optional<MainThreadAccount> read_main_thread(pid_t child) {
    std::ifstream file("/proc/" + std::to_string(child) + "/schedstat");
    MainThreadAccount account{std::chrono::steady_clock::now(), 0, 0};
    if (!(file >> account.ran_ns >> account.waited_ns)) return std::nullopt;
    return account;
}

// What the main thread spent of its own from `from` to `to` (milliseconds).
inline double own_ms_between(const MainThreadAccount& from, const MainThreadAccount& to) {
    const double clock_ms  = std::chrono::duration<double, std::milli>(to.at - from.at).count();
    const double waited_ms = static_cast<double>(to.waited_ns - from.waited_ns) / 1e6;
    return clock_ms - waited_ms;
}

// How a child ended: its wait status (-1 when it still ran at the deadline,
// then killed), when the end was seen, and its main thread's account at the
// first look that found the mark the test waits for (a line in its log).
struct ChildEnding {
    int                                   status = -1;
    std::chrono::steady_clock::time_point at;
    std::optional<MainThreadAccount>      at_mark;
};

// Looks every 5 ms, so the end and the mark are seen within that (and what
// a busy machine adds to the test's own wakings).
inline ChildEnding ending_by(pid_t child, std::chrono::steady_clock::time_point deadline,
                            const std::function<bool()>& marked = {}) {
    ChildEnding ending;
    for (;;) {
        siginfo_t  info{};
        const bool ended = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                           info.si_pid == child;
        if (ended) ending.at = std::chrono::steady_clock::now();
        if (!ending.at_mark && marked && marked()) ending.at_mark = read_main_thread(child);
        if (ended) {
            ::waitpid(child, &ending.status, 0);
            return ending;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return ending;
}

} // namespace velumo_test
