// Frame pacing by the buffer swap or by the timer: see FramePacing.h.
#include "velumo/graphics/opengl/FramePacing.h"

#include <algorithm>
#include <cmath>

namespace velumo {

SwapIntervalChoice choose_swap_interval(bool vsync, float refresh_rate, float target_rate) {
    SwapIntervalChoice choice;
    if (!vsync) {
        choice.interval = 0;
        return choice;
    }
    if (!(refresh_rate > 0.0f) || !(target_rate > 0.0f)) return choice;
    const float q = refresh_rate / target_rate;
    if (q < 1.0f) {
        choice.swap_paces = true;
        return choice;
    }
    const float n = std::round(q);
    // At 120 Hz with a target of 60, q is 2 and the interval becomes 2; at 144 Hz q is 2.4, about
    // 17 % off 2, so the timer keeps pacing.
    if (std::fabs(q - n) / q < 0.05f) {
        choice.interval   = static_cast<int>(n);
        choice.swap_paces = true;
    }
    return choice;
}

void SwapPacingCheck::start(double expected_seconds) {
    watching_ = expected_seconds > 0.0;
    expected_ = expected_seconds;
    last_     = -1.0;
    intervals_.clear();
}

bool SwapPacingCheck::swap_finished(double now_seconds) {
    if (!watching_) return false;
    // The first swap only sets the reference time, so twelve intervals take thirteen swaps.
    if (last_ >= 0.0) intervals_.push_back(now_seconds - last_);
    last_ = now_seconds;
    if (static_cast<int>(intervals_.size()) < SWAPS_WATCHED) return false;
    watching_ = false;
    std::vector<double> sorted = intervals_;
    std::sort(sorted.begin(), sorted.end());
    // Index 6 of the 12 sorted values is the upper median, so a few stalled frames cannot hide
    // swaps that return at once.
    return sorted[sorted.size() / 2] < 0.9 * expected_;
}

} // namespace velumo
