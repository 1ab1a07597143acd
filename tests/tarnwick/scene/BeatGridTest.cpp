// The QUANTIZE divisions and the quantised start beat.
#include <gtest/gtest.h>

#include "tarnwick/scene/BeatGrid.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"

using namespace tarnwick;

TEST(BeatGrid, SevenDivisionsInOrder) {
    const auto& d = quantize_divisions();
    ASSERT_EQ(d.size(), 7u);
    const char*  names[] = {"1/16", "1/8", "1/4", "1/2", "1", "2", "4"};
    const double beats[] = {0.0625, 0.125, 0.25, 0.5, 1, 2, 4};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(d[i].name, names[i]);
        EXPECT_EQ(d[i].beats, beats[i]);
    }
    EXPECT_EQ(&quantize_divisions(), &d); // one list
    EXPECT_EQ(find_quantize_index("1"), 4);
    EXPECT_EQ(find_quantize_index("1/3"), -1);
}

TEST(BeatGrid, QuantisedStartCaseTable) {
    struct Case {
        const char* division;
        double      beat, expected;
    } cases[] = {
        {"1", 3.98, 4.0},    // nearest point within 1/24 ahead
        {"1", 4.03, 4.0},    // 0.03 after the point still counts as on it
        {"1", 4.05, 5.0},    // too late: the next point
        {"1/16", 2.0, 2.0},  // on the grid
        {"1/16", 2.10, 2.125},
        {"4", 0.0, 0.0},
        {"4", 1.0, 4.0},
        {"1", 1.0 / 24.0, 0.0},       // exactly 1/24 after still counts
        {"1", -0.5, -0.0},   // halves away from zero: -1 is 0.5 away, the next point 0
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(quantized_start_beat(find_quantize_index(c.division), c.beat), c.expected)
            << c.division << " at " << c.beat;
    }
}

TEST(BeatGrid, InvalidIndexCountsAsOneBeat) {
    EXPECT_DOUBLE_EQ(quantized_start_beat(-1, 4.05), 5.0);
    EXPECT_DOUBLE_EQ(quantized_start_beat(99, 3.98), 4.0);
}

TEST(BeatGrid, ReadsTheSettingsAndTheClock) {
    const TarnwickGlobalSettings saved_settings = global_settings();
    const TransportClock         saved_clock    = transport_clock();
    global_settings().quantize                  = find_quantize_index("1/16");
    transport_clock().beat                      = 2.10;
    EXPECT_DOUBLE_EQ(quantized_start_beat(), 2.125);
    global_settings().quantize = find_quantize_index("1");
    transport_clock().beat     = 4.05;
    EXPECT_DOUBLE_EQ(quantized_start_beat(), 5.0);
    global_settings() = saved_settings;
    transport_clock() = saved_clock;
}
