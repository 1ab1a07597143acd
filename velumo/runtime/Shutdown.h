#pragma once
// Quit (`AppQuit`): tears down what start-up built, in reverse order, and
// keeps the user's work before anything that may wait on the window server.
//
// It also runs after a failed start-up and then finds only what was built
// so far. The update thread is joined and the file dialogs closed first.
// Then the audio subsystem shuts down (closing a device waits for its
// callback to return: the audio thread reads what the sketch's shutdown
// frees, and this thread holds no lock of the sketch's here), the sketch's
// shutdown keeps the user's work, and only then do the other subsystems shut
// down, last-registered first: the input events, the libraries (whose
// listeners take down secondary windows and GPU resources), the graphics
// subsystem's window and GL context, all of which talk to the window server,
// and those the sketch registered before them. No wait after the sketch's
// shutdown holds the process: a stop, or the clock after a stopped run,
// ends it with the run's status (TeardownBound.h). The run state returns to
// its load-time values; the settings stay locked.
#include "velumo/platform/AppLoop.h"

namespace velumo {

void AppQuit(void* app_state, platform::AppResult result);

} // namespace velumo
