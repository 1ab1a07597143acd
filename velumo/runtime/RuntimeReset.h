#pragma once
// One function that puts the runtime's process-wide state back to how the
// program loaded it: settings (and the main audio request), run state, input
// state, the event queue, the subsystem registry and records, the creation
// callbacks, library listeners, the pixel buffer, `g` and `a`, and the sketch
// callbacks (reinstalled from whatever the program defines).
//
// Tests call it between runs, so that state added to any of these parts is
// reset in one place. Main thread only, with no update thread running and
// no audio device open: it touches state those threads read.
namespace velumo {

void reset_runtime_state();

} // namespace velumo
