#pragma once
// The application loop with four callbacks (init, iterate, event, quit), as
// the newer SDL runs a program in its main-callback mode; SDL2 has no such
// loop, so the adapter drives it.
//
// One turn: every waiting event goes to `event`, then `iterate` runs once.
// The loop ends when any callback answers other than Continue; `quit` then
// runs with that answer (also after a failed `init`), and the platform is
// shut down. The result decides the process exit code.
#include "velumo/platform/PlatformEvent.h"

namespace velumo::platform {

enum class AppResult { Continue = 0, Success = 1, Failure = 2 };

struct AppCallbacks {
    AppResult (*init)(void** app_state, int argc, char** argv) = nullptr;
    AppResult (*iterate)(void* app_state)                      = nullptr;
    AppResult (*event)(void* app_state, const PlatformEvent& event) = nullptr;
    void (*quit)(void* app_state, AppResult result)            = nullptr;
};

// Runs the loop to its end; returns 0 after Success, 1 after Failure.
int run_app(int argc, char** argv, const AppCallbacks& callbacks);

} // namespace velumo::platform
