#pragma once
// Quit (`AppQuit`): tears down what start-up built, in reverse order, and
// keeps the user's work before anything that may wait on the window server.
//
// It also runs after a failed start-up and then finds only what was built
// so far. The update thread is joined and the file dialogs closed first.
// The subsystems shut down last-registered first, in two parts around the
// sketch's shutdown: those registered after the graphics subsystem (the
// audio devices, closed once their callback has returned; the libraries;
// the input events), then the sketch's shutdown, which keeps the user's work
// while the audio thread is gone but the windows still stand, then the
// graphics subsystem (its windows and GL context, whose teardown talks to
// the window server) and whatever was registered before it. This thread
// holds no lock of the sketch's here, so closing the audio devices waits
// only for a callback that ends. Without a graphics subsystem every
// subsystem shuts down before the sketch's shutdown. The run state returns
// to its load-time values; the settings stay locked.
#include "velumo/platform/AppLoop.h"

namespace velumo {

void AppQuit(void* app_state, platform::AppResult result);

} // namespace velumo
