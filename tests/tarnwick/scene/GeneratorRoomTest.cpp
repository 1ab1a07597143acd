// The room generator: the nested tick with its fades and restarts, clamp and
// over-level indicator, label, failed loads and the NAME parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "support/LogCapture.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/Listener.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "tarnwick/support/TestRoom.h"
#include "velumo/data/json/JSON.h"

using namespace tarnwick;
using tarnwick_test::CountingGenerator;
using tarnwick_test::RecordingGraphics;

namespace {

// Drives a generator room one sample at a time and checks how it ticks, fades, restarts, clamps,
// loads and draws its nested scene. RoomFixture fills the scene with one listener, one generator
// and one transporter and keeps raw pointers to them as probes: the listener supplies the sum, the
// generator counts renders and restarts, and the circle's phase shows whether time moves. Tests
// that draw call sync_draw_state first, then draw into a recording graphics.
constexpr float rate          = 48000.0f;
constexpr int   fade_samples  = 240; // 5 ms at 48 kHz

// a listener that hears a fixed value, so the nested mono sum is known exactly
class ConstantListener : public TarnwickListener {
public:
    float value = 0.5f;
    void  listen(GeneratorList, float& left, float& right) override {
        left  = value;
        // With right at 0, an output equal to value shows that the two channels are not averaged.
        right = 0.0f;
    }
};

struct RoomFixture {
    TarnwickGeneratorRoom      room{rate};
    // Borrowed pointers: the scene owns the objects, so these are valid only while it keeps them.
    ConstantListener*          ear     = nullptr;
    CountingGenerator*         voice   = nullptr;
    TarnwickTransporterCircle* circle  = nullptr;

    RoomFixture() {
        auto l = std::make_unique<ConstantListener>();
        // Taken before the move, which leaves l empty.
        ear    = l.get();
        room.scene.listeners.push_back(std::move(l));
        auto g = std::make_unique<CountingGenerator>();
        voice  = g.get();
        room.scene.generators.push_back(std::move(g));
        auto t = std::make_unique<TarnwickTransporterCircle>(rate);
        circle = t.get();
        room.scene.transporters.push_back(std::move(t));
        // Called once the scene is complete, so the preparation sees all three members.
        room.prepare_caches();
    }
    void run(int n) {
        for (int i = 0; i < n; ++i) {
            room.set_playing(true);
            room.render();
        }
    }
    // samples until the nested generator is restarted, at most `limit`
    int samples_until_restart(int limit) {
        const int before = voice->restarts;
        for (int i = 1; i <= limit; ++i) {
            run(1);
            if (voice->restarts != before) return i;
        }
        // -1 fails the exact check and the lower bound used by the callers, so a restart that
        // never comes is not missed.
        return -1;
    }
};

} // namespace

TEST(GeneratorRoom, FreshRoomIsEmptySilentAndLabelledById) {
    velumo_test::LogCapture log;
    TarnwickGeneratorRoom   room(rate);
    room.id = 7;
    EXPECT_EQ(room.type_id(), "generator_room");
    EXPECT_EQ(room.kind(), KIND_GENERATOR);
    for (int i = 0; i < 1000; ++i) room.render();
    EXPECT_EQ(room.current_sample(), 0.0f);

    room.sync_draw_state();
    RecordingGraphics g;
    room.draw(g);
    // centred under the icon: 10 units a character, ascent 16, descent 4
    const auto texts = g.calls_starting("text '");
    ASSERT_EQ(texts.size(), 2u);
    // Nine characters of 10 units are 90 wide, so the text starts at -45; the eleven of the next
    // line start at -55. The lines are ascent plus descent, 20 units, apart.
    EXPECT_EQ(texts[0], "text 'ROOM[007]' -45 44");
    EXPECT_EQ(texts[1], "text 'NO LISTENER' -55 64");
    room.text = "Hall";
    EXPECT_EQ(room.label(), "Hall");
}

TEST(GeneratorRoom, TriggeredRoomWithoutNoteOnIsFrozen) {
    RoomFixture f;
    f.room.set_playback(PLAYBACK_TRIGGERED, true);
    f.run(2000);
    EXPECT_EQ(f.circle->phase, 0.0);
    // The nested generator was not rendered even once, so frozen means unticked, not just silent.
    EXPECT_EQ(f.voice->sample, 0);
    EXPECT_EQ(f.room.current_sample(), 0.0f);
    EXPECT_EQ(f.room.scene.last_left, 0.0f);
}

TEST(GeneratorRoom, TriggerFadesOutRestartsAndFadesIn) {
    RoomFixture f;
    f.room.set_playback(PLAYBACK_TRIGGERED, true);

    // from frozen: the restart comes at once, then the fade-in
    f.room.trigger();
    EXPECT_EQ(f.samples_until_restart(10), 1);
    // The two extra samples allow for rounding when the level climbs to 1 in 240 small steps.
    f.run(fade_samples + 2);
    EXPECT_EQ(f.room.level, 1.0f);
    EXPECT_GT(f.circle->phase, 0.0);
    EXPECT_NEAR(f.room.current_sample(), 0.5f, 0.01f);

    // while sounding: 5 ms down, the restart at 0, and 5 ms up again
    f.room.trigger();
    const int down = f.samples_until_restart(2 * fade_samples);
    // One sample of slack each way, since repeated float steps may reach 0 slightly early or late.
    EXPECT_GE(down, fade_samples - 1);
    EXPECT_LE(down, fade_samples + 1);
    // The restart falls on the sample where the level is 0, so the jump in the nested scene cannot
    // be heard.
    EXPECT_EQ(f.room.level, 0.0f);
    f.run(fade_samples + 2);
    EXPECT_EQ(f.room.level, 1.0f);
}

TEST(GeneratorRoom, ReleaseDuringTheFadeStillRestartsThenFreezes) {
    RoomFixture f;
    f.room.set_playback(PLAYBACK_TRIGGERED, true);
    f.room.trigger();
    f.run(fade_samples + 2);
    f.room.trigger();
    // Stops halfway down, so the release arrives while the restart is still pending.
    f.run(fade_samples / 2);
    f.room.release();
    const int restarts = f.voice->restarts;
    // About 120 samples finish the fade and the rest show what follows: the release does not
    // cancel the restart, but it keeps the level from rising again.
    f.run(fade_samples);
    EXPECT_EQ(f.voice->restarts, restarts + 1);
    EXPECT_EQ(f.room.level, 0.0f);
    const int64_t renders = f.voice->sample;
    const double  phase   = f.circle->phase;
    f.run(1000);
    EXPECT_EQ(f.voice->sample, renders); // frozen: not ticked
    EXPECT_EQ(f.circle->phase, phase);
}

TEST(GeneratorRoom, MutedContinuousRoomFadesOutAndKeepsMoving) {
    RoomFixture f;
    f.run(fade_samples + 2);
    EXPECT_EQ(f.room.level, 1.0f);
    f.room.mute = true;
    f.run(fade_samples / 2);
    // 120 of the 240 fade samples have passed, so the level is near 0.5; the wide bounds check for
    // a ramp, not its exact slope.
    EXPECT_GT(f.room.level, 0.4f);
    EXPECT_LT(f.room.level, 0.6f);
    f.run(fade_samples / 2 + 2);
    EXPECT_EQ(f.room.level, 0.0f);
    const double  phase   = f.circle->phase;
    const int64_t renders = f.voice->sample;
    f.run(100);
    EXPECT_GT(f.circle->phase, phase);
    // Exactly one render a sample: unlike a released triggered room, a muted continuous one keeps
    // its nested scene in time.
    EXPECT_EQ(f.voice->sample, renders + 100);
}

TEST(GeneratorRoom, ClampLimitsTheNestedSumAndHidesTheOverIndicator) {
    for (bool clamp : {true, false}) {
        RoomFixture f;
        f.ear->value = 3.0f;
        f.room.clamp = clamp;
        // Long enough for the filter to settle on the constant input before the output is
        // compared.
        f.run(4000);
        EXPECT_NEAR(f.room.current_sample(), clamp ? 1.0f : 3.0f, 0.01f) << clamp;

        f.room.sync_draw_state();
        RecordingGraphics g;
        f.room.draw(g);
        bool peak_text = false;
        for (const auto& c : g.calls_starting("text '")) peak_text |= c.find("PEAK >0dB") != std::string::npos;
        EXPECT_EQ(peak_text, !clamp) << clamp;
        // The same sum of 3.0 sets over_until only while the clamp is off.
        EXPECT_EQ(f.room.over_until != 0, !clamp) << clamp;
    }
}

TEST(GeneratorRoom, FailedNestedLoadKeepsTheOldScene) {
    velumo_test::LogCapture log;
    RoomFixture             f;
    auto in = velumo::parse_json_object(R"({"name":"Hall","room":{"listeners":[{"type":"ear"}]}})", "t");
    f.room.load(*in);
    EXPECT_FALSE(f.room.load_ok);
    // The name is taken over even though the nested scene is refused.
    EXPECT_EQ(f.room.text, "Hall");
    ASSERT_EQ(f.room.scene.listeners.size(), 1u);
    // The same address proves that the old listener was kept, not rebuilt from equal data.
    EXPECT_EQ(f.room.scene.listeners[0].get(), f.ear);
    EXPECT_TRUE(log.contains("unknown listener type: 'ear'"));

    // a good one replaces it, with its view
    in = velumo::parse_json_object(
        R"({"room":{"view":{"pan":{"x":1,"y":2},"scale":3},"listeners":[{"type":"listener","id":40}]}})", "t");
    // After this load the fixture's raw pointers must not be used, since the objects they point to
    // belonged to the replaced scene.
    f.room.load(*in);
    EXPECT_TRUE(f.room.load_ok);
    ASSERT_EQ(f.room.scene.listeners.size(), 1u);
    EXPECT_EQ(f.room.scene.listeners[0]->id, 40);
    EXPECT_EQ(f.room.scene.view.scale, 3.0f);
    EXPECT_TRUE(f.room.scene.generators.empty());
}

TEST(GeneratorRoom, ParametersInOrderAndTheNameShowsADashWhenEmpty) {
    TarnwickGeneratorRoom room(rate);
    auto                  params = room.get_tweak_parameters();
    ASSERT_GE(params.size(), 3u);
    EXPECT_EQ(params[0].name, "NAME");
    EXPECT_EQ(params[0].kind, TweakParameter::TEXT);
    // A text parameter has no numeric getter; its value is read through format.
    EXPECT_FALSE(static_cast<bool>(params[0].get));
    EXPECT_EQ(params[1].name, "PLAYBACK");
    EXPECT_EQ(params[2].name, "CLAMP");
    EXPECT_EQ(params[3].name, "VOLUME");

    room.begin_edit(0);
    room.insert_char('A');
    EXPECT_EQ(params[0].format(), "A");
    room.backspace();
    // While the edit is open an empty name shows as empty; the dash appears only after end_edit.
    EXPECT_EQ(params[0].format(), "");
    room.end_edit();
    EXPECT_EQ(params[0].format(), "-");
    params[2].step_by(1, false);
    EXPECT_TRUE(room.clamp);
}

TEST(GeneratorRoom, RestartRewindsTheNestedSceneAndZeroesATriggeredLevel) {
    RoomFixture f;
    f.room.set_playback(PLAYBACK_TRIGGERED, true);
    f.room.trigger();
    f.run(500);
    EXPECT_GT(f.circle->phase, 0.0);
    f.room.restart();
    // restart acts at once, without the fade that trigger goes through: phase and level are 0
    // before another sample is rendered.
    EXPECT_EQ(f.circle->phase, 0.0);
    EXPECT_EQ(f.room.level, 0.0f);
    EXPECT_FALSE(f.room.note_on);
    std::vector<TarnwickEntity*> nested;
    f.room.collect_nested(nested);
    // The listener, the generator and the transporter.
    EXPECT_EQ(nested.size(), 3u);
}

// Nested rooms with CLAMP off can sum past the float range: the room's filter
// then holds an infinity or NaN and would stay silent (or NaN) for good. It
// starts again from rest, so the room sounds again as soon as the sum is
// finite once more.
TEST(GeneratorRoom, AnOverflowingNestedSumLeavesTheFilterUsable) {
    // 3.0e38 is itself a finite float, but times the volume of 4 it passes the largest float,
    // about 3.4e38, so it tests an overflow inside the room.
    for (const float overflow : {INFINITY, -INFINITY, NAN, 3.0e38f}) {
        RoomFixture f;
        // With the clamp on, the large values would be limited before they could do harm.
        f.room.clamp              = false;
        f.room.volume_record.base = 4.0f;
        f.room.gain               = 4.0f;
        f.run(fade_samples * 2);
        f.ear->value = overflow;
        f.run(100);
        f.ear->value = 0.25f;
        f.run(1);
        // Checked after a single sample: the output has to be finite on the first finite sum, not
        // only once the filter has settled.
        ASSERT_TRUE(std::isfinite(f.room.current_sample())) << overflow;
        f.run(4000);
        EXPECT_NEAR(f.room.current_sample(), 1.0f, 0.01f) << overflow; // 0.25 x volume 4
    }
}

// the over-level ring and "PEAK >0dB" share one light red
TEST(GeneratorRoom, WarningColourIsLightRed) {
    EXPECT_EQ(room_highlight_color(), velumo::color_pack(1.0f, 0.25f, 0.25f, 1.0f));
}
