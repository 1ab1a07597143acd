// Keys pressed into the taken window until the program has answered them,
// within a bound: a window manager that moves the keyboard to another
// window as it carries out what it was asked (fluxbox raising the mirror)
// sends a key there, and waiting on for its answer waited for ever. So a
// key whose answer does not come is pressed again, the keyboard given back
// to the window first; the row fails, naming the answer, once the bound has
// passed.
#pragma once

#include <chrono>
#include <string>

#include "support/StateWait.h"
#include "support/WindowedSession.h"

namespace {

inline size_t times_in(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Success once the log holds `answer` `times` times, `keys` pressed until it does.
inline testing::AssertionResult press_until_answered(velumo_test::WindowedSession& session, const std::string& keys,
                                                     const std::string& answer, size_t times,
                                                     std::chrono::steady_clock::duration limit) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (times_in(session.log(), answer) < times) {
        if (std::chrono::steady_clock::now() >= until)
            return testing::AssertionFailure() << "gave up waiting for the answer '" << answer << "' to " << keys;
        session.xdotool({"windowfocus", "--sync", session.window()});
        // counted before the press: an answer that comes before xdotool returns is this press's
        const size_t before = times_in(session.log(), answer);
        if (!session.press(keys)) return testing::AssertionFailure() << "xdotool could not press " << keys;
        const auto now = std::chrono::steady_clock::now();
        // a press answered late is answered all the same: the count only grows
        velumo_test::wait_for_state(session.program(), "an answer to " + keys,
                                    [&] { return times_in(session.log(), answer) > before; }, 50ms,
                                    std::min<std::chrono::steady_clock::duration>(15s, until - now));
        if (session.program() == 0 || velumo_test::child_has_ended(session.program()))
            return testing::AssertionFailure() << "the program ended before it answered " << keys;
    }
    return testing::AssertionSuccess();
}

} // namespace
