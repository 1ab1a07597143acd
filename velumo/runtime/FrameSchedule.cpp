// The arithmetic of frame pacing: see FrameSchedule.h.
#include "velumo/runtime/FrameSchedule.h"

#include <algorithm>

namespace velumo {

float pacing_request(double idle_sleep_cap, double frame_interval) {
    if (!(frame_interval > 0.0)) return 0.0f;
    // With a cap of 0.016 the limit is 0.032 s: an interval of 0.02 requests 50 frames per second,
    // while 0.05 requests 0.
    if (2.0 * idle_sleep_cap > frame_interval) return static_cast<float>(1.0 / frame_interval);
    return 0.0f;
}

double frame_target(double frame_interval, bool paced) {
    return paced ? 0.75 * frame_interval : frame_interval;
}

int64_t next_schedule_point(int64_t last_frame_time, int64_t now, double elapsed, double frame_interval,
                            bool paced) {
    if (paced) return now;
    // With a 20 ms interval, a frame 30 ms after the last point moves it by 20 ms, so the next is
    // due in 10 ms; from 40 ms on it restarts at `now`.
    if (elapsed < 2.0 * frame_interval) return last_frame_time + static_cast<int64_t>(frame_interval * 1e9);
    return now;
}

int64_t turn_sleep_ns(double idle_sleep_cap, std::optional<double> remaining) {
    double cap = idle_sleep_cap;
    if (remaining) {
        if (*remaining < 0.0) return 0;
        cap = std::min(cap, *remaining);
    }
    if (!(cap > 0.0)) return 0;
    return static_cast<int64_t>(0.95 * cap * 1e9);
}

} // namespace velumo
