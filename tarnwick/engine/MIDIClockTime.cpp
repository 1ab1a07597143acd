// The MIDI clock time base: one steady-clock origin for the whole process.
#include "tarnwick/engine/MIDIClockTime.h"

#include <chrono>

namespace tarnwick {

int64_t clock_now_ms() {
    using clock = std::chrono::steady_clock;
    static const clock::time_point origin = clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - origin).count();
}

} // namespace tarnwick
