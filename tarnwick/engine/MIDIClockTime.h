#pragma once
// The millisecond time base of MIDI clock out: the audio thread stamps clock
// events with it and the sender hands those stamps to the MIDI port, so both
// must count from one origin.
//
// The origin is the monotonic clock at the first call in the process. That
// first call initialises a function-local static (which may take a lock), so
// the main thread makes it before audio starts; later calls only read the clock.
#include <cstdint>

namespace tarnwick {

// whole milliseconds since the first call, truncated toward zero
int64_t clock_now_ms();

} // namespace tarnwick
