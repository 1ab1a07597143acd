// The sampler generator and the player as it drives it: sections, loop wrap
// and the seam crossfade, one-shot stop, interpolation, edge fades, the
// pending actions' fades, rate limits, JSON and parameters.
//
// Most fixtures are ramps (frame i holds i + offset), so a player output
// divided by the amplitude 0.7 names the frame that was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/SampleNames.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;
using Player = velumo::SamplerT<float>;

namespace {

// This must equal the amplitude install_player() gives the player, because frames_read() divides
// by it to get frame values back.
constexpr float amp = 0.7f;

std::unique_ptr<velumo::JSONObject> json(const char* text) { return velumo::parse_json_object(text, "test"); }

// a player that owns `frames` frames holding i + offset, at `rate`
std::unique_ptr<Player> ramp(int frames, float rate = 1000.0f, float offset = 0.0f) {
    // The default rate of 1 kHz makes one frame a millisecond, so times convert easily: 0.1 s is
    // 100 frames. The rate does not change the step, which is one frame per call at speed 1.
    auto* data = new float[static_cast<size_t>(frames)];
    for (int i = 0; i < frames; ++i) data[i] = static_cast<float>(i) + offset;
    auto p  = std::make_unique<Player>(data, frames, rate, true);
    p->name = "ramp";
    return p;
}

std::unique_ptr<Player> constant(int frames, float value, float rate) {
    // With equal frames the output does not depend on the playhead, so any change in level comes
    // from a gain or the filter.
    auto* data = new float[static_cast<size_t>(frames)];
    std::fill(data, data + frames, value);
    auto p  = std::make_unique<Player>(data, frames, rate, true);
    p->name = "constant";
    return p;
}

// player outputs divided by the amplitude
std::vector<float> frames_read(Player& p, int calls) {
    // This calls the player directly and bypasses the generator's filter, pending fade and speed
    // update. The player therefore runs at the speed it was given when it was installed or
    // started.
    std::vector<float> out;
    for (int i = 0; i < calls; ++i) out.push_back(p.process() / amp);
    return out;
}

std::vector<float> render(TarnwickGeneratorSampler& s, int samples) {
    std::vector<float> out;
    for (int i = 0; i < samples; ++i) {
        s.render();
        out.push_back(s.current_sample());
    }
    return out;
}

// renders until the pending action has run; the number of samples it took
int render_until_action(TarnwickGeneratorSampler& s) {
    int n = 0;
    // The cap ends the loop if the action never runs, so the caller's check on the count fails
    // instead of the test hanging.
    while (s.pending_action != PLAYER_NONE && n < 100000) {
        s.render();
        ++n;
    }
    return n;
}

std::vector<std::string> names_of(const std::vector<TweakParameter>& list) {
    std::vector<std::string> names;
    for (const auto& p : list) names.push_back(p.name);
    return names;
}

const TweakParameter& find(const std::vector<TweakParameter>& list, const std::string& name) {
    // The result is dereferenced unchecked, so the name must be in the list. The reference points
    // into that list and is invalid once the list is replaced.
    return *std::find_if(list.begin(), list.end(), [&](const TweakParameter& p) { return p.name == name; });
}

} // namespace

// ---- configuring the player ----------------------------------------------------------------

TEST(SamplerGenerator, InstallConfiguresThePlayerAndStartsByMode) {
    // CONTINUOUS is the default mode, so installing a player starts it looping with no trigger.
    TarnwickGeneratorSampler looping(48000.0f);
    looping.install_player(ramp(100));
    ASSERT_TRUE(looping.player);
    EXPECT_EQ(looping.sample_name, "ramp");
    ASSERT_EQ(looping.player->listeners.size(), 1u);
    // The listener is a base of the generator, and its address may differ from the object's own,
    // hence the cast before comparing.
    EXPECT_EQ(looping.player->listeners[0], static_cast<velumo::SamplerListener*>(&looping));
    EXPECT_FLOAT_EQ(looping.player->amplitude, amp);
    EXPECT_EQ(looping.player->interpolation, 1);
    EXPECT_TRUE(looping.player->playing);
    EXPECT_TRUE(looping.player->loop);
    EXPECT_TRUE(looping.playing);

    TarnwickGeneratorSampler waiting(48000.0f);
    // The mode is set while there is no player yet; the later install must honour it and leave the
    // sample waiting for a trigger.
    waiting.set_playback(PLAYBACK_TRIGGERED, true);
    waiting.install_player(ramp(100));
    EXPECT_FALSE(waiting.player->playing);
    EXPECT_FALSE(waiting.playing);

    // a replacement frees the old player (the sanitizer would report a leak) and
    // null leaves silence while the name stays for saving
    waiting.install_player(nullptr);
    EXPECT_FALSE(waiting.player);
    EXPECT_EQ(waiting.sample_name, "ramp");
    waiting.render();
    EXPECT_EQ(waiting.current_sample(), 0.0f);
}

TEST(SamplerGenerator, SectionFramesAndEdgeFade) {
    struct Case {
        int     frames;
        float   rate, in, out;
        int32_t start, end, fade;
    };
    // Fractions scale the last frame index and are cut to whole frames: 0.25 x 999 = 249.75 gives
    // 249, and 0.5 x 999 = 499.5 gives 499. The fade lasts 2 ms at the sample's own rate, so 96
    // frames at 48 kHz, and applies once either edge has moved inward.
    const Case cases[] = {
        {1000, 1000.0f, 0.0f, 1.0f, 0, 999, 0},    // the whole sample: no fade
        {1000, 1000.0f, 0.25f, 0.5f, 249, 499, 2}, // 2 ms at 1 kHz
        {1000, 1000.0f, 0.0f, 0.5f, 0, 499, 2},
        {1000, 48000.0f, 0.5f, 1.0f, 499, 999, 96},
        {1, 1000.0f, 0.25f, 0.5f, 0, 0, 0}, // too short: only the fractions change
    };
    for (const Case& c : cases) {
        TarnwickGeneratorSampler s(48000.0f);
        s.install_player(ramp(c.frames, c.rate));
        s.set_section_out(c.out);
        s.set_section_in(c.in);
        SCOPED_TRACE(std::to_string(c.frames) + " " + std::to_string(c.in) + ".." + std::to_string(c.out));
        EXPECT_EQ(s.player->section_start, c.start);
        EXPECT_EQ(s.player->section_end, c.end);
        EXPECT_EQ(s.player->edge_fade, c.fade);
        // The fraction is kept even for the one-frame sample, whose frame range cannot follow it.
        EXPECT_FLOAT_EQ(s.section_in, c.in);
    }
}

TEST(SamplerGenerator, SectionSettersKeepTheOrder) {
    TarnwickGeneratorSampler s(48000.0f);
    s.set_section_out(0.4f);
    s.set_section_in(0.9f);
    // IN is held at least 0.001 below OUT, so 0.9 against an OUT of 0.4 becomes 0.399. The setter
    // being called gives way, and the other edge stays put: OUT at 0.1 is then raised to 0.4.
    EXPECT_FLOAT_EQ(s.section_in, 0.4f - 0.001f);
    s.set_section_out(0.1f);
    EXPECT_FLOAT_EQ(s.section_out, s.section_in + 0.001f);
    s.set_section_in(-3.0f);
    EXPECT_EQ(s.section_in, 0.0f);
    s.set_section_out(7.0f);
    EXPECT_EQ(s.section_out, 1.0f);
    // NaN is ignored and the last valid value stays.
    s.set_section_in(NAN);
    s.set_section_out(NAN);
    EXPECT_EQ(s.section_in, 0.0f);
    EXPECT_EQ(s.section_out, 1.0f);
}

// ---- playback tables -------------------------------------------------------------------------

TEST(SamplerGenerator, OneShotSectionFadesAtItsEdgesAndStops) {
    TarnwickGeneratorSampler s(48000.0f);
    s.set_playback(PLAYBACK_TRIGGERED, true);
    s.install_player(ramp(1000));
    s.set_section_out(0.5f);
    s.set_section_in(0.25f); // frames 249..499, 2-frame edge fades
    // Nothing is sounding yet, so the trigger starts playback at once with no pending fade.
    s.trigger();
    ASSERT_TRUE(s.playing);

    // Frames 249 to 499 are 251 reads, so 253 calls run two past the end to show the stop.
    const std::vector<float> read = frames_read(*s.player, 253);
    EXPECT_FLOAT_EQ(read[0], 0.0f);           // frame 249, gain 0
    EXPECT_FLOAT_EQ(read[1], 250.0f * 0.5f);  // gain 1/2
    EXPECT_FLOAT_EQ(read[2], 251.0f);         // full from the fade's end
    EXPECT_FLOAT_EQ(read[200], 449.0f);
    EXPECT_FLOAT_EQ(read[249], 498.0f * 0.5f);
    EXPECT_FLOAT_EQ(read[250], 0.0f); // frame 499
    EXPECT_EQ(read[251], 0.0f);       // stopped
    EXPECT_FALSE(s.player->playing);
    EXPECT_FALSE(s.playing); // told through the listener
}

TEST(SamplerGenerator, WholeSampleOneShotHasNoEdgeFade) {
    TarnwickGeneratorSampler s(48000.0f);
    s.set_playback(PLAYBACK_TRIGGERED, true);
    // The offset of 1 makes frame 0 read as 1, so the zeros at the end can only be the stopped
    // player.
    s.install_player(ramp(5, 1000.0f, 1.0f));
    s.trigger();
    EXPECT_EQ(frames_read(*s.player, 7), (std::vector<float>{1, 2, 3, 4, 5, 0, 0}));
}

TEST(SamplerGenerator, LoopWrapsWithoutCrossfadeOverTheWholeSection) {
    struct Case {
        float              speed;
        std::vector<float> frames;
    };
    // Frame 5 is followed by the start again, so the loop is 6 frames long. At speed 2 the
    // playhead goes 0, 2, 4, and 6 wraps to 0; at speed -1 it steps below 0 and returns to 5.
    const Case cases[] = {
        {1.0f, {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0}},
        {-1.0f, {5, 4, 3, 2, 1, 0, 5, 4, 3, 2, 1, 0, 5}}, // starts at OUT
        {2.0f, {0, 2, 4, 0, 2, 4, 0, 2, 4, 0, 2, 4, 0}},
        {0.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // the playhead holds
    };
    for (const Case& c : cases) {
        TarnwickGeneratorSampler s(48000.0f);
        // The crossfade and speed are set before the install, because the install starts the loop
        // with them and frames_read() never updates them.
        s.set_loop_crossfade(0.0f);
        s.pitch_record.base = c.speed;
        s.install_player(ramp(6));
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(frames_read(*s.player, 13), c.frames);
    }
}

TEST(SamplerGenerator, LoopCrossfadeRegionIsCutToAQuarterOfTheSection) {
    struct Case {
        int     frames;
        float   crossfade;
        int32_t loop_start, crossfade_frames;
    };
    // The crossfade time becomes frames at the sample's rate, limited to a quarter of the section:
    // 1 s at 1 kHz asks for 1000 frames, but a 100-frame section allows 25. The loop starts that
    // many frames after IN, which leaves a pre-roll to fade in from.
    const Case cases[] = {
        {1000, 0.1f, 100, 100}, // 0.1 s at 1 kHz
        {100, 1.0f, 25, 25},    // a quarter of the section
        {1000, 0.0f, 0, 0},     // OFF: the loop is the section
    };
    for (const Case& c : cases) {
        TarnwickGeneratorSampler s(48000.0f);
        s.set_loop_crossfade(c.crossfade);
        s.install_player(ramp(c.frames));
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(s.player->loop_start, c.loop_start);
        EXPECT_EQ(s.player->loop_end, c.frames - 1);
        EXPECT_EQ(s.player->crossfade, c.crossfade_frames);
        EXPECT_TRUE(s.player->equal_power);
    }
}

TEST(SamplerGenerator, LoopPlaysThePreRollOnceThenFadesIntoItAtTheSeam) {
    TarnwickGeneratorSampler s(48000.0f);
    // The loop is 900 frames long, so the fade at output 999 comes round again at output 1899.
    s.install_player(ramp(1000)); // loop 100..999, crossfade over 900..999
    const std::vector<float> read = frames_read(*s.player, 2000);

    EXPECT_FLOAT_EQ(read[0], 0.0f); // from IN once
    EXPECT_FLOAT_EQ(read[899], 899.0f);
    EXPECT_FLOAT_EQ(read[900], 900.0f); // the zone starts with the frame itself
    // Halfway through the zone, frame 950 fades out by a cosine while the pre-roll frame 900
    // earlier, frame 50, fades in by a sine. At 50/99 of a quarter turn that is about 666 + 36 =
    // 702.
    EXPECT_NEAR(read[950], 950.0f * std::cos(1.5707964f * 50.0f / 99.0f) + 50.0f * std::sin(1.5707964f * 50.0f / 99.0f),
                1e-3f);
    EXPECT_NEAR(read[999], 99.0f, 1e-3f);         // ends on the frame before loop_start
    EXPECT_FLOAT_EQ(read[1000], 100.0f);          // and goes on from loop_start
    EXPECT_FLOAT_EQ(read[1001], 101.0f);
    EXPECT_NEAR(read[1899], 99.0f, 1e-3f); // the next seam alike

    // No click: within the zone each step stays near the ramp's own slope,
    // while the bare wrap would jump by the loop's length (900 frames).
    float largest = 0.0f;
    for (size_t i = 1; i < read.size(); ++i) largest = std::max(largest, std::fabs(read[i] - read[i - 1]));
    // A twentieth of the bare jump is 45 per step, well above the slope of the fade but far below
    // a click.
    EXPECT_LT(largest, 900.0f / 20.0f);
}

TEST(SamplerGenerator, BackwardLoopWrapsFromLoopStartToLoopEnd) {
    TarnwickGeneratorSampler s(48000.0f);
    s.set_loop_crossfade(0.004f); // below the minimum: OFF
    s.pitch_record.base = -1.0f;
    s.install_player(ramp(100));
    s.set_section_in(0.5f); // 49..99
    // The install already started the player with the whole sample as its section. Starting again
    // after IN has moved puts the playhead at OUT of the new section.
    s.start_player(PLAYER_LOOP);
    const std::vector<float> read = frames_read(*s.player, 53);
    // starts at OUT; the loop is the whole section, so no edge fade applies inside it
    EXPECT_FLOAT_EQ(read[0], 99.0f);
    EXPECT_FLOAT_EQ(read[1], 98.0f);
    // Frames 99 down to 49 are 51 reads, so the wrap back to 99 falls on read 51.
    EXPECT_FLOAT_EQ(read[50], 49.0f);
    EXPECT_FLOAT_EQ(read[51], 99.0f);
}

TEST(SamplerGenerator, InterpolationModes) {
    struct Case {
        int                interpolation;
        std::vector<float> frames;
    };
    // At speed 0.5 every second read falls between two frames. Mode 0 takes the frame below, mode
    // 1 the straight line, mode 2 a cubic through four frames. At 0.5 the cubic's frames are 0, 0,
    // 1, 2, giving (-0 + 9x0 + 9x1 - 2) / 16 = 0.4375; at 1.5 they are 0 to 3 and give 1.5.
    const Case cases[] = {
        {0, {0, 0, 1, 1, 2, 2}},
        {1, {0, 0.5f, 1, 1.5f, 2, 2.5f}},
        {2, {0, 0.4375f, 1, 1.5f, 2, 2.5f}}, // at IN the previous frame is IN itself
    };
    for (const Case& c : cases) {
        TarnwickGeneratorSampler s(48000.0f);
        s.pitch_record.base = 0.5f;
        s.install_player(ramp(20));
        // This follows the install, which sets the interpolation to 1 and would overwrite an
        // earlier choice.
        s.player->interpolation = c.interpolation;
        SCOPED_TRACE(c.interpolation);
        const std::vector<float> read = frames_read(*s.player, 6);
        for (size_t i = 0; i < read.size(); ++i) EXPECT_FLOAT_EQ(read[i], c.frames[i]) << i;
    }
}

// ---- the generator's own step ------------------------------------------------------------------

namespace {
// A constant 0.5 sample looping over the whole sample (no edge fade, no
// crossfade) at 48 kHz, run until the filter has settled: the output is then
// 0.35 x the fade gain, give or take the filter's one-sample lag.
struct SettledLoop {
    TarnwickGeneratorSampler s{48000.0f};
    SettledLoop() {
        // An equal-power crossfade would lift a constant sample in the middle of the zone, where
        // the sine and cosine add up to about 1.41, so the level would not stay at 0.35.
        s.set_loop_crossfade(0.0f);
        s.install_player(constant(100, 0.5f, 48000.0f));
        render(s, 4000);
    }
};
} // namespace

TEST(SamplerGenerator, PendingStopFadesOutOverFiveMilliseconds) {
    SettledLoop f;
    ASSERT_NEAR(f.s.current_sample(), 0.35f, 1e-4f);
    // The false flag asks for a faded change: the stop is only queued, and the player keeps
    // running until the fade has ended.
    f.s.set_playback(PLAYBACK_TRIGGERED, false);
    EXPECT_EQ(f.s.pending_action, PLAYER_STOP);
    EXPECT_TRUE(f.s.player->playing); // still sounding while it fades

    const std::vector<float> out = render(f.s, 260);
    // 5 ms at 48 kHz is 240 samples, and output k has taken k + 1 steps: k = 119 gives 0.35 x 0.5
    // = 0.175. The check ends at 235, short of the last steps, where rounding may move the end by
    // a sample.
    for (int k = 0; k < 235; ++k) {
        EXPECT_NEAR(out[static_cast<size_t>(k)], 0.35f * (1.0f - static_cast<float>(k + 1) / 240.0f), 0.01f) << k;
    }
    EXPECT_EQ(f.s.pending_action, PLAYER_NONE);
    // The gain must return to 1 once the action has run, or the next start would be silent.
    EXPECT_FLOAT_EQ(f.s.fade_level, 1.0f);
    EXPECT_FALSE(f.s.player->playing);
    EXPECT_FALSE(f.s.playing);
    EXPECT_LT(std::fabs(out.back()), 0.01f);
}

TEST(SamplerGenerator, ImmediateResetSkipsTheFade) {
    SettledLoop f;
    // The true flag applies the mode change at once, so no action is left pending and the player
    // has already stopped.
    f.s.set_playback(PLAYBACK_TRIGGERED, true);
    EXPECT_EQ(f.s.pending_action, PLAYER_NONE);
    EXPECT_FALSE(f.s.player->playing);
}

TEST(SamplerGenerator, TriggerWhileSoundingFadesThenRestartsTheSection) {
    TarnwickGeneratorSampler s(48000.0f);
    s.set_playback(PLAYBACK_TRIGGERED, true);
    s.install_player(ramp(48000, 48000.0f));
    s.set_section_in(0.25f);
    s.trigger();
    render(s, 1000);
    const double before = s.player->position;
    // IN at 0.25 of 47999 is frame 11999, and 1000 samples at speed 1 bring the playhead to about
    // 12999.
    EXPECT_GT(before, 11000.0);

    s.trigger();
    EXPECT_EQ(s.pending_action, PLAYER_ONCE);
    // 200 samples are fewer than the 240 of the fade, so the old playback must still be running
    // here.
    render(s, 200);
    EXPECT_GT(s.player->position, before); // still fading out, still advancing
    const int fade = 200 + render_until_action(s);
    EXPECT_GE(fade, 240); // 5 ms at 48 kHz, give or take the rounding of the steps
    EXPECT_LE(fade, 241);
    // The sample that ends the fade also runs the action and plays from the new start, so the
    // playhead is already one frame past it.
    EXPECT_DOUBLE_EQ(s.player->position, s.player->section_start + 1.0); // played the section's first frame
    EXPECT_TRUE(s.playing);
    EXPECT_FALSE(s.player->loop);
}

TEST(SamplerGenerator, PendingLoopFadesThenLoops) {
    TarnwickGeneratorSampler s(48000.0f);
    s.set_playback(PLAYBACK_TRIGGERED, true);
    s.install_player(ramp(48000, 48000.0f));
    s.trigger();
    render(s, 10);
    // The one-shot is still sounding after 10 samples, so the switch to looping is queued behind
    // the fade instead of cutting it off.
    s.set_playback(PLAYBACK_CONTINUOUS, false);
    EXPECT_EQ(s.pending_action, PLAYER_LOOP);
    EXPECT_LE(render_until_action(s), 241);
    EXPECT_TRUE(s.player->loop);
    EXPECT_TRUE(s.playing);
}

TEST(SamplerGenerator, RestartStopsATriggeredSampleAtOnce) {
    TarnwickGeneratorSampler s(48000.0f);
    s.set_playback(PLAYBACK_TRIGGERED, true);
    s.install_player(ramp(1000));
    s.trigger();
    s.trigger(); // pending
    // Restart must drop the queued trigger as well as stop the player; a pending action left
    // behind would start the sample again once its fade ended.
    s.restart();
    EXPECT_EQ(s.pending_action, PLAYER_NONE);
    EXPECT_FALSE(s.playing);
    EXPECT_FALSE(s.player->playing);

    TarnwickGeneratorSampler looping(48000.0f);
    looping.install_player(ramp(1000));
    looping.restart();
    EXPECT_TRUE(looping.player->playing); // CONTINUOUS is left alone
}

TEST(SamplerGenerator, MuteHoldsThePlayhead) {
    TarnwickGeneratorSampler s(48000.0f);
    // The offset of 1 leaves no zero in the data, so silence can only come from the mute.
    s.install_player(ramp(1000, 1000.0f, 1.0f));
    render(s, 10);
    s.mute             = true;
    const double where = s.player->position;
    const std::vector<float> out = render(s, 100);
    EXPECT_EQ(s.player->position, where);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST(SamplerGenerator, PitchFactorScalesTheRateAndTheRateStaysBounded) {
    TarnwickGeneratorSampler s(48000.0f);
    s.install_player(ramp(1000));
    s.pitch_record.offset = 1.0f; // factor glides toward 2
    // The factor glides, so the speed approaches 2 over many samples and is compared with a
    // tolerance.
    render(s, 20000);
    EXPECT_NEAR(s.player->speed, 2.0f, 1e-3f);

    struct Case {
        float base, offset;
        float rate;
    };
    // The rate is base times factor, limited to 64 either way, and a NaN base gives 0. With 50 x 4
    // = 200 each value is in range by itself, so the limit has to apply to the product.
    const Case cases[] = {
        {1.0e30f, 0.0f, 64.0f},    {-1.0e30f, 0.0f, -64.0f}, {NAN, 0.0f, 0.0f},
        {INFINITY, 0.0f, 64.0f},   {50.0f, 3.0f, 64.0f}, // 50 x 4
    };
    for (const Case& c : cases) {
        TarnwickGeneratorSampler h(48000.0f);
        h.install_player(ramp(300));
        // The section is frames 149 to 299, only 151 long, so a rate of 64 wraps every few samples
        // and tests the seam at full speed.
        h.set_section_in(0.5f);
        h.pitch_record.base   = c.base; // as a file or a manipulator might leave it
        h.pitch_record.offset = c.offset;
        // Setting the factor directly skips its glide, so playback_rate() can be checked before
        // the first render.
        h.pitch_record.factor = 4.0f;
        SCOPED_TRACE(c.base);
        EXPECT_EQ(h.playback_rate(), c.rate);
        for (int i = 0; i < 5000; ++i) {
            h.render();
            ASSERT_LE(std::fabs(h.player->speed), 64.0f);
            ASSERT_TRUE(std::isfinite(h.current_sample()));
        }
    }
}

TEST(SamplerGenerator, WithoutAPlayerEverythingIsSilentAndHarmless) {
    TarnwickGeneratorSampler s(48000.0f);
    s.trigger();
    s.reset_playback(false);
    s.reset_playback(true);
    s.restart();
    s.set_section_in(0.3f);
    // The fraction is stored without a player, ready for one that is installed later.
    EXPECT_FLOAT_EQ(s.section_in, 0.3f);
    EXPECT_EQ(render(s, 10), std::vector<float>(10, 0.0f));
    EXPECT_FALSE(s.playing);
}

TEST(SamplerGenerator, EmptyPlayerNotifiesOnceAndStaysSilent) {
    TarnwickGeneratorSampler s(48000.0f);
    s.install_player(std::make_unique<Player>(nullptr, 0, 48000.0f, false));
    // The loop mode marks the generator as playing at install, although there is no frame to read.
    // The flag drops once rendering finds nothing to play.
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(render(s, 5), std::vector<float>(5, 0.0f));
    EXPECT_FALSE(s.playing);
}

// ---- JSON and parameters ---------------------------------------------------------------------

TEST(SamplerGenerator, JsonRoundTrip) {
    TarnwickGeneratorSampler a(48000.0f);
    a.install_player(ramp(1000));
    a.set_section_out(0.75f);
    a.set_section_in(0.25f);
    a.set_loop_crossfade(0.5f);
    // The "speed" key stores the pitch base, sign included, so backward playback survives the
    // round trip.
    a.pitch_record.base = -1.5f;
    a.pitch_record.min  = 0.5f;
    a.set_playback(PLAYBACK_TRIGGERED, true);
    velumo::JSONObject saved;
    a.save(saved);
    EXPECT_EQ(saved.getString("type"), "generator_sampler");
    EXPECT_EQ(saved.getString("sample_name"), "ramp");
    EXPECT_FLOAT_EQ(saved.getFloat("speed"), -1.5f);

    TarnwickGeneratorSampler b(48000.0f);
    // The player is installed before the load, so the loaded section must reach a player that is
    // already looping: 0.75 x 999 = 749.25 gives frame 749. The loaded TRIGGERED mode must also
    // stop it.
    b.install_player(ramp(1000));
    b.load(saved);
    EXPECT_EQ(b.playback, PLAYBACK_TRIGGERED);
    EXPECT_FLOAT_EQ(b.section_in, 0.25f);
    EXPECT_FLOAT_EQ(b.section_out, 0.75f);
    EXPECT_FLOAT_EQ(b.loop_crossfade, 0.5f);
    EXPECT_FLOAT_EQ(b.pitch_record.base, -1.5f);
    EXPECT_FLOAT_EQ(b.pitch_record.min, 0.5f);
    EXPECT_EQ(b.player->section_start, 249); // applied to the installed player
    EXPECT_EQ(b.player->section_end, 749);
    EXPECT_FALSE(b.player->playing);
}

TEST(SamplerGenerator, LoadClampsAndReadsOutBeforeIn) {
    velumo_test::LogCapture log;
    TarnwickGeneratorSampler s(48000.0f);
    // OUT has to be read first. With OUT at 0.2, an IN of 0.8 is cut to 0.199. In the other order
    // IN would take 0.8 against the default OUT of 1, and OUT would then be pushed up to 0.801.
    // Pitch limits given the wrong way round are swapped.
    s.load(*json(R"({"in": 0.8, "out": 0.2, "loop_crossfade": 5, "speed": 1e9,
                    "pitch_min": 4, "pitch_max": 0.5, "sample_name": "gone"})"));
    EXPECT_FLOAT_EQ(s.section_out, 0.2f);
    EXPECT_FLOAT_EQ(s.section_in, 0.2f - 0.001f);
    EXPECT_FLOAT_EQ(s.loop_crossfade, 2.0f);
    EXPECT_FLOAT_EQ(s.pitch_record.base, 64.0f);
    EXPECT_FLOAT_EQ(s.pitch_record.min, 0.5f);
    EXPECT_FLOAT_EQ(s.pitch_record.max, 4.0f);
    // The name is kept although no player is installed, so a scene saved again still refers to its
    // sample.
    EXPECT_EQ(s.sample_name, "gone");
    EXPECT_FALSE(s.player);

    // A time below the crossfade minimum becomes 0, which is OFF, and is not raised to the
    // minimum.
    s.load(*json(R"({"loop_crossfade": 0.001})"));
    EXPECT_EQ(s.loop_crossfade, 0.0f);
}

TEST(SamplerGenerator, ParameterListAndTexts) {
    TarnwickGeneratorSampler s(48000.0f);
    // Only the name is set, with no player behind it, so the parameter reports the sample as
    // missing and -1 as its selection.
    s.sample_name = "kick";
    auto list     = s.get_tweak_parameters();
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"SAMPLE", "SPEED", "PLAYBACK", "IN", "OUT", "CROSSFADE",
                                                        "VOLUME", "CUTOFF", "Q", "RADIUS", "CURVE", "MUTE"}));
    EXPECT_EQ(find(list, "SAMPLE").format(), "( kick missing )");
    EXPECT_EQ(find(list, "SAMPLE").get(), -1.0f);
    EXPECT_EQ(find(list, "IN").format(), "0.000");
    EXPECT_EQ(find(list, "CROSSFADE").format(), "0.10s");
    EXPECT_EQ(find(list, "SPEED").format(), "1.00x");

    s.install_player(ramp(1000));
    s.pitch_record.factor = 2.0f;
    list                  = s.get_tweak_parameters();
    find(list, "IN").set(0.25f);
    // The time in seconds needs a player for its length and rate: 0.25 of 1000 frames at 1 kHz is
    // 0.25 s. Without one only the fraction is shown.
    EXPECT_EQ(find(list, "IN").format(), "0.250 ( 0.25s )");
    // The second number is the rate played after the pitch factor, here 1 x 2. It is left out when
    // it equals the base, as in the 64.00x below.
    EXPECT_EQ(find(list, "SPEED").format(), "1.00->2.00x");
    find(list, "SPEED").set(-0.5f);
    EXPECT_EQ(s.pitch_record.base, -0.5f);
    find(list, "SPEED").set(1000.0f);
    EXPECT_EQ(s.pitch_record.base, 64.0f);
    EXPECT_EQ(find(list, "SPEED").format(), "64.00x"); // 64 x 2 asked, 64 played
    find(list, "SPEED").set(NAN);
    EXPECT_EQ(s.pitch_record.base, 64.0f);
    find(list, "CROSSFADE").set(0.004f);
    EXPECT_EQ(find(list, "CROSSFADE").format(), "OFF");
    // The install had set a crossfade of 100 frames; the parameter must rebuild the loop of the
    // running player, not wait for the next start.
    EXPECT_EQ(s.player->crossfade, 0); // the looping player follows at once
    find(list, "CROSSFADE").set(9.0f);
    EXPECT_EQ(s.loop_crossfade, 2.0f);
}

TEST(SamplerGenerator, SampleParameterInstallsFromTheLibrary) {
    std::vector<float> a_data{1, 2, 3, 4}, b_data{5, 6, 7, 8};
    // The false flag leaves the data with the vectors, which are declared first and so outlive the
    // generator and its player.
    auto* a = new Player(a_data.data(), 4, 1000.0f, false);
    auto* b = new Player(b_data.data(), 4, 1000.0f, false);
    a->name = "a";
    b->name = "b";
    sample_list = {a, nullptr, b};
    set_sample_names_source(nullptr);

    TarnwickGeneratorSampler s(48000.0f);
    s.install_player(find_sample("a"));
    auto list = s.get_tweak_parameters();
    // Options leave out the empty slot, so option 1 is "b" although it sits in slot 2 of the list.
    EXPECT_EQ(find(list, "SAMPLE").options, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(find(list, "SAMPLE").get(), 0.0f);
    find(list, "SAMPLE").set(1.0f);
    EXPECT_EQ(s.sample_name, "b");
    // The installed player reads the library's own array, not a copy, so the data must stay alive
    // as long as the player.
    EXPECT_EQ(s.player->data, b_data.data());
    EXPECT_EQ(find(list, "SAMPLE").get(), 1.0f);
    EXPECT_EQ(find(list, "SAMPLE").format(), "b");
    find(list, "SAMPLE").set(5.0f); // outside the list: nothing
    EXPECT_EQ(s.sample_name, "b");

    // The player is dropped before the list is freed. The list is global, so it is also emptied
    // for the tests that follow.
    s.install_player(nullptr); // nothing borrows from the list any more
    free_samples(sample_list);
}
