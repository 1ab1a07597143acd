// The application loop: see AppLoop.h.
#include "velumo/platform/AppLoop.h"

#include "velumo/platform/EventPump.h"
#include "velumo/platform/PlatformInit.h"

namespace velumo::platform {

namespace {

// Runs a program through its callbacks: init may store a state pointer, then each turn drains the
// event queue through deliver_waiting_events before one call of iterate, until a callback answers
// other than Continue.
AppResult deliver_waiting_events(EventPump& pump, const AppCallbacks& callbacks, void* state) {
    PlatformEvent event;
    while (pump.next(event)) {
        if (callbacks.event == nullptr) continue;
        const AppResult result = callbacks.event(state, event);
        if (result != AppResult::Continue) return result;
    }
    return AppResult::Continue;
}

} // namespace

int run_app(int argc, char** argv, const AppCallbacks& callbacks) {
    void*     state  = nullptr;
    AppResult result = callbacks.init ? callbacks.init(&state, argc, argv) : AppResult::Continue;
    {
        // The inner block ends the pump's life before quit and platform_quit run, so its
        // destructor frees a dropped text while the platform is still up.
        EventPump pump;
        while (result == AppResult::Continue) {
            result = deliver_waiting_events(pump, callbacks, state);
            if (result != AppResult::Continue) break;
            result = callbacks.iterate ? callbacks.iterate(state) : AppResult::Continue;
        }
    }
    if (callbacks.quit) callbacks.quit(state, result);
    platform_quit();
    return result == AppResult::Failure ? 1 : 0;
}

} // namespace velumo::platform
