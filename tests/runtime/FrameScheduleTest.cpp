#include <gtest/gtest.h>

#include "velumo/runtime/FrameSchedule.h"

using namespace velumo;

namespace {
constexpr int64_t NS = 1000000000;
}

TEST(FrameSchedule, PacingIsAskedForOnlyWhileASleepCouldOvershootAFrame) {
    EXPECT_FLOAT_EQ(pacing_request(0.016, 1.0 / 60.0), 60.0f);
    EXPECT_FLOAT_EQ(pacing_request(0.016, 1.0 / 30.0), 0.0f); // 0.032 is not above 1/30
    EXPECT_FLOAT_EQ(pacing_request(0.016, 0.1), 0.0f);
    EXPECT_FLOAT_EQ(pacing_request(0.016, 0.0), 0.0f); // "draw every turn" has no rate to pace to
}

TEST(FrameSchedule, PacedFramesAimAtThreeQuartersOfTheInterval) {
    EXPECT_DOUBLE_EQ(frame_target(0.02, true), 0.015);
    EXPECT_DOUBLE_EQ(frame_target(0.02, false), 0.02);
}

TEST(FrameSchedule, ScheduleAdvancesByOneIntervalUnlessTwoIntervalsLate) {
    const double  interval = 1.0 / 60.0;
    const int64_t last     = 10 * NS;
    // 0.025 s after the schedule point: exactly one interval further, so the
    // next frame is due about 0.0083 s after this one
    const int64_t on_time = last + NS / 40;
    EXPECT_EQ(next_schedule_point(last, on_time, 0.025, interval, false), last + 16666666);
    // 0.05 s: more than two intervals late, a new schedule starts now
    const int64_t late = last + NS / 20;
    EXPECT_EQ(next_schedule_point(last, late, 0.05, interval, false), late);
    // paced frames always start from the moment they were drawn
    EXPECT_EQ(next_schedule_point(last, on_time, 0.025, interval, true), on_time);
}

TEST(FrameSchedule, TurnSleepsNinetyFivePercentOfTheSmallerWait) {
    EXPECT_EQ(turn_sleep_ns(0.016, std::nullopt), 15200000); // no frame due: the cap
    EXPECT_EQ(turn_sleep_ns(0.016, 0.010), 9500000);
    EXPECT_EQ(turn_sleep_ns(0.016, 0.020), 15200000);
    EXPECT_EQ(turn_sleep_ns(0.016, -0.001), 0); // already late: no sleep
    EXPECT_EQ(turn_sleep_ns(0.0, 0.010), 0);
}
