// The sample player: sections in both directions, speed, interpolation, edge
// fades, loops and the seam crossfade, section repair and the end notice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "velumo/audio/SamplerT.h"

using velumo::SamplerT;

namespace {

// A sample whose frame i holds the value i: the output names the frame read.
struct Ramp {
    std::vector<float> frames;
    SamplerT<float>    player;
    explicit Ramp(int count) : frames(make(count)), player(frames.data(), count, 1000.0f, false) {}
    static std::vector<float> make(int count) {
        std::vector<float> out(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = static_cast<float>(i);
        return out;
    }
};

std::vector<float> run(SamplerT<float>& player, int calls) {
    std::vector<float> out;
    for (int i = 0; i < calls; ++i) out.push_back(player.process());
    return out;
}

struct CountingListener : velumo::SamplerListener {
    int  calls = 0;
    void finished() override { ++calls; }
};

} // namespace

TEST(Sampler, ConstructionValues) {
    Ramp r(10);
    EXPECT_EQ(r.player.section_start, 0);
    EXPECT_EQ(r.player.section_end, 9);
    EXPECT_EQ(r.player.loop_start, -1);
    EXPECT_EQ(r.player.loop_end, -1);
    EXPECT_FALSE(r.player.playing);
    EXPECT_FALSE(r.player.loop);
    EXPECT_EQ(r.player.step, 1.0);
    EXPECT_TRUE(r.player.equal_power);
    SamplerT<float> empty(nullptr, 0, 48000.0f, false);
    EXPECT_EQ(empty.section_end, 0);
    EXPECT_EQ(empty.process(), 0.0f);
}

TEST(Sampler, SectionPlaybackBySpeedAndInterpolation) {
    struct Case {
        const char*        name;
        float              speed;
        int                interpolation;
        int                calls;
        std::vector<float> expected;
        bool               playing_after;
    };
    const Case cases[] = {
        {"forward", 1.0f, 0, 6, {2, 3, 4, 5, 0, 0}, false},
        {"backward ends after the section start", -1.0f, 0, 6, {5, 4, 3, 2, 0, 0}, false},
        {"double speed", 2.0f, 0, 3, {2, 4, 0}, false},
        {"half speed, no interpolation", 0.5f, 0, 4, {2, 2, 3, 3}, true},
        {"half speed, linear", 0.5f, 1, 7, {2, 2.5f, 3, 3.5f, 4, 4.5f, 5}, true},
        // Catmull-Rom reproduces a straight line between inner frames; at
        // the section start the start frame stands in for the one before it
        {"half speed, cubic", 0.5f, 2, 4, {2, 2.4375f, 3, 3.5f}, true},
        {"speed 0 holds", 0.0f, 0, 4, {2, 2, 2, 2}, true},
    };
    for (const Case& c : cases) {
        Ramp r(10);
        r.player.section_start = 2;
        r.player.section_end   = 5;
        r.player.interpolation = c.interpolation;
        r.player.setSpeed(c.speed);
        r.player.play();
        std::vector<float> out = run(r.player, c.calls);
        for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.name << ", call " << i;
        EXPECT_EQ(r.player.playing, c.playing_after) << c.name;
    }
}

TEST(Sampler, SpeedZeroKeepsTheDirectionAndAmplitudeScales) {
    Ramp r(10);
    r.player.setSpeed(-2.0f);
    r.player.setSpeed(0.0f);
    EXPECT_FALSE(r.player.forward);
    EXPECT_EQ(r.player.step, 0.0);
    r.player.amplitude = 0.5f;
    r.player.play();
    EXPECT_FLOAT_EQ(r.player.process(), 4.5f); // section end 9
}

TEST(Sampler, EdgeFadeWithoutLoop) {
    std::vector<float> ones(100, 1.0f);
    SamplerT<float>    player(ones.data(), 100, 1000.0f, false);
    player.edge_fade = 10;
    player.play();
    std::vector<float> out = run(player, 100);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[9], 0.9f);
    EXPECT_FLOAT_EQ(out[50], 1.0f);
    EXPECT_FLOAT_EQ(out[90], 0.9f);
    EXPECT_FLOAT_EQ(out[99], 0.0f);
}

TEST(Sampler, SectionIsRepairedWhilePlaying) {
    Ramp r(10);
    r.player.section_end = 50;
    r.player.loop_start  = 0;
    r.player.loop_end    = 60;
    r.player.section_start = 3;
    r.player.play();
    std::vector<float> out = run(r.player, 8);
    EXPECT_EQ(r.player.section_end, 9);
    EXPECT_EQ(r.player.loop_start, 3);
    EXPECT_EQ(r.player.loop_end, 9);
    EXPECT_EQ(out.back(), 0.0f); // the 8th call is past the last frame: no loop is set
}

TEST(Sampler, LoopWrapsInBothDirections) {
    Ramp r(10);
    r.player.loop       = true;
    r.player.loop_start = 3;
    r.player.loop_end   = 5;
    r.player.play();
    EXPECT_EQ(run(r.player, 9), (std::vector<float>{0, 1, 2, 3, 4, 5, 3, 4, 5}));
    EXPECT_TRUE(r.player.playing);

    r.player.setSpeed(-1.0f);
    r.player.play();
    EXPECT_EQ(run(r.player, 9), (std::vector<float>{9, 8, 7, 6, 5, 4, 3, 5, 4}));
}

TEST(Sampler, SetLoopCrossfadeLimitsToAQuarterOfTheSection) {
    std::vector<float> frames(2000, 0.0f);
    SamplerT<float>    player(frames.data(), 2000, 1000.0f, false);
    player.section_start = 100;
    player.section_end   = 1099;
    player.equal_power   = false;
    player.setLoopCrossfade(0.4f); // 400 frames asked, 250 allowed
    EXPECT_TRUE(player.loop);
    EXPECT_EQ(player.crossfade, 250);
    EXPECT_EQ(player.loop_start, 350);
    EXPECT_EQ(player.loop_end, 1099);
    EXPECT_TRUE(player.equal_power);

    player.setLoopCrossfade(0.01f);
    EXPECT_EQ(player.crossfade, 10);
    EXPECT_EQ(player.loop_start, 110);
}

// A sine whose period does not divide the loop: without the seam crossfade
// the wrap jumps; with it the first difference stays near the sine's own.
TEST(Sampler, LoopSeamCrossfadeHasNoClick) {
    const double        rate   = 1000.0;
    std::vector<float>  frames = [] {
        std::vector<float> out(1000);
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(0.8 * std::sin(2.0 * M_PI * 7.3 * i / 1000.0));
        return out;
    }();
    const float natural_step = static_cast<float>(0.8 * 2.0 * M_PI * 7.3 / rate); // largest difference of the sine

    auto largest_jump = [&](bool crossfade, bool equal_power, int interpolation = 0, float speed = 1.0f) {
        SamplerT<float> player(frames.data(), 1000, static_cast<float>(rate), false);
        player.setLoopCrossfade(0.1f);
        if (!crossfade) player.crossfade = 0;
        player.equal_power   = equal_power;
        player.interpolation = interpolation;
        player.setSpeed(speed);
        player.play();
        float previous = player.process();
        float largest  = 0.0f;
        for (int i = 0; i < 3000; ++i) { // three passes over the seam
            const float value = player.process();
            largest           = std::max(largest, std::abs(value - previous));
            previous          = value;
        }
        EXPECT_TRUE(player.playing);
        return largest;
    };
    EXPECT_GT(largest_jump(false, true), 10.0f * natural_step);
    EXPECT_LT(largest_jump(true, true), 1.5f * natural_step);
    EXPECT_LT(largest_jump(true, false), 1.5f * natural_step);
    // between frames too: the interpolation reads across the seam
    for (int interpolation : {1, 2}) {
        EXPECT_GT(largest_jump(false, true, interpolation, 1.37f), 10.0f * natural_step) << interpolation;
        EXPECT_LT(largest_jump(true, true, interpolation, 1.37f), 1.5f * 1.37f * natural_step) << interpolation;
    }
}

TEST(Sampler, SeamCrossfadeValues) {
    Ramp r(20);
    r.player.loop        = true;
    r.player.loop_start  = 8;
    r.player.loop_end    = 15;
    r.player.crossfade   = 5;
    r.player.equal_power = false;
    // frames 11..15 fade into 3..7 (the same distance before the loop start)
    EXPECT_FLOAT_EQ(r.player.sampleAt(10), 10.0f);
    EXPECT_FLOAT_EQ(r.player.sampleAt(11), 11.0f);
    EXPECT_FLOAT_EQ(r.player.sampleAt(13), 13.0f * 0.5f + 5.0f * 0.5f);
    EXPECT_FLOAT_EQ(r.player.sampleAt(15), 7.0f);

    // room before the loop limits the fade; no room skips it
    r.player.section_start = 6;
    EXPECT_FLOAT_EQ(r.player.sampleAt(15), 7.0f);
    EXPECT_FLOAT_EQ(r.player.sampleAt(13), 13.0f); // only frames 14, 15 fade now
    r.player.section_start = 8;
    EXPECT_FLOAT_EQ(r.player.sampleAt(15), 15.0f);
}

TEST(Sampler, ListenersHearEachStopOnce) {
    Ramp             r(4);
    CountingListener first, second;
    r.player.addListener(&first);
    r.player.addListener(&second);
    r.player.process(); // stopped from the start: told once
    r.player.process();
    EXPECT_EQ(first.calls, 1);

    r.player.play();
    run(r.player, 4);
    EXPECT_EQ(first.calls, 1);
    r.player.process(); // past the end
    r.player.process();
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 2);

    r.player.play();
    r.player.process();
    r.player.stop();
    EXPECT_EQ(first.calls, 2);
    r.player.process();
    EXPECT_EQ(first.calls, 3);
}

TEST(Sampler, OwnedDataIsDeletedWithThePlayer) {
    // the sanitizer build reports a leak or a bad delete here
    auto* owned  = new SamplerT<float>(new float[16](), 16, 1000.0f, true);
    auto* player = new SamplerT<float>(owned->data, owned->frame_count, owned->sample_rate, false);
    delete player;
    EXPECT_EQ(owned->data[3], 0.0f);
    delete owned;
}

// Sections, loops, crossfades and positions set to anything: every frame
// read stays inside the data (the sanitizer build reports a read past the
// ends of the exactly sized array), and the output stays finite.
TEST(Sampler, AnySettingsReadOnlyInsideTheData) {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto     next  = [&state](int lo, int hi) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return lo + static_cast<int>(state % static_cast<uint64_t>(hi - lo + 1));
    };
    for (int round = 0; round < 3000; ++round) {
        const int          count = next(1, 40);
        std::vector<float> frames(static_cast<size_t>(count));
        for (float& f : frames) f = static_cast<float>(next(-100, 100)) / 100.0f;
        SamplerT<float> player(frames.data(), count, 100.0f, false);
        player.section_start = next(-5, 45);
        player.section_end   = next(-5, 45);
        player.loop          = next(0, 3) > 0;
        player.loop_start    = next(-3, 45);
        player.loop_end      = next(-3, 45);
        player.crossfade     = next(-2, 30);
        player.equal_power   = next(0, 1) == 1;
        player.edge_fade     = next(-2, 10);
        player.interpolation = next(-1, 3);
        player.setSpeed(static_cast<float>(next(-300, 300)) / 100.0f);
        player.play();
        player.position = next(0, 3) == 0 ? next(-60, 60) + 0.5 : player.position;
        for (int call = 0; call < 60; ++call) {
            const float value = player.process();
            ASSERT_TRUE(std::isfinite(value)) << "round " << round;
        }
    }
}
