// The audio block loop: chunks of 64 frames with one block start per buffer,
// ALIGN on the clock grid, the beat clock and its rebase, solo inside a room,
// master gain and clamp, the effect, the peak history, a refused rate and the
// device output layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/MasterEffect.h"
#include "tarnwick/engine/ReverbEffect.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/support/TestGenerator.h"

using namespace tarnwick;

namespace {

class FixedListener : public TarnwickListener {
public:
    float l = 0.0f, r = 0.0f;
    void  listen(GeneratorList, float& left, float& right) override {
        left  = l;
        right = r;
    }
};

class BlockCountingGenerator : public tarnwick_test::TestGenerator {
public:
    int  blocks = 0;
    void begin_block() override { ++blocks; }
};

class CountingMutex {
public:
    int              locks    = 0;
    bool             locked   = false;
    const int*       progress = nullptr; // samples rendered so far, noted at every lock
    std::vector<int> progress_at_lock;
    void             lock() {
        ++locks;
        locked = true;
        if (progress != nullptr) progress_at_lock.push_back(*progress);
    }
    void unlock() { locked = false; }
};

// halves the signal, and counts what the loop asked of it
class HalvingEffect : public MasterEffect {
public:
    int   target_calls = 0;
    int   samples      = 0;
    float wet = -1.0f, room = -1.0f, damp = -1.0f;
    void  set_targets(float w, float r, float d) override {
        ++target_calls;
        wet  = w;
        room = r;
        damp = d;
    }
    void process(float& left, float& right) override {
        ++samples;
        left *= 0.5f;
        right *= 0.5f;
    }
};

class AudioBlock : public ::testing::Test {
protected:
    TarnwickScene  root;
    FixedListener* heard = nullptr;

    void SetUp() override {
        audio_loop_state()            = AudioLoopState{};
        audio_loop_state().root_scene = &root;
        audio_loop_state().current_scene = &root;
        audio_loop_state().playing    = true;
        transport_clock()             = TransportClock{};
        global_settings()             = TarnwickGlobalSettings{};
        heard = static_cast<FixedListener*>(root.listeners.emplace_back(std::make_unique<FixedListener>()).get());
        root.prepare_caches();
    }
    void TearDown() override {
        audio_loop_state() = AudioLoopState{};
        transport_clock()  = TransportClock{};
        global_settings()  = TarnwickGlobalSettings{};
    }
    std::vector<float> render(uint32_t frames, uint32_t rate = 48000) {
        std::vector<float> left(frames), right(frames);
        render_audio_block(left.data(), right.data(), frames, rate, nullptr);
        return left;
    }
};

} // namespace

TEST_F(AudioBlock, HundredFramesAreTwoChunksWithOneBlockStart) {
    auto* g = static_cast<BlockCountingGenerator*>(
        root.generators.emplace_back(std::make_unique<BlockCountingGenerator>()).get());
    root.prepare_caches();
    HalvingEffect effect;
    audio_loop_state().master_reverb = &effect;
    global_settings().reverb_wet     = 2.0f; // held to 0..1 on the way in
    global_settings().reverb_room    = 0.25f;
    heard->l = 0.5f;
    heard->peak = 0.9f;

    CountingMutex      mutex;
    mutex.progress = &effect.samples;
    std::vector<float> left(100, 7.0f), right(100, 7.0f);
    render_in_chunks(mutex, left.data(), right.data(), 100, 48000, nullptr);
    EXPECT_EQ(mutex.locks, 2);
    EXPECT_EQ(mutex.progress_at_lock, (std::vector<int>{0, 64})); // 64 frames, then 36
    EXPECT_FALSE(mutex.locked);
    EXPECT_EQ(g->blocks, 1);
    EXPECT_EQ(heard->peak, 0.0f);
    EXPECT_EQ(effect.target_calls, 1);
    EXPECT_EQ(effect.wet, 1.0f);
    EXPECT_EQ(effect.room, 0.25f);
    EXPECT_EQ(effect.samples, 100);
    EXPECT_EQ(left[99], 0.25f);
    EXPECT_EQ(right[99], 0.0f);

    render_in_chunks(mutex, left.data(), right.data(), 0, 48000, nullptr); // nothing to render
    EXPECT_EQ(mutex.locks, 2);
    EXPECT_EQ(g->blocks, 1);
}

TEST_F(AudioBlock, MasterGainThenClamp) {
    struct Case {
        float master, tick, expected;
    };
    for (const Case& c : {Case{2.0f, 0.6f, 1.0f}, Case{2.0f, -0.6f, -1.0f}, Case{0.5f, 0.6f, 0.3f}}) {
        global_settings().master = c.master;
        heard->l                 = c.tick;
        EXPECT_FLOAT_EQ(render(1)[0], c.expected) << c.master << " x " << c.tick;
    }
}

TEST_F(AudioBlock, SoloInsideARoomPlaysThatPlanesMix) {
    TarnwickScene room_plane;
    room_plane.last_left  = 0.125f;
    room_plane.last_right = -0.25f;
    heard->l              = 0.5f;
    audio_loop_state().solo = true;
    EXPECT_EQ(render(1)[0], 0.5f); // solo at the root changes nothing
    audio_loop_state().current_scene = &room_plane;
    std::vector<float> left(1), right(1);
    render_audio_block(left.data(), right.data(), 1, 48000, nullptr);
    EXPECT_EQ(left[0], 0.125f);
    EXPECT_EQ(right[0], -0.25f);
}

TEST_F(AudioBlock, BeatFollowsTheSampleCountAndRebasesOnATempoChange) {
    render(24000); // half a second at 120 bpm
    EXPECT_DOUBLE_EQ(transport_clock().beat, 1.0);
    global_settings().bpm = 60.0f;
    render(48000);
    EXPECT_DOUBLE_EQ(transport_clock().beat, 2.0);
    audio_loop_state().playing = false;
    render(1000);
    EXPECT_DOUBLE_EQ(transport_clock().beat, 2.0);
}

TEST_F(AudioBlock, AlignWhileStoppedRestartsOnTheNextSample) {
    auto* t = root.transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(48000.0f)).get();
    t->phase = 0.6;
    transport_clock().beat          = 3.3;
    transport_clock().previous_beat = 3.3;
    audio_loop_state().playing         = false;
    audio_loop_state().align_requested = true;
    render(1);
    EXPECT_FALSE(audio_loop_state().align_requested);
    EXPECT_EQ(transport_clock().restart_count, 1);
    EXPECT_EQ(transport_clock().beat, 0.0);
    EXPECT_EQ(t->phase, 0.0); // rewound to its start
}

TEST_F(AudioBlock, AlignWhilePlayingWaitsForTheNextClockStep) {
    // from beat 1.0103 at 120 bpm (1/24000 beat per sample) the advance of the
    // 753rd sample crosses 1 + 1/24; the check of the sample after it acts
    transport_clock().beat          = 1.0103;
    transport_clock().previous_beat = 1.0103;
    transport_clock().base_beat     = 1.0103;
    transport_clock().last_bpm      = 120.0f;
    transport_clock().last_rate     = 48000.0f;
    audio_loop_state().align_requested = true;
    render(753);
    EXPECT_TRUE(audio_loop_state().align_requested);
    EXPECT_EQ(transport_clock().restart_count, 0);
    render(1);
    EXPECT_FALSE(audio_loop_state().align_requested);
    EXPECT_EQ(transport_clock().restart_count, 1);
    EXPECT_DOUBLE_EQ(transport_clock().beat, 1.0 / 24000.0); // restarted at 0, then one sample on
}

TEST_F(AudioBlock, PeakHistoryFillsOneSlotPer125SamplesAt48k) {
    heard->l = -0.75f;
    heard->r = 0.5f;
    render(124);
    EXPECT_EQ(audio_loop_state().peak_write_index, 0u);
    render(1);
    EXPECT_EQ(audio_loop_state().peak_write_index, 1u);
    EXPECT_EQ(audio_loop_state().output_peaks[0], 0.75f);
    render(125 * 47);
    EXPECT_EQ(audio_loop_state().peak_write_index, 0u); // the ring wrapped
}

TEST_F(AudioBlock, ARateOfZeroRendersSilenceWithOneWarning) {
    heard->l = 0.5f;
    velumo_test::LogCapture log;
    std::vector<float> left(10, 3.0f), right(10, 3.0f);
    render_audio_block(left.data(), right.data(), 10, 0, nullptr);
    render_audio_block(left.data(), right.data(), 10, 0, nullptr);
    EXPECT_EQ(left, std::vector<float>(10, 0.0f));
    EXPECT_EQ(right, std::vector<float>(10, 0.0f));
    EXPECT_EQ(log.warnings().size(), 1u); // once per process
}

TEST(DeviceOutput, ChannelLayouts) {
    const float left[2]  = {0.5f, 1.0f};
    const float right[2] = {-0.5f, 0.0f};
    float       out[4]   = {9.0f, 9.0f, 9.0f, 9.0f};
    write_device_output(left, right, 2, 2, false, out);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0.5f, -0.5f, 1.0f, 0.0f}));
    write_device_output(left, right, 2, 2, true, out);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{-0.5f, 0.5f, 0.0f, 1.0f}));
    float mono[2] = {9.0f, 9.0f};
    write_device_output(left, right, 2, 1, false, mono);
    EXPECT_EQ(std::vector<float>(mono, mono + 2), (std::vector<float>{0.0f, 0.5f}));
    float six[2] = {9.0f, 9.0f};
    write_device_output(left, right, 2, 6, false, six);
    EXPECT_EQ(six[0], 9.0f); // left as the audio layer handed it
}

// The loop's reverb is the master reverb itself: an impulse through the
// adapter comes back where the reverb alone puts it.
TEST(MasterReverb, RunsThroughTheLoopsEffectAdapter) {
    auto           effect = std::make_unique<ReverbEffect>();
    TarnwickReverb alone;
    effect->set_targets(1.0f, 0.5f, 0.5f);
    alone.wet.target  = 1.0f;
    alone.room.target = 0.5f;
    alone.damp.target = 0.5f;
    for (int i = 0; i < 2000; ++i) {
        float       left = i == 0 ? 1.0f : 0.0f, right = 0.0f;
        const auto  expected = alone.process(left, right);
        effect->process(left, right);
        ASSERT_EQ(left, expected.left) << i;
        ASSERT_EQ(right, expected.right) << i;
    }
}

// A value that is not finite (a NaN sample, an overflowing room) is silence
// at the master stage: it never reaches the reverb, so the output is finite
// again in the first block after its cause is gone, and the reverb still rings.
TEST_F(AudioBlock, ANonFiniteMixIsSilencedBeforeTheReverb) {
    for (const float bad : {NAN, INFINITY, -INFINITY}) {
        auto effect                      = std::make_unique<ReverbEffect>();
        audio_loop_state().master_reverb = effect.get();
        effect->set_targets(0.5f, 0.5f, 0.5f);
        heard->l = 0.5f;
        heard->r = 0.5f;
        render(64);
        heard->l = bad;
        for (const float v : render(64)) ASSERT_TRUE(std::isfinite(v)) << bad;
        heard->l = 0.0f;
        heard->r = 0.0f;
        const std::vector<float> after = render(4096);
        bool                     rings = false;
        for (const float v : after) {
            ASSERT_TRUE(std::isfinite(v)) << bad;
            rings |= v != 0.0f;
        }
        EXPECT_TRUE(rings) << "the reverb's tail of the earlier sound is still heard";
        audio_loop_state().master_reverb = nullptr;
    }
}

// A reverb that holds a non-finite value all the same starts again from silence.
TEST(MasterReverb, AStateThatIsNotFiniteStartsAgainFromSilence) {
    auto effect = std::make_unique<ReverbEffect>();
    effect->set_targets(0.5f, 0.5f, 0.5f);
    effect->reverb.comb_rings[3].fill(NAN);
    float left = 0.25f, right = 0.25f;
    effect->process(left, right);
    for (int i = 0; i < 4096; ++i) {
        left  = 0.25f;
        right = 0.25f;
        effect->process(left, right);
        ASSERT_TRUE(std::isfinite(left) && std::isfinite(right)) << i;
    }
}
