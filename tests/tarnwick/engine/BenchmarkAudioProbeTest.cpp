// The live audio hook's probe: disabled it records nothing and hands out no
// stage counters; enabled it counts the callback's allocations, times every
// lock taken through it and records one block with the stage times x 16.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "tarnwick/engine/BenchmarkAudioProbe.h"

using namespace tarnwick;

namespace {

struct CountingMutex {
    int  locks = 0, unlocks = 0;
    void lock() { ++locks; }
    void unlock() { ++unlocks; }
};

} // namespace

TEST(BenchmarkAudioProbe, DisabledRecordsNothing) {
    Benchmark b;
    b.reserve();
    CountingMutex m;
    {
        BenchmarkAudioProbe probe(b);
        EXPECT_EQ(probe.stage_times(), nullptr);
        auto lock = probe.timed(m);
        std::lock_guard<decltype(lock)> hold(lock);
        auto p = std::make_unique<int>(1);
        probe.finish(3);
    }
    EXPECT_EQ(m.locks, 1);
    EXPECT_EQ(b.start_time.load(), 0u);
    EXPECT_EQ(b.underruns_seen, 0u);
}

TEST(BenchmarkAudioProbe, EnabledRecordsOneBlockWithItsAllocations) {
    Benchmark b;
    b.enabled = true;
    b.seconds = 5.0f;
    b.reserve();
    b.start_time        = monotonic_ns() - 1000000000ull; // the audio runs since a second
    b.first_frame_start = monotonic_ns() - 500000000ull;  // and the window opened half a second ago
    b.allocations_base_taken = true;
    b.allocations_base       = allocation_count.load();
    CountingMutex m;
    {
        BenchmarkAudioProbe probe(b);
        ASSERT_NE(probe.stage_times(), nullptr);
        auto lock = probe.timed(m);
        for (int chunk = 0; chunk < 3; ++chunk) {
            lock.lock();
            lock.unlock();
        }
        probe.stage_times()[2] = 1000; // as the render's sampled generator stage would
        auto p = std::make_unique<int>(1);
        probe.finish(2);
        probe.finish(2); // once only
        auto q = std::make_unique<int>(2); // after finish: not counted
        EXPECT_FALSE(tarnwick_count_allocations);
    }
    EXPECT_EQ(m.locks, 3);
    EXPECT_EQ(b.audio_compute.count.load(), 1u);
    EXPECT_FLOAT_EQ(b.audio_split[2].values[0], 0.016f); // 1000 ns x 16 in ms
    EXPECT_EQ(b.audio_allocations.load(), 1u);
    EXPECT_EQ(b.underrun_event_count.load(), 1u);
    EXPECT_EQ(b.underruns_seen, 2u);
}
