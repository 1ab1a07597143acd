// Confirming the program's warning about unsaved work as a user does: the
// request made again once the warning has been on screen long enough to be
// read (tarnwick/project/UnsavedChanges.h).
//
// The warning is on screen once a frame after it has been drawn: a key sent
// after the warning's line is answered only by a later turn of the frame
// loop, after that frame (two CTRL+i, which leave the INFO overlay as it
// was). The request then waits the reading time and a margin, so it is
// never the first request again; on a loaded machine it may come after the
// warning's few seconds and warn anew, and the next round confirms that.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "support/WindowedSession.h"
#include "tarnwick/project/UnsavedChanges.h"

namespace {

inline size_t lines_holding(const std::string& log, const std::string& part) {
    size_t n = 0;
    for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
    return n;
}

// The program's end after `request` confirmed its warning; nothing when it
// still runs after the last round (a failure says why).
inline std::optional<velumo_test::Ending> confirm_until_it_ends(velumo_test::WindowedSession& session,
                                                                const std::function<void()>& request) {
    using namespace std::chrono_literals;
    const std::string warning = "UNSAVED CHANGES:";
    const std::string answer  = "VELUMO.CONSOLE : INFO o";
    for (int round = 0; round < 5; ++round) {
        for (int n = 0; n < 2; ++n) {
            const size_t answers = lines_holding(session.log(), answer);
            EXPECT_TRUE(session.press("ctrl+i"));
            if (!session.wait_for_log(answer, answers + 1)) return session.wait_end(10s);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(tarnwick::warning_read_ms) + 500ms);
        const size_t warned = lines_holding(session.log(), warning);
        request();
        // a new warning comes while the program runs; the wait gives up once it has ended
        if (session.wait_for("a new warning", [&] { return lines_holding(session.log(), warning) > warned; })) continue;
        if (std::optional<velumo_test::Ending> ending = session.wait_end(10s)) return ending;
        break;
    }
    ADD_FAILURE() << "the confirmation did not end the program\n" << session.log();
    return std::nullopt;
}

} // namespace
