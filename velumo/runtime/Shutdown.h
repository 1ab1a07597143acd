#pragma once
// Quit (`AppQuit`): tears down what start-up built, in reverse order, and
// keeps the user's work before anything that may wait on the window server.
//
// It also runs after a failed start-up and then finds only what was built
// so far. The update thread is joined and the file dialogs closed first.
// Then the audio subsystem stops calling the sketch's hooks (a callback
// under way is waited for: the audio thread reads what the sketch's
// shutdown frees, and this thread holds no lock of the sketch's here), the
// sketch's shutdown keeps the user's work and so does each module's, under
// the same stop rules (ModuleShutdowns.h: the library modules' listeners
// and the subsystems the sketch registered), and only then do the audio
// devices close and the rest shut down, last-registered first: the input
// events, the libraries' secondary windows and GPU resources, the graphics
// subsystem's window and GL context, all of which talk to the window
// server. No wait of that way out holds the process: a stop, or the clock
// after a stopped run, ends it with the run's status (TeardownBound.h). The
// run state returns to its load-time values; the settings stay locked.
#include "velumo/platform/AppLoop.h"

namespace velumo {

void AppQuit(void* app_state, platform::AppResult result);

} // namespace velumo
