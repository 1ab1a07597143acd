// Confirming the program's warning about unsaved work as a user does: the
// request made again once the warning has been on screen long enough to be
// read (tarnwick/project/UnsavedChanges.h).
//
// The test cannot see when a frame showed the warning, and on a loaded
// machine a frame takes seconds: a request that came too soon is the first
// one again and changes nothing, one after the warning's few seconds warns
// anew. So the request is made again every 700 ms until the program ends:
// some request lands in the window, and none of those before it can have
// confirmed a warning no one could read (that is the program's rule, which
// other tests hold).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "support/StateWait.h"
#include "support/WindowedSession.h"

namespace {

// The program's end after `request` confirmed its warning; nothing (and a
// failure) when it still runs at `limit`. `request` may find the window
// gone once the program is on its way out.
inline std::optional<velumo_test::Ending> confirm_until_it_ends(
    velumo_test::WindowedSession& session, const std::function<void()>& request,
    std::chrono::steady_clock::duration limit = velumo_test::last_resort_wait) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(700ms);
        if (std::optional<velumo_test::Ending> ending = session.wait_end(0s)) return ending;
        request();
    }
    ADD_FAILURE() << "the confirmation did not end the program\n" << session.log();
    return std::nullopt;
}

} // namespace
