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
#include <cstdint>

#include "velumo/platform/AppLoop.h"

namespace velumo {

platform::AppResult AppIterate(void* app_state);

// When, by millis(), the platform last found no input waiting: the start of
// the turn before, which the platform's read of its events had just ended.
// Input handed over now (during this turn, or as the platform reads it
// before the turn) came after that: the earliest a request can have been
// made, however long an earlier command of the same turn ran. 0 before the
// process's first turn.
int64_t input_came_after_ms();

// The slot for finished file dialogs: a turn hands their results to their
// callbacks here, on the main thread.
void poll_file_dialogs();

} // namespace velumo
