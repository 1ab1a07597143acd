// The benchmark record: series sizes, the measurement window for audio blocks
// and frames, underrun events, the allocation counter (this test program
// links the application's allocation hooks), the statistics text, JSON
// strings and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/engine/AllocationCounting.h"
#include "tarnwick/engine/Benchmark.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;
using velumo_test::LogCapture;
using velumo_test::TempDir;

namespace {

constexpr uint64_t second_ns = 1000000000ull;

std::string statistics_of(const std::vector<float>& values) {
    SampleSeries s;
    s.reserve(values.size() + 3);
    for (float v : values) s.record(v);
    return format_statistics(s);
}

// a block with no stage times; `at` seconds after a start at 100 s
void audio_block(Benchmark& b, double at, uint32_t underruns = 0) {
    const uint64_t stages[5] = {1000000, 2000000, 3000000, 4000000, 5000000};
    b.record_audio_block(100 * second_ns + static_cast<uint64_t>(at * 1e9), 250000, 1500000, stages, underruns);
}

// a frame that starts `at` seconds after 100 s and takes 6 ms
FrameStamps frame_at(double at) {
    FrameStamps s;
    s.frame_start   = 100 * second_ns + static_cast<uint64_t>(at * 1e9);
    s.lock_acquired = s.frame_start + 1000000;
    s.update_done   = s.frame_start + 3000000;
    s.lock_released = s.frame_start + 4000000;
    s.frame_end     = s.frame_start + 6000000;
    return s;
}

} // namespace

TEST(Benchmark, StatisticsTable) {
    struct Case {
        std::vector<float> values;
        const char*        text;
    };
    const Case cases[] = {
        {{}, "{\"p50\": 0.0000, \"p95\": 0.0000, \"p99\": 0.0000, \"max\": 0.0000, \"mean\": 0.0000, \"count\": 0}"},
        {{2.5f}, "{\"p50\": 2.5000, \"p95\": 2.5000, \"p99\": 2.5000, \"max\": 2.5000, \"mean\": 2.5000, \"count\": 1}"},
        {{1.0f, 0.25f, 0.25f, 0.25f},
         "{\"p50\": 0.2500, \"p95\": 1.0000, \"p99\": 1.0000, \"max\": 1.0000, \"mean\": 0.4375, \"count\": 4}"},
    };
    for (const Case& c : cases) EXPECT_EQ(statistics_of(c.values), c.text);

    // 100 values 1..100: p50 index 50, p95 index 95, p99 index 99
    std::vector<float> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(static_cast<float>(i));
    EXPECT_EQ(statistics_of(hundred),
              "{\"p50\": 51.0000, \"p95\": 96.0000, \"p99\": 100.0000, \"max\": 100.0000, \"mean\": 50.5000, "
              "\"count\": 100}");
}

TEST(Benchmark, ReserveSizesEverySeriesAndAFullSeriesDropsValues) {
    Benchmark b;
    b.seconds = 10.0f;
    b.reserve();
    EXPECT_EQ(b.audio_compute.values.size(), 18000u);
    EXPECT_EQ(b.frame_second_window.values.size(), 18000u);
    EXPECT_EQ(b.audio_split[4].values.size(), 18000u);
    EXPECT_EQ(b.underrun_events.size(), 4096u);

    b.seconds = -5.0f; // nothing sensible to size: no room, no crash
    b.reserve();
    EXPECT_EQ(b.audio_compute.values.size(), 0u);
    b.audio_compute.record(1.0f);
    EXPECT_EQ(b.audio_compute.count.load(), 0u);
}

// A day-long run measures in the storage of a short one: the first values
// stay exact, the rest go to the histogram, and nothing is dropped.
TEST(Benchmark, StorageDoesNotGrowWithTheLengthOfTheRun) {
    Benchmark b;
    b.seconds = 3600.0f;
    b.reserve();
    const size_t hour = b.audio_compute.values.capacity() + b.audio_compute.histogram.size();
    b.seconds         = 86400.0f;
    b.reserve();
    EXPECT_EQ(b.audio_compute.values.capacity() + b.audio_compute.histogram.size(), hour);
    EXPECT_LE(b.audio_compute.values.size(), SampleSeries::max_exact_values);
}

// Past the kept values the percentiles come from the histogram: within 0.4 %
// of the exact ones (by the same rank), with count, max and mean exact.
TEST(Benchmark, PercentilesPastTheKeptValuesAreWithinTheHistogramsPrecision) {
    SampleSeries s;
    s.reserve(1000); // far fewer than the values below
    const int n = 200000;
    // 0 ms for a tenth of the blocks, the rest spread from 0.01 to 20 ms, out of order
    std::vector<float> all;
    for (int i = 0; i < n; ++i) {
        const int   k = (i * 7919) % n;
        const float v = k < n / 10 ? 0.0f : 0.01f * std::pow(2000.0f, static_cast<float>(k) / n);
        all.push_back(v);
        s.record(v);
    }
    std::vector<float> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0;
    for (float v : all) sum += v;

    auto json = velumo::parse_json_object("{\"s\": " + format_statistics(s) + "}", "statistics");
    ASSERT_NE(json, nullptr);
    auto* st = json->getJSONObject("s");
    EXPECT_EQ(st->getInt("count"), n);
    EXPECT_NEAR(st->getFloat("max"), sorted.back(), 1e-4);
    EXPECT_NEAR(st->getFloat("mean"), sum / n, 1e-4);
    for (const auto& [key, fraction] : {std::pair{"p50", 0.5}, std::pair{"p95", 0.95}, std::pair{"p99", 0.99}}) {
        const double exact = sorted[static_cast<size_t>(fraction * n)];
        EXPECT_NEAR(st->getFloat(key), exact, exact * 0.004 + 1e-4) << key;
    }
}

TEST(Benchmark, AudioBlocksAreRecordedInsideTheWindowOnly) {
    Benchmark b;
    b.seconds = 2.0f;
    b.reserve();
    allocation_count += 5;
    audio_block(b, 0.0); // sets the start
    EXPECT_EQ(b.start_time.load(), 100 * second_ns);
    audio_block(b, 0.2, 1); // an underrun before the window
    audio_block(b, 0.49);
    EXPECT_EQ(b.audio_compute.count.load(), 0u);
    EXPECT_FALSE(b.allocations_base_taken);

    b.record_frame(frame_at(0.5)); // the first frame opens the window
    audio_block(b, 0.5);           // the allocation base is taken here
    allocation_count += 3;
    audio_block(b, 1.0, 2);
    audio_block(b, 2.49);
    audio_block(b, 2.5); // closed
    EXPECT_EQ(b.audio_compute.count.load(), 3u);
    EXPECT_EQ(b.audio_allocations.load(), 3u);
    EXPECT_FLOAT_EQ(b.audio_compute.values[0], 1.5f);
    EXPECT_FLOAT_EQ(b.audio_lock_wait.values[0], 0.25f);
    EXPECT_FLOAT_EQ(b.audio_split[3].values[2], 4.0f);

    ASSERT_EQ(b.underrun_event_count.load(), 2u);
    EXPECT_NEAR(b.underrun_events[0].time, 0.2, 1e-9);
    EXPECT_EQ(b.underrun_events[0].phase, PHASE_STARTUP);
    const std::string report = b.report_text();
    EXPECT_NE(report.find("\"underruns\": {\"total\": 2, \"after_startup\": 1, \"events\": [{\"time\": 0.200, "
                          "\"phase\": \"startup\"}, {\"time\": 1.000, \"phase\": \"steady\"}]}"),
              std::string::npos)
        << report;
}

TEST(Benchmark, OfflineRecordsFromTheFirstBlock) {
    Benchmark b;
    b.offline = true;
    b.seconds = 1.0f;
    b.reserve();
    audio_block(b, 0.0);
    EXPECT_EQ(b.audio_compute.count.load(), 1u);
    EXPECT_TRUE(b.allocations_base_taken);
}

// The window opens with the first frame, whenever it comes (seconds after
// the audio on a loaded machine) and whether or not the audio runs yet: the
// first frame is measured, with no interval of its own, and so is every
// frame that starts within `seconds` of it.
TEST(Benchmark, FramesAreMeasuredFromTheFirst) {
    Benchmark b;
    b.seconds = 2.0f;
    b.reserve();
    audio_block(b, 0.0);
    b.record_frame(frame_at(7.0)); // long after the audio's start
    ASSERT_EQ(b.frame_draw.count.load(), 1u);
    EXPECT_EQ(b.frame_interval.count.load(), 0u);
    EXPECT_NEAR(b.frame_draw.values[0], 6.0f, 1e-4f);
    EXPECT_NEAR(b.frame_lock_held.values[0], 3.0f, 1e-4f);
    EXPECT_NEAR(b.frame_update.values[0], 2.0f, 1e-4f);
    EXPECT_EQ(b.frame_scene.values[0], 0.0f); // scene_drawn never taken

    b.record_frame(frame_at(7.02)); // its interval reaches back to the first
    ASSERT_EQ(b.frame_interval.count.load(), 1u);
    EXPECT_NEAR(b.frame_interval.values[0], 20.0f, 1e-3f);

    FrameStamps no_lock = frame_at(7.1);
    no_lock.lock_acquired = 0;
    b.record_frame(no_lock);
    EXPECT_EQ(b.frame_lock_wait.values[2], 0.0f);
    EXPECT_EQ(b.frame_lock_held.values[2], 0.0f);
    EXPECT_EQ(b.frame_update.values[2], 0.0f);
    EXPECT_NEAR(b.frame_draw.values[2], 6.0f, 1e-4f);

    b.record_frame(frame_at(8.99));
    b.record_frame(frame_at(9.0)); // the window has closed
    EXPECT_EQ(b.frame_draw.count.load(), 4u);
    EXPECT_EQ(b.last_frame_start, frame_at(9.0).frame_start);

    Benchmark no_audio_yet;
    no_audio_yet.seconds = 2.0f;
    no_audio_yet.reserve();
    no_audio_yet.record_frame(frame_at(1.0));
    EXPECT_EQ(no_audio_yet.frame_draw.count.load(), 1u);
}

// The audio blocks are counted over the measured time: from the first
// frame's start, known to the audio thread as that frame starts, until
// `seconds` later or until the last measured frame ends. A first frame that
// takes longer than the whole window (seconds on a loaded machine) counts
// the blocks played while it was drawn. Each row: a first frame drawn from
// 0.5 s to 6.5 s with a 2 s window, and one block.
TEST(Benchmark, AudioBlocksAreCountedOverTheMeasuredFrames) {
    struct Case {
        const char* name;
        double      block_at;
        bool        after_the_frame; // recorded once the frame was recorded
        bool        counted;
    };
    const Case cases[] = {
        {"before the first frame", 0.4, false, false},
        {"as the first frame starts", 0.5, false, true},
        {"while it is drawn, in the window", 1.0, false, true},
        {"while it is drawn, past the window", 6.0, false, true},
        {"played before its end, recorded after", 6.4, true, true},
        {"after its end, past the window", 6.6, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Benchmark b;
        b.seconds = 2.0f;
        b.reserve();
        audio_block(b, 0.0); // the device ran before the first frame
        FrameStamps first = frame_at(0.5);
        first.frame_end   = first.frame_start + 6 * second_ns;
        b.frame_started(first.frame_start);
        if (c.after_the_frame) b.record_frame(first);
        audio_block(b, c.block_at);
        EXPECT_EQ(b.audio_compute.count.load(), c.counted ? 1u : 0u);
        EXPECT_EQ(b.audio_lock_wait.count.load(), c.counted ? 1u : 0u);
    }

    // a later frame that starts past the window measures nothing, nor the blocks played while it is drawn
    Benchmark b;
    b.seconds = 2.0f;
    b.reserve();
    b.frame_started(frame_at(0.5).frame_start);
    b.record_frame(frame_at(0.5));
    b.frame_started(frame_at(2.6).frame_start);
    audio_block(b, 2.61);
    EXPECT_EQ(b.audio_compute.count.load(), 0u);
    b.record_frame(frame_at(2.6));
    EXPECT_EQ(b.frame_draw.count.load(), 1u);
}

// An underrun is labelled with the phase it came in: before the first frame
// starts, while that frame is drawn, and once it has ended (the second
// frame and every later one are steady).
TEST(Benchmark, UnderrunsAreLabelledWithThePhaseTheyCameIn) {
    Benchmark b;
    b.seconds = 10.0f;
    b.reserve();
    audio_block(b, 0.0);
    audio_block(b, 0.1, 1); // before the first frame
    b.frame_started(frame_at(0.5).frame_start);
    audio_block(b, 0.502, 2); // while the first frame is drawn
    b.record_frame(frame_at(0.5));
    audio_block(b, 0.51, 3); // between the two frames
    b.frame_started(frame_at(0.52).frame_start);
    audio_block(b, 0.522, 4); // while the second frame is drawn
    b.record_frame(frame_at(0.52));
    b.frame_started(frame_at(0.54).frame_start);
    audio_block(b, 0.542, 5); // and the third
    ASSERT_EQ(b.underrun_event_count.load(), 5u);
    std::vector<std::string> phases;
    for (size_t i = 0; i < 5; ++i) phases.emplace_back(benchmark_phase_name(static_cast<uint32_t>(b.underrun_events[i].phase)));
    EXPECT_EQ(phases, (std::vector<std::string>{"startup", "first_frame", "steady", "steady", "steady"}));
}

// A finished run whose report would hold nothing of what it names ends with
// one line naming it instead: no frame measured, or no audio block in the
// measured time.
TEST(Benchmark, NothingMeasuredNamesWhatTheReportWouldLack) {
    struct Case {
        bool        frame, block;
        const char* missing;
    };
    const Case cases[] = {
        {true, true, nullptr},
        {false, true, "frame"},
        {true, false, "audio block"},
        {false, false, "frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frame ? "a frame" : "no frame") + (c.block ? ", a block" : ", no block"));
        Benchmark b;
        b.seconds = 5.0f;
        b.reserve();
        if (c.frame) b.frame_draw.record(16.0f);
        if (c.block) b.audio_compute.record(1.0f);
        const char* got = b.nothing_measured();
        EXPECT_EQ(got == nullptr ? std::string("(none)") : std::string(got),
                  c.missing == nullptr ? std::string("(none)") : std::string(c.missing));
    }
}

// The run ends a little after the window closes, once the audio device has
// run at all (a device that never runs is told by audio_absent_at).
TEST(Benchmark, FinishesMoreThanSecondsPlusTwoTenthsAfterTheFirstFrame) {
    Benchmark b;
    b.seconds = 10.0f;
    b.reserve();
    EXPECT_FALSE(b.finished_at(1000 * second_ns)); // no frame yet
    b.record_frame(frame_at(5.0));
    EXPECT_FALSE(b.finished_at(1000 * second_ns)); // no audio yet
    audio_block(b, 0.0);
    EXPECT_FALSE(b.finished_at(115 * second_ns + 190000000ull));
    EXPECT_TRUE(b.finished_at(115 * second_ns + 210000000ull));
}

TEST(Benchmark, JsonStringsTable) {
    struct Case {
        std::string text, quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"C:\\\"x\"", "\"C:\\\\\\\"x\\\"\""},
        {"a\tb\nc\x1f", "\"abc\""},
        {"Grüße ♪ 𝄞", "\"Grüße ♪ 𝄞\""},
        {"a\xff" "b", "\"a\\ufffdb\""},
        {"\xc3", "\"\\ufffd\""},                     // cut short
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},          // overlong '/'
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""}, // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(json_quote(c.text), c.quoted) << c.text;
}

TEST(Benchmark, TheReportParsesAndCarriesItsFields) {
    Benchmark b;
    b.offline = true;
    b.project = "my \"odd\"\\project\x01";
    b.seconds = 1.5f;
    b.set_audio_config(1024, 48000);
    b.set_window(0, 0, 0, 0, 0, false, "");
    b.reserve();
    audio_block(b, 0.0);

    auto json = velumo::parse_json_object(b.report_text(), "report");
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getString("mode"), "offline");
    EXPECT_EQ(json->getString("version"), "0.5.1");
    EXPECT_EQ(json->getString("project"), "my \"odd\"\\project");
    EXPECT_FALSE(json->getString("build").empty());
    EXPECT_FLOAT_EQ(json->getFloat("seconds"), 1.5f);
    EXPECT_NEAR(json->getJSONObject("audio_config")->getFloat("block_ms"), 21.3333f, 1e-3f);
    EXPECT_EQ(json->getJSONObject("window")->getInt("second_height"), 0);
    EXPECT_EQ(json->getJSONObject("frames")->getJSONObject("second_window")->getInt("count"), 0);
    auto* split = json->getJSONObject("audio")->getJSONObject("split");
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->getJSONObject("reverb")->getInt("count"), 1);
    EXPECT_EQ(json->getJSONObject("allocations")->getInt("audio_thread"), 0);
    for (const char* key : {"model", "cpu", "gpu", "os"})
        EXPECT_TRUE(json->getJSONObject("machine")->hasKey(key)) << key;
}

TEST(Benchmark, WriteReportWritesTheFileOrWarns) {
    TempDir   dir;
    Benchmark b;
    b.reserve();
    b.report = (dir / "r.json").string();
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(b.write_report());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, velumo_test::read_file(dir / "r.json"));
        EXPECT_TRUE(log.problems().empty());
    }
    b.report = dir.path().string(); // a folder is refused and stays a folder
    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(b.write_report());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.problems().size(), 1u);
    EXPECT_TRUE(log.contains("Failed to write to file: " + dir.path().string() + " ('write_report' :: "));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST(AllocationCounting, CountsTheFlaggedThreadOnly) {
    uint64_t before = allocation_count.load();
    {
        CountAllocations counting;
        auto             a = std::make_unique<int>(1);
        auto             b = std::make_unique<int[]>(4);
        std::vector<int> v(10);
        EXPECT_TRUE(a && b && !v.empty());
    }
    EXPECT_EQ(allocation_count.load() - before, 3u);

    // another thread's allocations are not counted, whatever this thread's flag says
    before = allocation_count.load();
    {
        CountAllocations counting;
        std::thread      other([] {
            for (int i = 0; i < 1000; ++i) auto c = std::make_unique<int>(i);
        });
        other.join();
    }
    EXPECT_LT(allocation_count.load() - before, 100u);

    before = allocation_count.load();
    auto d = std::make_unique<int>(3);
    EXPECT_EQ(allocation_count.load(), before);
    EXPECT_FALSE(tarnwick_count_allocations);
}
