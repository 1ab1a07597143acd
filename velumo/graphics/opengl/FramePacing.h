#pragma once
// Whether the buffer swap or the runtime's timer paces the frames, and which
// swap interval that takes.
//
// The swap paces only when the display's refresh rate is a near whole
// multiple of the target rate (within 5 %) or slower than it. A driver may
// accept a swap interval and still return from every swap at once (a
// virtual X server has no vertical blank), so a "buffer swap" decision is
// only provisional: SwapPacingCheck watches the intervals between the next
// swaps and withdraws the decision when they come clearly faster than the
// display would allow. The runtime would otherwise wait only three quarters
// of its interval and run a third too fast.
#include <cstdint>
#include <vector>

namespace velumo {

struct SwapIntervalChoice {
    int  interval    = 1;
    bool swap_paces  = false;
};

// The swap interval for a display refresh rate and a target frame rate (both
// in Hz; 0 or less when unknown or off), with `vsync` false meaning no wait.
SwapIntervalChoice choose_swap_interval(bool vsync, float refresh_rate, float target_rate);

// The last decision and what it was made for; floats are compared exactly.
struct FramePacingState {
    const void* window       = nullptr;
    int         vsync        = -1;
    float       target_rate  = -1.0f;
    float       frame_rate   = -1.0f; // the rate the line names
    float       refresh_rate = -1.0f;
    bool        result       = false;

    bool same_inputs(const void* w, int v, float refresh, float target, float frames) const {
        return w == window && v == vsync && refresh == refresh_rate && target == target_rate && frames == frame_rate;
    }
};

// Watches the swaps after a "buffer swap" decision.
class SwapPacingCheck {
public:
    static constexpr int SWAPS_WATCHED = 12;

    // starts watching for a swap that should take `expected_seconds` per frame
    void start(double expected_seconds);
    void stop() { watching_ = false; }
    bool watching() const { return watching_; }

    // Called after every swap with a steady clock in seconds. Returns true
    // once, when enough swaps were seen and their median interval is below
    // 0.9 of the expected one: the swap does not wait.
    bool swap_finished(double now_seconds);

private:
    bool                watching_ = false;
    double              expected_ = 0.0;
    double              last_     = -1.0;
    std::vector<double> intervals_;
};

} // namespace velumo
