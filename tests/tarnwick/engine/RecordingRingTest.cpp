// The recording ring: interleaving and the wrap at the end of the ring (two
// spans), whole buffers dropped and counted when full, the feed gate, the
// stop handshake against a running audio thread, and a producer and a
// consumer on two threads passing more than a ring's worth of samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "tarnwick/engine/RecordingRing.h"

using namespace tarnwick;

namespace {

constexpr uint64_t capacity = TarnwickRecordingRing::capacity;

// a buffer of n frames numbered from `first`: left = k, right = -k - 0.5
struct Buffer {
    std::vector<float> left, right;
    Buffer(uint64_t first, uint32_t n) : left(n), right(n) {
        for (uint32_t i = 0; i < n; ++i) {
            left[i]  = static_cast<float>(first + i);
            right[i] = -static_cast<float>(first + i) - 0.5f;
        }
    }
};

struct Drained {
    std::vector<float> samples;
    int                spans = 0;
};

Drained drain_all(TarnwickRecordingRing& ring) {
    Drained d;
    ring.drain([&](const float* data, uint64_t count) {
        d.samples.insert(d.samples.end(), data, data + count);
        ++d.spans;
    });
    return d;
}

// checks `samples` hold frames first, first + 1, ... in the Buffer pattern
::testing::AssertionResult holds_frames(const std::vector<float>& samples, uint64_t first) {
    if (samples.size() % 2 != 0) return ::testing::AssertionFailure() << "odd sample count " << samples.size();
    for (size_t j = 0; j < samples.size() / 2; ++j) {
        const float k = static_cast<float>(first + j);
        if (samples[2 * j] != k || samples[2 * j + 1] != -k - 0.5f) {
            return ::testing::AssertionFailure() << "frame " << j << " is (" << samples[2 * j] << ", "
                                                 << samples[2 * j + 1] << "), expected " << k;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(RecordingRing, WritesNothingUntilTheFeedStarts) {
    auto         ring = std::make_unique<TarnwickRecordingRing>();
    const Buffer b(0, 64);
    ring->write(b.left.data(), b.right.data(), 64);
    EXPECT_TRUE(drain_all(*ring).samples.empty());
    EXPECT_EQ(ring->written_frames(), 0u);
    EXPECT_EQ(ring->dropped_frames(), 0u);
    EXPECT_FALSE(ring->stop_feeding()); // nothing to stop

    ring->start_feeding();
    EXPECT_TRUE(ring->is_recording());
    ring->write(b.left.data(), b.right.data(), 64);
    const Drained d = drain_all(*ring);
    EXPECT_EQ(d.spans, 1);
    EXPECT_TRUE(holds_frames(d.samples, 0));
    EXPECT_EQ(d.samples.size(), 128u);
    EXPECT_EQ(ring->written_frames(), 64u);

    EXPECT_TRUE(ring->stop_feeding());
    EXPECT_FALSE(ring->is_recording());
    ring->write(b.left.data(), b.right.data(), 64);
    EXPECT_TRUE(drain_all(*ring).samples.empty());
    EXPECT_EQ(ring->written_frames(), 64u);
}

TEST(RecordingRing, ABufferAcrossTheEndComesOutInTwoSpans) {
    auto ring = std::make_unique<TarnwickRecordingRing>();
    ring->start_feeding();
    // 4,000 buffers of 131 frames: 1,048,000 samples, 576 short of the end
    uint64_t frame = 0;
    for (int i = 0; i < 4000; ++i, frame += 131) {
        const Buffer b(frame, 131);
        ring->write(b.left.data(), b.right.data(), 131);
        drain_all(*ring);
    }
    const Buffer crossing(frame, 500);
    ring->write(crossing.left.data(), crossing.right.data(), 500);
    const Drained d = drain_all(*ring);
    EXPECT_EQ(d.spans, 2);
    EXPECT_TRUE(holds_frames(d.samples, frame));
    EXPECT_EQ(d.samples.size(), 1000u);
    EXPECT_EQ(ring->written_frames(), frame + 500);
    EXPECT_EQ(ring->dropped_frames(), 0u);
}

TEST(RecordingRing, AFullRingDropsWholeBuffersAndCountsThem) {
    auto ring = std::make_unique<TarnwickRecordingRing>();
    ring->start_feeding();
    // fill to 100 samples (50 frames) short of full without draining
    const uint32_t big = static_cast<uint32_t>((capacity - 100) / 2);
    const Buffer   fill(0, big);
    ring->write(fill.left.data(), fill.right.data(), big);

    struct Case {
        uint32_t frames;
        bool     taken;
    };
    // 51 frames do not fit in 100 samples; 50 fill the ring exactly; then nothing fits
    const Case cases[] = {{51, false}, {50, true}, {1, false}, {64, false}};
    uint64_t   next = big, dropped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames");
        const Buffer b(next, c.frames);
        ring->write(b.left.data(), b.right.data(), c.frames);
        if (c.taken) {
            next += c.frames;
        } else {
            dropped += c.frames;
        }
        EXPECT_EQ(ring->written_frames(), next);
        EXPECT_EQ(ring->dropped_frames(), dropped);
    }
    // nothing of a dropped buffer reached the ring: the frames run on without a hole
    const Drained d = drain_all(*ring);
    EXPECT_EQ(d.samples.size(), capacity);
    EXPECT_TRUE(holds_frames(d.samples, 0));

    // once drained, the next buffer is taken
    const Buffer b(next, 64);
    ring->write(b.left.data(), b.right.data(), 64);
    EXPECT_TRUE(holds_frames(drain_all(*ring).samples, next));

    ring->stop_feeding();
    ring->reset();
    EXPECT_EQ(ring->written_frames(), 0u);
    EXPECT_EQ(ring->dropped_frames(), 0u);
    EXPECT_TRUE(drain_all(*ring).samples.empty());
}

TEST(RecordingRing, AfterStopNoWriteLands) {
    auto ring = std::make_unique<TarnwickRecordingRing>();
    ring->start_feeding();
    std::atomic<bool>     quit{false};
    std::atomic<uint64_t> calls{0};
    std::thread           audio([&] {
        const Buffer b(0, 32);
        while (!quit) {
            ring->write(b.left.data(), b.right.data(), 32);
            ring->drain([](const float*, uint64_t) {}); // keep room so every write is taken
            calls.fetch_add(1);
        }
    });
    while (ring->written_frames() < 32 * 100) std::this_thread::yield();
    ASSERT_TRUE(ring->stop_feeding());
    const uint64_t written = ring->written_frames();
    const uint64_t dropped = ring->dropped_frames();
    const uint64_t after   = calls.load();
    while (calls.load() < after + 100) std::this_thread::yield(); // the audio thread keeps calling write
    quit = true;
    audio.join();
    EXPECT_EQ(ring->written_frames(), written);
    EXPECT_EQ(ring->dropped_frames(), dropped);
}

TEST(RecordingRing, TwoThreadsPassEverySampleInOrder) {
    constexpr uint64_t total_frames = 1500000; // about three ring lengths
    constexpr uint32_t block        = 256;
    auto               ring         = std::make_unique<TarnwickRecordingRing>();
    ring->start_feeding();

    std::thread producer([&] {
        uint64_t frame = 0;
        while (frame < total_frames) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(block, total_frames - frame));
            const Buffer   b(frame, n);
            const uint64_t before = ring->written_frames();
            ring->write(b.left.data(), b.right.data(), n);
            if (ring->written_frames() != before) {
                frame += n;
            } else {
                std::this_thread::yield(); // dropped: a test producer may retry
            }
        }
    });

    uint64_t next     = 0;
    bool     in_order = true;
    while (next < total_frames && in_order) {
        ring->drain([&](const float* data, uint64_t count) {
            for (uint64_t i = 0; i + 1 < count; i += 2, ++next) {
                const float k = static_cast<float>(next);
                if (data[i] != k || data[i + 1] != -k - 0.5f) in_order = false;
            }
        });
        std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(next, total_frames);
    EXPECT_EQ(ring->written_frames(), total_frames);
    EXPECT_TRUE(ring->stop_feeding());
}
