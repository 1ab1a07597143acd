// The frame profiler: refresh counts at their borders, percentile indices,
// the report's timing (301st frame, then every 300) and its exact line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/view/FrameProfile.h"

using namespace tarnwick;

namespace {

// Times given to the profiler are in nanoseconds, while its intervals and report are in
// milliseconds.
constexpr int64_t ms = 1000000;

// the console lines that carry a profile report
std::vector<std::string> reports(const velumo_test::LogCapture& log) {
    std::vector<std::string> out;
    for (const std::string& line : log.console()) {
        // Cutting at the marker drops whatever the log puts before it, so a report can be compared
        // as an exact string.
        const size_t at = line.find("FRAMES ");
        if (at != std::string::npos) out.push_back(line.substr(at));
    }
    return out;
}

} // namespace

TEST(FrameProfile, RefreshCountsAtTheirBorders) {
    struct Case {
        float interval;
        int   bucket; // 0: one period ... 3: four or more
    };
    // The borders lie halfway between multiples of a 60 Hz period (16.67 ms): 1.5 periods are
    // 25.0, 2.5 are 41.67 and 3.5 are 58.33. An interval shorter than one period still counts as
    // one.
    const Case cases[] = {{0.0f, 0},  {1.0f, 0},  {16.7f, 0}, {24.9f, 0}, {25.0f, 1},
                          {41.6f, 1}, {41.7f, 2}, {58.3f, 2}, {58.4f, 3}, {500.0f, 3}};
    for (const Case& c : cases) {
        FrameProfile p;
        p.intervals = {c.interval};
        const FrameProfileStats s = p.statistics();
        for (int b = 0; b < 4; ++b) EXPECT_EQ(s.periods[b], b == c.bucket ? 1 : 0) << c.interval << " ms";
    }
}

TEST(FrameProfile, PercentilesTakeTheirIndexOfTheSortedIntervals) {
    FrameProfile p;
    for (int i = 300; i >= 1; --i) p.intervals.push_back(static_cast<float>(i)); // 1 .. 300, unsorted
    p.draw_times = {2.0f, 6.0f, 1.0f};
    const FrameProfileStats s = p.statistics();
    // Sorted, index i holds i + 1. The index is the fraction of 300: 150 gives 151, 285 gives 286
    // and 297 gives 298.
    EXPECT_EQ(s.p50, 151.0f);
    EXPECT_EQ(s.p95, 286.0f);
    EXPECT_EQ(s.p99, 298.0f);
    EXPECT_EQ(s.interval_max, 300.0f);
    // The rate comes from the mean interval, (1 + 300) / 2 = 150.5 ms, not from a mean of single
    // rates.
    EXPECT_FLOAT_EQ(s.fps, 1000.0f / 150.5f);
    EXPECT_EQ(s.draw_mean, 3.0f);
    EXPECT_EQ(s.draw_max, 6.0f);
}

TEST(FrameProfile, EmptySeriesGiveZeros) {
    const FrameProfile p;
    EXPECT_EQ(format_frame_profile(p.statistics()),
              "FRAMES fps(avg) 0.0 | interval ms p50 0.0 p95 0.0 p99 0.0 max 0.0 | draw ms avg 0.0 max 0.0 | "
              "vblanks 1:0 2:0 3:0 4+:0");
}

TEST(FrameProfile, ReportsAtTheEndOfFrame301AndThenEvery300) {
    velumo_test::LogCapture log;
    FrameProfile            p;
    int64_t                 now = 5 * ms;
    p.frame_end_at(now); // before any frame start: nothing
    EXPECT_TRUE(p.draw_times.empty());
    int frames = 0;
    // Intervals run from start to start: the draw time does not advance the clock.
    auto frame = [&](int64_t interval, int64_t draw) {
        now += interval;
        p.frame_begin_at(now);
        p.frame_end_at(now + draw);
        ++frames;
    };
    frame(0, 2 * ms); // the first frame has no interval
    EXPECT_TRUE(p.intervals.empty());
    while (frames < 300) frame(16666667, 2 * ms);
    EXPECT_TRUE(reports(log).empty());
    // Frame 301 brings the 300th interval. Its draw time makes the mean (300 x 2 + 4) / 301, still
    // printed as 2.0.
    frame(16666667, 4 * ms);
    ASSERT_EQ(reports(log).size(), 1u);
    EXPECT_EQ(reports(log)[0], "FRAMES fps(avg) 60.0 | interval ms p50 16.7 p95 16.7 p99 16.7 max 16.7 | draw ms "
                               "avg 2.0 max 4.0 | vblanks 1:300 2:0 3:0 4+:0");
    // A report empties the series but keeps its storage for the next 300.
    EXPECT_TRUE(p.intervals.empty());
    EXPECT_GE(p.intervals.capacity(), 300u);
    while (frames < 600) frame(33 * ms, 1 * ms);
    EXPECT_EQ(reports(log).size(), 1u);
    // The last start survives a report, so frames 302 to 600 gave 299 intervals of two periods;
    // this one, three periods long, completes the 300.
    frame(50 * ms, 1 * ms);
    ASSERT_EQ(reports(log).size(), 2u);
    EXPECT_NE(reports(log)[1].find("vblanks 1:0 2:299 3:1 4+:0"), std::string::npos) << reports(log)[1];
}
