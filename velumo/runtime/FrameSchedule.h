#pragma once
// The arithmetic of frame pacing, kept apart from the loop so that each rule
// can be checked without a clock.
//
// Without pacing the schedule point advances by exactly one interval per
// frame, so small wake-up delays do not add up; after a lateness of two
// intervals or more it restarts from the present instead of drawing a burst
// of catch-up frames. When the buffer swap itself waits for the display
// (paced), the loop aims at three quarters of the interval and lets the swap
// do the rest. Each turn sleeps 95 % of what is left so that it wakes a
// little before the frame is due, never after.
#include <cstdint>
#include <optional>

namespace velumo {

inline constexpr double DEFAULT_IDLE_SLEEP_CAP = 0.016; // seconds

// What to pass to the graphics subsystem's frame-pacing query: the frame
// rate while a turn's sleep (twice the cap) could overshoot a frame, else 0
// (pacing off). A frame interval that is not above 0 means "draw every
// turn": no rate to pace to, so 0.
float pacing_request(double idle_sleep_cap, double frame_interval);

// The time a frame must wait for, in seconds.
double frame_target(double frame_interval, bool paced);

// The schedule point after a frame drawn at `now`, `elapsed` seconds after
// the previous schedule point.
int64_t next_schedule_point(int64_t last_frame_time, int64_t now, double elapsed, double frame_interval,
                            bool paced);

// How long a turn sleeps: 95 % of the cap, or of the time left to the next
// frame when that is smaller. `remaining` is only known on turns where a
// frame was due; a negative remaining (already late) means no sleep.
int64_t turn_sleep_ns(double idle_sleep_cap, std::optional<double> remaining);

} // namespace velumo
