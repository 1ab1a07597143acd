#pragma once
// What a test outside the program holds the watch over untaken stops to
// (StopWatchdog.h) when a sketch is stuck where no look comes: its deadline
// by the clock, checked at the process's end, and, for a first stop, half a
// second of the main thread's own time, checked when the watch's line came.
// The allowances are those of a machine busy on every core; the own time,
// which such a machine does not stretch as it stretches the clock, is the
// one measure that tells a watch that counts a stuck sleep or loop from one
// that waits for its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "ChildMainThread.h"
#include "velumo/core/StopWatchdog.h"

namespace velumo_test {

// The own time is allowed a second besides: the watch reads the main thread
// in pieces and counts the sleep of a piece only when it finds the thread
// asleep at the piece's end (StopWatchdog.h), so on a machine busy on every
// core, where the thread often waits for a processor at a piece's end, it
// counts less than the thread slept (the watch acted at up to 1.25 s of the
// thread's own beside three busy loops a core); and the test looks at the
// line every few milliseconds. A watch that waits for its bound alone, or
// for three seconds of the thread's own, is past it.
inline constexpr double own_time_allowance_ms = 1000;
// The clock's, to the end of the process: the kernel's delivery and the
// ending of the process wait for processors after the watch sends the
// signal, on a loaded machine long.
inline constexpr double delivery_allowance_ms = 1500;

inline double clock_ms_since(std::chrono::steady_clock::time_point stop, const ChildEnding& ending) {
    return std::chrono::duration<double, std::milli>(ending.at - stop).count();
}

// `deadline_ms`: the watch's, after the stop (the bound for a first stop,
// the later stops' grace for a later one).
inline void expect_ended_by_the_deadline(double clock_ms, int deadline_ms, const std::string& err) {
    EXPECT_LT(clock_ms, deadline_ms + delivery_allowance_ms)
        << "the watch's deadline is " << deadline_ms << " ms of the clock after the stop\n" << err;
}

// For a first stop whose main thread waits for nothing else (a loop or a
// sleep of its own): its own time from the stop to the watch's line (the
// ending's mark), or nothing, a failure, when the kernel did not account for it.
inline std::optional<double> expect_acted_within_the_grace(const std::optional<MainThreadAccount>& at_stop,
                                                           const ChildEnding& ending, const std::string& err) {
    if (!at_stop || !ending.at_mark) {
        ADD_FAILURE() << "the kernel did not account for the main thread at the stop and when the watch acted";
        return std::nullopt;
    }
    const double own_ms = own_ms_between(*at_stop, *ending.at_mark);
    EXPECT_LT(own_ms, velumo::untaken_stop_grace_ms + own_time_allowance_ms)
        << "the main thread spent " << own_ms << " ms of its own after the stop before the watch acted, past the "
        << velumo::untaken_stop_grace_ms << " ms it allows (and " << own_time_allowance_ms << " ms besides)\n" << err;
    return own_ms;
}

} // namespace velumo_test
