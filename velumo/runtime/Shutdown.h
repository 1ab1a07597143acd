#pragma once
// Quit (`AppQuit`): tears down what start-up built, in reverse order.
//
// It also runs after a failed start-up and then finds only what was built
// so far. The update thread is joined before any subsystem shuts down, and
// the subsystems shut down last-registered first, so the audio thread has
// ended before the window and its context go. The run state returns to its
// load-time values; the settings stay locked.
#include "velumo/platform/AppLoop.h"

namespace velumo {

void AppQuit(void* app_state, platform::AppResult result);

} // namespace velumo
