// The frame loop's clock and sleep: see FrameClock.h.
#include "velumo/runtime/FrameClock.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace velumo {

int64_t steady_now_ns() {
    const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
}

void sleep_nanoseconds(int64_t nanoseconds) {
    if (nanoseconds <= 0) return;
    timespec request{};
    // nanosleep rejects a tv_nsec outside 0 to 999999999, so whole seconds and the rest are split:
    // 1500000000 ns becomes 1 s plus 500000000 ns. The early return keeps negative values out of
    // both fields.
    request.tv_sec  = static_cast<time_t>(nanoseconds / 1000000000);
    request.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

} // namespace velumo
