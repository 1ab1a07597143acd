#pragma once
// One turn of the frame loop (`AppIterate`), which the platform's application
// loop calls over and over between start-up and quit.
//
// The first turn is the setup turn: it runs the sketch's `setup()` and draws
// nothing. Every later turn drives the subsystems, delivers the queued
// events, and draws a frame when one is due (FrameSchedule.h), then sleeps.
// The turn's decisions read the clock once at its start, so everything done
// in a frame is timed from the same moment. A stop signal (StopSignals.h)
// ends the run within two turns, after the input that came before it; a
// turn that sees a stop once its input is handed over draws no frame.
#include "velumo/platform/AppLoop.h"

namespace velumo {

platform::AppResult AppIterate(void* app_state);

// The slot for finished file dialogs: a turn hands their results to their
// callbacks here, on the main thread.
void poll_file_dialogs();

} // namespace velumo
