// The answer to a request to quit: see QuitRequest.h.
#include "tarnwick/editor/QuitRequest.h"

#include <string>

#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/runtime/RunState.h"

namespace tarnwick {

// Lets a quit pass once confirm_quit accepts the current time, and otherwise warns and refuses;
// guard_quit_requests has to run first for requests to reach it.
bool answer_quit_request() {
    if (confirm_quit(velumo::millis())) return true;
    // The division below drops any remainder: 2500 ms would be announced as 2 seconds.
    static_assert(quit_confirm_ms % 1000 == 0, "the warning counts whole seconds");
    osd_message("UNSAVED CHANGES: CTRL+q AGAIN TO QUIT ( WITHIN " + std::to_string(quit_confirm_ms / 1000) +
                " SECONDS )");
    return false;
}

void guard_quit_requests() { velumo::set_quit_guard(&answer_quit_request); }

} // namespace tarnwick
