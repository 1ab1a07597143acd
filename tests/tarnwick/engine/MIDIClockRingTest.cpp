// The MIDI clock ring: order across the wrap of its slots, a full ring that
// drops new events and keeps the old ones in order, the gate, and a producer
// and a consumer on two threads handing over every event once, in order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "tarnwick/engine/MIDIClockRing.h"
#include "tarnwick/engine/MIDIClockTime.h"

using namespace tarnwick;
using Event = TarnwickMIDIClockRing::Event;

namespace {

std::vector<Event> drain_all(TarnwickMIDIClockRing& ring) {
    std::vector<Event> out;
    ring.drain([&](const Event& e) { out.push_back(e); });
    return out;
}

} // namespace

TEST(MIDIClockRing, KeepsOrderAcrossTheWrapOfItsSlots) {
    auto    ring = std::make_unique<TarnwickMIDIClockRing>();
    int64_t next = 0, expected = 0;
    // batches of 300 carry the slots past 1024 several times
    for (int batch = 0; batch < 12; ++batch) {
        for (int i = 0; i < 300; ++i, ++next) {
            ASSERT_TRUE(ring->push(TarnwickMIDIClockRing::status_clock, static_cast<double>(next)));
        }
        for (const Event& e : drain_all(*ring)) {
            ASSERT_EQ(e.time_ms, static_cast<double>(expected++));
            ASSERT_EQ(e.status, TarnwickMIDIClockRing::status_clock);
        }
        ASSERT_EQ(ring->pending(), 0u);
    }
    EXPECT_EQ(expected, 3600);
}

TEST(MIDIClockRing, AFullRingDropsTheNewEventAndKeepsTheOld) {
    auto ring = std::make_unique<TarnwickMIDIClockRing>();
    // start off slot 0 so the full ring also wraps
    for (int i = 0; i < 500; ++i) ring->push(TarnwickMIDIClockRing::status_clock, -1.0);
    drain_all(*ring);

    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(ring->push(TarnwickMIDIClockRing::status_clock, i));
    EXPECT_FALSE(ring->push(TarnwickMIDIClockRing::status_stop, 1024.0));
    EXPECT_FALSE(ring->push(TarnwickMIDIClockRing::status_stop, 1025.0));
    EXPECT_EQ(ring->pending(), 1024u);

    const std::vector<Event> events = drain_all(*ring);
    ASSERT_EQ(events.size(), 1024u);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].time_ms, static_cast<double>(i));
        EXPECT_EQ(events[i].status, TarnwickMIDIClockRing::status_clock);
    }
    // room again once the consumer has caught up
    EXPECT_TRUE(ring->push(TarnwickMIDIClockRing::status_start, 2000.0));
    const std::vector<Event> after = drain_all(*ring);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].status, TarnwickMIDIClockRing::status_start);
}

TEST(MIDIClockRing, ResetEmptiesAndTheGateStartsClosed) {
    auto ring = std::make_unique<TarnwickMIDIClockRing>();
    EXPECT_FALSE(ring->is_enabled());
    for (int i = 0; i < 10; ++i) ring->push(TarnwickMIDIClockRing::status_clock, i);
    ring->reset();
    EXPECT_EQ(ring->pending(), 0u);
    EXPECT_TRUE(drain_all(*ring).empty());
    ring->set_enabled(true);
    EXPECT_TRUE(ring->is_enabled());
    ring->set_enabled(false);
    EXPECT_FALSE(ring->is_enabled());
}

TEST(MIDIClockRing, TwoThreadsHandOverEveryEventInOrder) {
    constexpr int64_t total = 200000;
    auto              ring  = std::make_unique<TarnwickMIDIClockRing>();
    ring->set_enabled(true);
    std::atomic<bool> producer_done{false};

    std::thread producer([&] {
        for (int64_t i = 0; i < total;) {
            const uint8_t status = i % 24 == 0 ? TarnwickMIDIClockRing::status_start : TarnwickMIDIClockRing::status_clock;
            if (ring->push(status, static_cast<double>(i))) {
                ++i;
            } else {
                std::this_thread::yield(); // full: a test producer may retry, the audio thread drops
            }
        }
        producer_done = true;
    });

    int64_t expected = 0;
    bool    in_order = true;
    while (expected < total && in_order) {
        ring->drain([&](const Event& e) {
            const uint8_t status =
                expected % 24 == 0 ? TarnwickMIDIClockRing::status_start : TarnwickMIDIClockRing::status_clock;
            if (e.time_ms != static_cast<double>(expected) || e.status != status) in_order = false;
            ++expected;
        });
        if (producer_done && ring->pending() == 0) break;
    }
    producer.join();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(expected, total);
}

TEST(MIDIClockTime, CountsWholeMillisecondsFromOneOrigin) {
    const int64_t first = clock_now_ms();
    EXPECT_GE(first, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    int64_t other_thread = -1;
    std::thread([&] { other_thread = clock_now_ms(); }).join();
    EXPECT_GE(other_thread, first + 3); // same origin on every thread
    EXPECT_GE(clock_now_ms(), other_thread);
}
