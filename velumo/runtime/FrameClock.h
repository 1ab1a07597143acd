#pragma once
// The frame loop's clock and sleep: a monotonic clock in nanoseconds, and a
// sleep that resumes with the remaining time when a signal interrupts it
// (so a signal never shortens a frame's wait).
#include <cstdint>

namespace velumo {

int64_t steady_now_ns();
void    sleep_nanoseconds(int64_t nanoseconds); // nothing for 0 or less

} // namespace velumo
