// The swap-interval choice for refresh and target rates, and the check that
// withdraws a "buffer swap" decision when the swaps come faster than the
// display could show them.
#include <gtest/gtest.h>

#include "velumo/graphics/opengl/FramePacing.h"

namespace velumo_test {
namespace {

using velumo::choose_swap_interval;
using velumo::SwapIntervalChoice;
using velumo::SwapPacingCheck;

TEST(FramePacingTest, SwapIntervalForRefreshAndTarget) {
    struct Case {
        bool  vsync;
        float refresh, target;
        int   interval;
        bool  paces;
    };
    // The swap paces the frames when the refresh rate is close to a whole multiple of the target:
    // 120 / 60 gives interval 2, 240 / 60 gives 4, and 59.94 and 61 still count as 1. 75 / 60 =
    // 1.25 and 144 / 60 = 2.4 do not fit, so the interval stays 1 without pacing. A rate of 0 does
    // the same.
    const Case cases[] = {
        {true, 60.0f, 60.0f, 1, true},    {true, 120.0f, 60.0f, 2, true},  {true, 59.94f, 60.0f, 1, true},
        {true, 61.0f, 60.0f, 1, true},    {true, 75.0f, 60.0f, 1, false},  {true, 144.0f, 60.0f, 1, false},
        {true, 30.0f, 60.0f, 1, true},    {true, 60.0f, 0.0f, 1, false},   {true, 0.0f, 60.0f, 1, false},
        {false, 60.0f, 60.0f, 0, false},  {true, 240.0f, 60.0f, 4, true},
    };
    for (const Case& c : cases) {
        const SwapIntervalChoice choice = choose_swap_interval(c.vsync, c.refresh, c.target);
        EXPECT_EQ(choice.interval, c.interval) << c.refresh << " Hz, target " << c.target;
        EXPECT_EQ(choice.swap_paces, c.paces) << c.refresh << " Hz, target " << c.target;
    }
}

// feeds the check swaps `step` seconds apart; the swap after which it answered, or -1
int swaps_until_verdict(SwapPacingCheck& check, double step, bool& verdict) {
    double now = 10.0;
    for (int swap = 0; swap < 100; ++swap) {
        // Read before the swap, so the return marks the very swap that ended the watch; a check
        // that was never started runs through to -1.
        const bool watching = check.watching();
        verdict             = check.swap_finished(now);
        if (watching && !check.watching()) return swap;
        now += step;
    }
    return -1;
}

TEST(FramePacingTest, SwapsFasterThanTheDisplayWithdrawTheDecision) {
    SwapPacingCheck check;
    check.start(1.0 / 60.0);
    bool verdict = false;
    // Swaps come 12.5 ms apart against a period of 16.7 ms. The index counts from 0 and the first
    // swap has none before it, so the answer falls after SWAPS_WATCHED intervals.
    EXPECT_EQ(swaps_until_verdict(check, 0.75 / 60.0, verdict), SwapPacingCheck::SWAPS_WATCHED);
    EXPECT_TRUE(verdict);
}

TEST(FramePacingTest, SwapsAtOrBelowTheDisplayRateKeepIt) {
    for (double step : {1.0 / 60.0, 1.0 / 30.0}) {
        SwapPacingCheck check;
        check.start(1.0 / 60.0);
        // Starts as the opposite of the expected answer, so the false has to come from the check.
        bool verdict = true;
        EXPECT_GE(swaps_until_verdict(check, step, verdict), 0);
        EXPECT_FALSE(verdict) << step;
    }
}

TEST(FramePacingTest, NotWatchingAnswersNothing) {
    SwapPacingCheck check;
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(check.swap_finished(i * 0.001));
    // A period of 0 gives nothing to compare with, so start() does not begin a watch.
    check.start(0.0);
    EXPECT_FALSE(check.watching());
}

} // namespace
} // namespace velumo_test
