// MIDI clock messages from the audio block loop into the clock ring: the
// running clock while stopped, Start and Clock 0 at the first start, Stop,
// Start and Clock 0 for ALIGN, Continue after a plain stop, no catch-up burst
// after a full ring, the offset, a closed gate, and the delay-locked loop
// over jittered callbacks.
//
// Each fixture starts a buffer at 1000 ms with 48,000 frames at 48 kHz (2000 ms
// of latency) and stretches the loop's block end so that a sample lasts 0.4 ms
// on the stamps: the stamp of sample n is 3000 + 0.4 n + adjust, and since the
// 1 ms of an early message is not a whole number of samples, the sample and
// the adjust of every event can be read back from its stamp.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/MIDIClockProducer.h"
#include "tarnwick/engine/MIDIClockRing.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"

using namespace tarnwick;

namespace {

using Ring = TarnwickMIDIClockRing;

struct Seen {
    uint8_t status;
    double  sample; // from the stamp, before the adjust
    double  adjust; // the stamp's distance from its sample's time: 0 or -1
};

class MIDIClock : public ::testing::Test {
protected:
    TarnwickScene         root;
    std::unique_ptr<Ring> ring = std::make_unique<Ring>();

    void SetUp() override {
        audio_loop_state()               = AudioLoopState{};
        audio_loop_state().root_scene    = &root;
        audio_loop_state().current_scene = &root;
        transport_clock()                = TransportClock{};
        global_settings()                = TarnwickGlobalSettings{}; // 120 bpm
        midi_clock_producer().reset();
        midi_clock_producer().connect(ring.get(), 0.0f);
        ring->set_enabled(true);
        midi_clock_producer().begin_buffer(1000.0, 48000, 48000);
        midi_clock_producer().dll_t1 = 1000.0 + 48000 * 0.4;
    }
    void TearDown() override {
        ring->set_enabled(false);
        midi_clock_producer().connect(nullptr, 0.0f);
        midi_clock_producer().reset();
        audio_loop_state() = AudioLoopState{};
        transport_clock()  = TransportClock{};
    }

    void render(uint32_t frames, bool playing) {
        audio_loop_state().playing = playing;
        std::vector<float> left(frames), right(frames);
        render_audio_block(left.data(), right.data(), frames, 48000, nullptr);
    }

    // everything pushed so far
    std::vector<Seen> drain() {
        std::vector<Seen> seen;
        ring->drain([&](const Ring::Event& e) {
            const double at     = (e.time_ms - 3000.0) / 0.4;
            const double early  = (e.time_ms + 1.0 - 3000.0) / 0.4;
            const bool   on_one = std::fabs(at - std::round(at)) < 1e-6;
            seen.push_back({e.status, std::round(on_one ? at : early), on_one ? 0.0 : -1.0});
        });
        return seen;
    }
};

} // namespace

TEST_F(MIDIClock, WhileStoppedAClockComesEveryThousandSamplesAt120Bpm) {
    render(20000, false);
    const auto seen = drain();
    ASSERT_GE(seen.size(), 19u);
    ASSERT_LE(seen.size(), 20u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].status, Ring::status_clock);
        EXPECT_EQ(seen[i].adjust, 0.0);
        if (i > 0) {
            EXPECT_NEAR(seen[i].sample - seen[i - 1].sample, 1000.0, 1.0) << i;
        }
    }
    EXPECT_NEAR(seen[0].sample, 999.0, 1.0);
    EXPECT_EQ(transport_clock().beat, 0.0); // the transport did not move
}

TEST_F(MIDIClock, TheFirstStartIsAStartFollowedByClockZero) {
    render(4500, true);
    const auto seen = drain();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].status, Ring::status_start);
    EXPECT_EQ(seen[0].sample, 0.0);
    EXPECT_EQ(seen[0].adjust, -1.0);
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].status, Ring::status_clock);
        EXPECT_EQ(seen[i].adjust, 0.0);
        EXPECT_NEAR(seen[i].sample, 1000.0 * static_cast<double>(i - 1), 1.0); // 24 per beat, 2 beats a second
    }
}

TEST_F(MIDIClock, AlignWhilePlayingSendsStopStartAndClockZeroOnTheClockStep) {
    render(1000, true); // Start, Clock 0
    drain();
    // from beat 1.0103 the advance of the 753rd sample crosses 1 + 1/24
    TransportClock& clock = transport_clock();
    clock.beat = clock.previous_beat = clock.base_beat = 1.0103;
    clock.samples_since_base                           = 0;
    midi_clock_producer().last_clock_index             = 24;
    audio_loop_state().align_requested                 = true;
    render(753, true);
    EXPECT_TRUE(drain().empty()); // clock 25 is never sent: the restart comes first
    render(10, true);
    const auto seen = drain();
    ASSERT_EQ(seen.size(), 3u);
    const double sample = 1000.0 + 753.0;
    EXPECT_EQ(seen[0].status, Ring::status_stop);
    EXPECT_EQ(seen[1].status, Ring::status_start);
    EXPECT_EQ(seen[2].status, Ring::status_clock);
    for (const Seen& s : seen) EXPECT_EQ(s.sample, sample);
    EXPECT_EQ(seen[0].adjust, -1.0);
    EXPECT_EQ(seen[1].adjust, -1.0);
    EXPECT_EQ(seen[2].adjust, 0.0);
    EXPECT_EQ(midi_clock_producer().last_clock_index, 0);
}

TEST_F(MIDIClock, APlainStopThenPlayContinuesWithoutARestart) {
    render(1500, true); // Start, clocks at 0 and 1000
    drain();
    render(600, false);
    auto stopped = drain();
    ASSERT_EQ(stopped.size(), 2u);
    EXPECT_EQ(stopped[0].status, Ring::status_stop);
    EXPECT_EQ(stopped[0].sample, 1500.0);
    EXPECT_EQ(stopped[0].adjust, 0.0);
    EXPECT_EQ(stopped[1].status, Ring::status_clock); // the free-running clock keeps the phase
    EXPECT_NEAR(stopped[1].sample, 2000.0, 1.0);

    render(1000, true);
    const auto resumed = drain();
    ASSERT_EQ(resumed.size(), 2u);
    EXPECT_EQ(resumed[0].status, Ring::status_continue);
    EXPECT_EQ(resumed[0].sample, 2100.0);
    EXPECT_EQ(resumed[0].adjust, -1.0);
    // the beat stood at 1.5 clocks: the next clock is due half a clock later
    EXPECT_EQ(resumed[1].status, Ring::status_clock);
    EXPECT_NEAR(resumed[1].sample, 2600.0, 1.0);
}

TEST_F(MIDIClock, AFullRingDropsClocksWithoutACatchUpBurst) {
    for (uint64_t i = 0; i < Ring::capacity; ++i) ring->push(Ring::status_stop, 0.0);
    render(3500, true); // Start and clocks 0..3 are dropped
    EXPECT_EQ(ring->pending(), Ring::capacity);
    drain();
    render(1000, true);
    const auto seen = drain();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, Ring::status_clock);
    EXPECT_NEAR(seen[0].sample, 4000.0, 1.0);
}

TEST_F(MIDIClock, TheOffsetMovesEveryStampAndAClosedGateSendsNothing) {
    midi_clock_producer().connect(ring.get(), -12.5f);
    render(1, true);
    std::vector<double> stamps;
    ring->drain([&](const Ring::Event& e) { stamps.push_back(e.time_ms); });
    EXPECT_EQ(stamps, (std::vector<double>{3000.0 - 12.5 - 1.0, 3000.0 - 12.5}));

    ring->set_enabled(false);
    const uint64_t counter = midi_clock_producer().sample_counter;
    render(5000, false);
    EXPECT_EQ(ring->pending(), 0u);
    EXPECT_EQ(midi_clock_producer().sample_counter, counter);
}

TEST(MIDIClockLoop, FollowsJitteredCallbacksToTheirMeanPeriod) {
    // 480 frames at 48 kHz: a callback every 10 ms, each up to 2 ms late
    MIDIClockProducer producer;
    std::mt19937      random(7);
    std::uniform_real_distribution<double> jitter(0.0, 2.0);
    producer.begin_buffer(500.0, 480, 48000);
    EXPECT_EQ(producer.dll_t0, 500.0);
    EXPECT_EQ(producer.dll_t1, 510.0);
    EXPECT_EQ(producer.latency_ms, 20.0);
    double worst_edge = 0.0;
    for (int i = 1; i <= 3000; ++i) {
        const double ideal = 500.0 + 10.0 * i;
        producer.sample_counter += 480;
        producer.begin_buffer(ideal + jitter(random), 480, 48000);
        EXPECT_EQ(producer.block_start_sample, producer.sample_counter);
        if (i > 1000) worst_edge = std::max(worst_edge, std::fabs(producer.dll_t0 - (ideal + 1.0)));
    }
    EXPECT_NEAR(producer.dll_period, 10.0, 0.01);
    EXPECT_LT(worst_edge, 0.5); // smoothed well inside the 2 ms of jitter
    producer.begin_buffer(40000.0, 256, 48000); // a new buffer length starts the loop over
    EXPECT_EQ(producer.dll_t0, 40000.0);
    EXPECT_NEAR(producer.dll_t1, 40000.0 + 256000.0 / 48000.0, 1e-9);
}
