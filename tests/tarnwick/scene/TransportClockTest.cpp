// The transport clock and the settings accessor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"

using namespace tarnwick;

// Checks that a fresh transport clock is all zero, that the clock and settings accessors return
// the same object on repeated calls, and that a restart for a new project clears the position
// while counting itself.
TEST(TransportClock, StartsAtZero) {
    const TransportClock fresh;
    EXPECT_EQ(fresh.restart_count, 0);
    EXPECT_EQ(fresh.beat, 0.0);
    EXPECT_EQ(fresh.previous_beat, 0.0);
    EXPECT_EQ(fresh.base_beat, 0.0);
    EXPECT_EQ(fresh.samples_since_base, 0u);
    EXPECT_EQ(fresh.last_bpm, 0.0f);
    EXPECT_EQ(fresh.last_rate, 0.0f);
}

TEST(TransportClock, OneClockAndOneSettingsObject) {
    EXPECT_EQ(&transport_clock(), &transport_clock());
    EXPECT_EQ(&global_settings(), &global_settings());
}

TEST(TransportClock, NewProjectRestartsSoTheNextSampleIsANewStep) {
    TransportClock clock;
    clock.restart_count      = 4;
    clock.beat               = 17.3;
    clock.previous_beat      = 17.29;
    clock.base_beat          = 16;
    clock.samples_since_base = 12345;
    clock.last_bpm           = 120;
    clock.restart_for_new_project();
    EXPECT_EQ(clock.restart_count, 5);
    EXPECT_EQ(clock.beat, 0.0);
    // With -1 the previous step is floor(24 * -1) = -24 and the current one 0, so the first sample
    // counts as a new step. A previous beat of 0 would give 0 for both, and that step would be
    // missed.
    EXPECT_EQ(clock.previous_beat, -1.0);
    EXPECT_EQ(clock.base_beat, 0.0);
    EXPECT_EQ(clock.samples_since_base, 0u);
    EXPECT_EQ(clock.last_bpm, 120.0f); // kept: the next rebase reads the tempo again
    EXPECT_NE(std::floor(24 * clock.beat), std::floor(24 * clock.previous_beat));
}

TEST(TransportClock, RestartCountWrapsInsteadOfOverflowing) {
    TransportClock clock;
    // Signed overflow is undefined in C++, so the count must reach the minimum by wrapping, not by
    // a plain increment.
    clock.restart_count = std::numeric_limits<int32_t>::max();
    clock.restart_for_new_project();
    EXPECT_EQ(clock.restart_count, std::numeric_limits<int32_t>::min());
}
