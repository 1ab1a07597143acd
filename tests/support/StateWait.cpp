/*
 * Polls a child process until a condition holds, the child ends or a time limit passes, and turns
 * the outcome into a gtest result. The child is only looked at, with WNOWAIT, so its exit status
 * stays for the caller to reap. Limits are measured on the steady clock, which changes to the
 * system time do not move.
 */
#include "support/StateWait.h"

#include <sys/wait.h>

#include <thread>

namespace velumo_test {

using Clock = std::chrono::steady_clock;

bool child_has_ended(pid_t pid) {
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 for a child still running and then leaves `si_pid` at 0,
    // so the zeroed `info` tells the two apart.
    return pid <= 0 || ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
}

namespace {

// How the ended child `pid` ended, as a test reads it, without reaping it.
std::string ending_of(pid_t pid) {
    siginfo_t info{};
    if (pid <= 0 || ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return "the program is gone";
    if (info.si_code == CLD_EXITED) return "the program exited with status " + std::to_string(info.si_status);
    // For a child that did not exit by itself, `si_status` is the signal's number: after SIGKILL
    // this reads "a signal (9) ended the program".
    return "a signal (" + std::to_string(info.si_status) + ") ended the program";
}

std::string seconds(Clock::duration limit) {
    // Whole seconds, cut off: a limit of 1500 ms reads "1 s".
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
}

} // namespace

testing::AssertionResult wait_for_state(pid_t pid, const std::string& what, const std::function<bool()>& reached,
                                        std::chrono::milliseconds poll, Clock::duration limit) {
    const Clock::time_point until = Clock::now() + limit;
    while (true) {
        // Asked before the clock is looked at, so a state already reached succeeds even with a
        // limit of zero.
        if (reached()) return testing::AssertionSuccess();
        // the state may have come just before the end
        if (child_has_ended(pid)) {
            // The child may have reached the state and ended between the first question and the
            // check, so without this second one a success would be reported as a failure.
            if (reached()) return testing::AssertionSuccess();
            return testing::AssertionFailure() << "gave up waiting for " << what << ": " << ending_of(pid) << " first";
        }
        if (Clock::now() >= until)
            return testing::AssertionFailure()
                   << "gave up waiting for " << what << ": not there after " << seconds(limit) << " while the program ran";
        std::this_thread::sleep_for(poll);
    }
}

testing::AssertionResult wait_for_end(pid_t pid, const std::string& after, Clock::duration limit) {
    const Clock::time_point until = Clock::now() + limit;
    // A pid that is no child of this process counts as ended, so the wait succeeds at once.
    while (!child_has_ended(pid)) {
        if (Clock::now() >= until)
            return testing::AssertionFailure()
                   << "gave up waiting for the program to end after " << after << ": still running after " << seconds(limit);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testing::AssertionSuccess();
}

} // namespace velumo_test
