#pragma once
// A test's wait for a child program to reach a state (a line in its log, a
// pipe it filled, its end after a stop) is a safety net, not a judgement:
// how long a state takes says nothing about the program on a loaded machine,
// where a sanitizer build may get a tenth of a core. So a wait lasts as long
// as the child runs, gives up at once when it ended without the state, and
// otherwise only after a last-resort bound that catches a hang. A wait that
// gives up says what it waited for and why it stopped waiting.
//
// Use:
//   ASSERT_TRUE(wait_for_state(pid, "the pipe full", [&] { return bytes_waiting(reader) >= 49152; }));
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace velumo_test {

// How long a wait lasts at most while the child runs: far beyond what any
// state takes on a loaded machine, well inside the test entry's own limit.
inline constexpr std::chrono::minutes last_resort_wait{8};

// Whether the child `pid` has ended (a zombie not yet reaped counts), or is
// not a child of this process at all; it stays to be reaped.
bool child_has_ended(pid_t pid);

// Waits until `reached` says yes, asking every `poll`. Gives up when the
// child `pid` ended without it, or after `limit`; the failure names `what`
// (the state, as in "gave up waiting for <what>").
testing::AssertionResult wait_for_state(pid_t pid, const std::string& what, const std::function<bool()>& reached,
                                        std::chrono::milliseconds poll = std::chrono::milliseconds(20),
                                        std::chrono::steady_clock::duration limit = last_resort_wait);

// Waits until the child `pid` has ended (leaving it to be reaped), for at
// most `limit`; the failure names `after` (what should have ended it).
testing::AssertionResult wait_for_end(pid_t pid, const std::string& after,
                                      std::chrono::steady_clock::duration limit = last_resort_wait);

} // namespace velumo_test
