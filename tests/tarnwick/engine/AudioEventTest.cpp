// The device buffer path: the underrun detector's windows, a device buffer
// rendered from the root scene into one and two output channels, and the
// recording fed left first whatever the output's channel order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/AudioEvent.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/engine/RecordingRing.h"
#include "tarnwick/scene/Scene.h"
#include "velumo/audio/PAudio.h"

using namespace tarnwick;

namespace {

constexpr uint64_t ms = 1000000;

class FixedListener : public TarnwickListener {
public:
    void listen(GeneratorList, float& left, float& right) override {
        left  = 0.5f;
        right = -0.25f;
    }
};

} // namespace

TEST(UnderrunDetector, SteadyCallbacksCountNoneAndALateOneCountsOnce) {
    // 480 frames at 48 kHz: one buffer every 10 ms
    UnderrunDetector d;
    const int32_t    before = underrun_count.load();
    uint64_t         t      = 5000 * ms;
    for (int i = 0; i < 2000; ++i, t += 10 * ms) ASSERT_FALSE(d.on_buffer(t + (i % 3) * ms, 480, 48000)) << i;
    EXPECT_EQ(underrun_count.load(), before);
    t += 15 * ms; // more than one period behind the best lag
    EXPECT_TRUE(d.on_buffer(t, 480, 48000));
    EXPECT_EQ(underrun_count.load(), before + 1);
    EXPECT_EQ(last_underrun_ms.load(), static_cast<int64_t>(t / ms));
    // the new, later lag is the reference from now on
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(d.on_buffer(t += 10 * ms, 480, 48000));
    EXPECT_EQ(underrun_count.load(), before + 1);
}

TEST(AudioEvent, RendersTheRootSceneIntoTheDeviceLayouts) {
    TarnwickScene root;
    root.listeners.push_back(std::make_unique<FixedListener>());
    audio_loop_state().root_scene    = &root;
    audio_loop_state().current_scene = &root;

    struct Case {
        int8_t             channels;
        bool               swap;
        std::vector<float> first_frame;
    };
    for (const Case& c : {Case{2, false, {0.5f, -0.25f}}, Case{2, true, {-0.25f, 0.5f}}, Case{1, false, {0.125f}}}) {
        velumo::PAudio device;
        device.sample_rate     = 48000;
        device.buffer_size     = 100;
        device.output_channels = c.channels;
        device.output_samples.assign(static_cast<size_t>(c.channels) * 100, 9.0f);
        device.output_buffer = device.output_samples.data();
        audio_event(device, c.swap);
        EXPECT_EQ(std::vector<float>(device.output_samples.begin(), device.output_samples.begin() + c.channels),
                  c.first_frame);
        EXPECT_EQ(device.output_samples.back(), c.first_frame.back());
    }
    audio_loop_state() = AudioLoopState{};
}

TEST(AudioEvent, FeedsTheRecordingUnswappedWhileItRecords) {
    TarnwickScene root;
    root.listeners.push_back(std::make_unique<FixedListener>());
    audio_loop_state().root_scene    = &root;
    audio_loop_state().current_scene = &root;
    auto ring                        = std::make_unique<TarnwickRecordingRing>();
    connect_recording_ring(ring.get());

    velumo::PAudio device;
    device.sample_rate     = 48000;
    device.buffer_size     = 100;
    device.output_channels = 2;
    device.output_samples.assign(200, 0.0f);
    device.output_buffer = device.output_samples.data();
    audio_event(device, true); // not recording yet: nothing is fed
    ring->start_feeding();
    audio_event(device, true);
    audio_event(device, true);
    ring->stop_feeding();
    audio_event(device, true);
    connect_recording_ring(nullptr);
    audio_loop_state() = AudioLoopState{};

    EXPECT_EQ(ring->written_frames(), 200u);
    std::vector<float> recorded;
    ring->drain([&](const float* samples, uint64_t count) { recorded.insert(recorded.end(), samples, samples + count); });
    ASSERT_EQ(recorded.size(), 400u);
    for (size_t i = 0; i < recorded.size(); i += 2) {
        ASSERT_EQ(recorded[i], 0.5f) << i;
        ASSERT_EQ(recorded[i + 1], -0.25f) << i;
    }
    EXPECT_EQ(device.output_samples[0], -0.25f); // the device got them swapped
}

// A benchmark run renders and measures every buffer but plays none of it;
// the measured buffer still reaches the benchmark's record.
TEST(AudioEvent, ABenchmarkRunRendersButSendsSilence) {
    TarnwickScene root;
    root.listeners.push_back(std::make_unique<FixedListener>());
    audio_loop_state().root_scene    = &root;
    audio_loop_state().current_scene = &root;
    benchmark.reset();
    benchmark.enabled = true;

    for (const int8_t channels : {int8_t{2}, int8_t{1}}) {
        velumo::PAudio device;
        device.sample_rate     = 48000;
        device.buffer_size     = 100;
        device.output_channels = channels;
        device.output_samples.assign(static_cast<size_t>(channels) * 100, 9.0f);
        device.output_buffer = device.output_samples.data();
        audio_event(device, false);
        EXPECT_EQ(device.output_samples, std::vector<float>(static_cast<size_t>(channels) * 100, 0.0f))
            << int{channels};
    }
    EXPECT_NE(benchmark.start_time.load(), 0u);
    benchmark.reset();
    audio_loop_state() = AudioLoopState{};
}
