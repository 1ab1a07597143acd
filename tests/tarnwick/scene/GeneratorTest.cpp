// The generator base: modulation records, trigger bookkeeping, playback
// switching, JSON clamps and repairs, the rate check and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/LogCapture.h"
#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "tarnwick/support/TestGenerator.h"
#include "velumo/data/json/JSONLoad.h"

using namespace tarnwick;
using tarnwick_test::TestGenerator;
using Call = TestGenerator::Call;

namespace {

// Tests the generator base through TestGenerator, which logs its hook calls as a sample number and
// a letter. Tests set records or load JSON, render, and then look at the log, the filter or the
// recorded drawing. set_playback may log a call too, so tests that compare a whole trigger log
// clear it after the switch. SetUp saves the global settings and resets the foreground colour, and
// TearDown puts the settings back, since the retrigger test changes them.
class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved              = global_settings();
        current_foreground = default_foreground();
    }
    void TearDown() override { global_settings() = saved; }
    TarnwickGlobalSettings saved;
};

// Callers dereference the result directly, so the text must be a valid object. The parsed object
// lives until the end of the calling statement, long enough for a load.
std::unique_ptr<velumo::JSONObject> json(const char* text) { return velumo::parse_json_object(text, "test"); }

// a recording graphics that also counts the vertices of shapes
class ShapeGraphics : public tarnwick_test::RecordingGraphics {
public:
    int vertices = 0;
    using PGraphics::vertex;
    // Declaring this overload alone would hide the base's other vertex forms; the using line keeps
    // them callable.
    void vertex(float, float, float) override { ++vertices; }
    void beginShape(int kind) override { calls.push_back("beginShape " + std::to_string(kind)); }
    void endShape(bool) override { calls.push_back("endShape"); }
};

} // namespace

// ---- records ----------------------------------------------------------------------------------

TEST(ModulationRecord, FactorGlidesTowardsTheClampedTarget) {
    struct Case {
        ModulationRecord record;
        float            offset;
        float            settled;
    };
    // Without octaves the target is 1 + offset, so an offset of 3 gives 4; with octaves it is 2 to
    // the offset, so -12 gives 1/4096, which the minimum raises to 1/1024.
    const Case cases[] = {
        {{100.0f, 0.0f, 0.25f, 4.0f, 1.0f, false}, 0.0f, 1.0f},
        {{100.0f, 0.0f, 2.0f, 4.0f, 1.0f, false}, 0.0f, 2.0f}, // a minimum above 1 pulls without manipulators
        {{100.0f, 0.0f, 0.25f, 4.0f, 1.0f, false}, 1.0f, 2.0f},
        {{100.0f, 0.0f, 0.25f, 4.0f, 1.0f, false}, 3.0f, 4.0f},
        {{100.0f, 0.0f, 0.25f, 4.0f, 1.0f, false}, -0.75f, 0.25f},
        {{100.0f, 0.0f, 1.0f / 1024, 1024.0f, 1.0f, true}, 1.0f, 2.0f},
        {{100.0f, 0.0f, 1.0f / 1024, 1024.0f, 1.0f, true}, -12.0f, 1.0f / 1024},
        {{100.0f, 0.0f, 0.25f, 4.0f, 1.0f, false}, NAN, 0.25f}, // NaN never reaches the factor
    };
    // Copied, because update_factor changes the record.
    for (Case c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " octaves " << c.record.octaves);
        c.record.offset = c.offset;
        c.record.update_factor();
        // One update covers a thousandth of the distance: towards 4 the factor goes from 1 to
        // 1.003.
        EXPECT_NEAR(c.record.factor, 1.0f + (c.settled - 1.0f) * 0.001f, 1e-6f);
        for (int i = 0; i < 30000; ++i) c.record.update_factor();
        // The tolerance scales with the target, so 1/1024 is held as tightly as 4. It also leaves
        // room for the last steps, which become too small to change a float.
        EXPECT_NEAR(c.record.factor, c.settled, c.settled * 1e-3f);
    }
}

TEST(ModulationRecord, JsonKeysAndSwappedBounds) {
    ModulationRecord r{50.0f, 0.0f, 0.25f, 4.0f, 1.0f, false};
    velumo::JSONObject out;
    save_record(out, "radius", r);
    EXPECT_FLOAT_EQ(out.getFloat("radius"), 50.0f);
    EXPECT_FLOAT_EQ(out.getFloat("radius_min"), 0.25f);
    EXPECT_FLOAT_EQ(out.getFloat("radius_max"), 4.0f);
    // The missing "radius" key leaves the base at 50, and the bounds arrive in the wrong order, so
    // 0.5 and 8 have to change places.
    load_record(*json(R"({"radius_min": 8, "radius_max": 0.5})"), "radius", r);
    EXPECT_FLOAT_EQ(r.base, 50.0f);
    EXPECT_FLOAT_EQ(r.min, 0.5f);
    EXPECT_FLOAT_EQ(r.max, 8.0f);
}

// ---- trigger bookkeeping --------------------------------------------------------------------

TEST_F(GeneratorTest, TriggersAtOnceAndReleasesFiveMillisecondsLater) {
    TestGenerator g;
    g.set_playback(PLAYBACK_TRIGGERED, true);
    g.calls.clear();
    // Sets count and mask before each render, as every sample looks at both.
    auto run = [&g](int samples, int count, uint64_t mask) {
        for (int i = 0; i < samples; ++i) {
            g.trigger_count = count;
            g.trigger_mask  = mask;
            g.render();
        }
    };
    run(10, 0, 0);
    run(100, 1, trigger_bit(4)); // note on at sample 10
    run(239, 0, 0);              // a gap of 239 samples does not release
    // The same count and bit come back within the delay, so the note simply goes on and no second
    // 'T' is expected.
    run(100, 1, trigger_bit(4));
    run(300, 0, 0);              // released 240 samples after the trigger left
    // The trigger is last seen on sample 448. Samples 449 to 688 are the 240 empty ones, so the
    // release falls on 449 + 239 = 688.
    const std::vector<Call> expected{{10, 'T'}, {449 + 239, 'R'}};
    EXPECT_EQ(g.calls, expected);
}

TEST_F(GeneratorTest, SecondManipulatorRetriggersOnlyWithRetrigger) {
    for (const bool retrigger : {true, false}) {
        SCOPED_TRACE(retrigger);
        global_settings().retrigger = retrigger;
        TestGenerator g;
        g.set_playback(PLAYBACK_TRIGGERED, true);
        g.calls.clear();
        g.trigger_count = 1;
        g.trigger_mask  = trigger_bit(3);
        g.render();
        g.trigger_count = 2;
        g.trigger_mask  = trigger_bit(3) | trigger_bit(9);
        g.render();
        // the first leaves while a third arrives: same count, a new bit
        g.trigger_mask = trigger_bit(9) | trigger_bit(12);
        g.render();
        // With retrigger each sample brings a bit not seen before and logs a 'T'. The third has an
        // unchanged count of 2, so a comparison of counts alone would miss it.
        const std::vector<Call> expected =
            retrigger ? std::vector<Call>{{0, 'T'}, {1, 'T'}, {2, 'T'}} : std::vector<Call>{{0, 'T'}};
        EXPECT_EQ(g.calls, expected);
    }
}

TEST(TriggerBit, EveryIdGivesOneBitWithinTheMask) {
    EXPECT_EQ(trigger_bit(0), 1u);
    EXPECT_EQ(trigger_bit(63), uint64_t{1} << 63);
    // Shifting a 64-bit value by 64 or by a negative amount is undefined, so the id is first
    // reduced to its low six bits: 64 becomes 0, 70 becomes 6 and -1 becomes 63.
    EXPECT_EQ(trigger_bit(64), 1u);
    EXPECT_EQ(trigger_bit(70), uint64_t{1} << 6);
    EXPECT_EQ(trigger_bit(-1), uint64_t{1} << 63);
    // The smallest id has all six low bits clear, so it shares bit 0 with ids 0 and 64.
    EXPECT_EQ(trigger_bit(std::numeric_limits<int32_t>::min()), 1u);
}

TEST_F(GeneratorTest, PlaybackSwitchClearsBookkeepingAndTheSameModeDoesNothing) {
    TestGenerator g;
    auto          playback = g.playback_tweak_parameter();
    // Setting the present mode must not reach the playback hook, or a sounding generator would be
    // disturbed for nothing.
    playback.set(0.0f); // already CONTINUOUS
    EXPECT_TRUE(g.calls.empty());
    // Leftovers from an earlier note; unless the switch clears them, the new mode would start with
    // triggers it has never seen.
    g.handled_trigger_count = 3;
    g.handled_trigger_mask  = 0xF0;
    g.release_delay         = 7;
    playback.set(5.0f); // clamped to TRIGGERED
    EXPECT_EQ(g.playback, PLAYBACK_TRIGGERED);
    EXPECT_EQ(g.handled_trigger_count, 0);
    EXPECT_EQ(g.handled_trigger_mask, 0u);
    EXPECT_EQ(g.release_delay, 0);
    // 'P' marks a switch made through the parameter; a switch made by a load is logged as 'I'.
    EXPECT_EQ(g.calls, (std::vector<Call>{{0, 'P'}}));
    EXPECT_EQ(playback.shown_text(), "TRIGGERED");
}

// ---- filter and gain --------------------------------------------------------------------------

TEST_F(GeneratorTest, CutoffAndQStayWithinTheFilterRange) {
    TestGenerator g(48000.0f);
    EXPECT_FLOAT_EQ(g.filter.cutoff, 22000.0f);
    g.cutoff_record.base = 1.0f;
    g.q_record.base      = 100.0f;
    // The filter takes the new values during a render, so it is checked after one.
    g.render();
    EXPECT_FLOAT_EQ(g.filter.cutoff, 10.0f);
    EXPECT_FLOAT_EQ(g.filter.q, 20.0f);
    g.cutoff_record.base = 1.0e9f;
    g.render();
    // The upper limit follows the sample rate: 0.49 x 48000 = 23520 Hz, so the default of 22000
    // fits at this rate.
    EXPECT_FLOAT_EQ(g.filter.cutoff, 0.49f * 48000.0f);
    TestGenerator low_rate(8000.0f);
    // At 8000 the limit is 3920 Hz, below the default cutoff, and it holds from construction on,
    // before the first render.
    EXPECT_FLOAT_EQ(low_rate.filter.cutoff, 0.49f * 8000.0f);
}

TEST_F(GeneratorTest, NonPositiveRateBecomes48000WithOneWarning) {
    // NaN needs its own handling, since NaN <= 0 is false.
    for (const float rate : {0.0f, -44100.0f, NAN}) {
        velumo_test::LogCapture log;
        TestGenerator           g(rate);
        EXPECT_EQ(g.sample_rate, 48000.0f);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("'validate_sample_rate' :: sample_rate <= 0 is invalid; clamping to 48000."));
        g.set_playback(PLAYBACK_TRIGGERED, true);
        g.raw = 1.0f;
        // 300 samples show that the replacement rate gives finite output in use, not just a valid
        // field.
        for (int i = 0; i < 300; ++i) g.render();
        EXPECT_TRUE(std::isfinite(g.current_sample()));
    }
}

// ---- JSON -------------------------------------------------------------------------------------

TEST_F(GeneratorTest, LoadClampsAndRepairs) {
    velumo_test::LogCapture log;
    TestGenerator           g;
    // Set before the load, so the gain check can tell base times factor, 4 x 0.5 = 2, from the
    // base alone.
    g.volume_record.factor = 0.5f;
    g.load(*json(R"({"curve": 15, "filter_q": 0.1, "volume": 7, "cutoff": 5, "cutoff_min": 9, "cutoff_max": 2,
                     "position": {"x": 4, "y": 5}, "radius": 80, "mute": true, "playback": "LOUD"})"));
    EXPECT_FLOAT_EQ(g.curve, 10.0f);
    // The norm is derived from the clamped curve: with the raw 15 it would be expm1(-15).
    EXPECT_FLOAT_EQ(g.curve_norm, std::expm1(-10.0f));
    EXPECT_FLOAT_EQ(g.q_record.base, 0.5f);
    EXPECT_FLOAT_EQ(g.volume_record.base, 4.0f);
    EXPECT_FLOAT_EQ(g.gain, 2.0f); // at once, with the present factor
    EXPECT_FLOAT_EQ(g.cutoff_record.base, 5.0f); // not clamped
    EXPECT_FLOAT_EQ(g.cutoff_record.min, 2.0f);
    // The file gives 9 as minimum and 2 as maximum, so they are swapped.
    EXPECT_FLOAT_EQ(g.cutoff_record.max, 9.0f);
    EXPECT_FLOAT_EQ(g.place.x, 4.0f);
    EXPECT_FLOAT_EQ(g.radius_record.base, 80.0f);
    EXPECT_TRUE(g.mute);
    EXPECT_EQ(g.playback, PLAYBACK_CONTINUOUS);
    EXPECT_TRUE(log.contains("unknown playback 'LOUD'. using CONTINUOUS."));

    // A non-zero curve first, so that the reset by the next load is visible.
    g.set_curve(3.0f);
    g.load(*json(R"({"playback": "TRIGGERED"})"));
    EXPECT_EQ(g.curve, 0.0f); // absent curve resets
    EXPECT_EQ(g.playback, PLAYBACK_TRIGGERED);
    EXPECT_EQ(g.calls.back(), (Call{0, 'I'})); // immediate from a file
}

TEST_F(GeneratorTest, SaveWritesTheCommonKeys) {
    TestGenerator g;
    g.place = {1.0f, 2.0f, 3.0f};
    g.set_playback(PLAYBACK_TRIGGERED, true);
    velumo::JSONObject out;
    g.save(out);
    for (const char* key : {"type", "id", "pickable", "position", "radius", "radius_min", "radius_max", "mute",
                            "volume", "volume_min", "volume_max", "cutoff", "cutoff_min", "cutoff_max", "filter_q",
                            "filter_q_min", "filter_q_max", "curve", "playback"}) {
        EXPECT_TRUE(out.hasKey(key)) << key;
    }
    EXPECT_EQ(out.getString("playback"), "TRIGGERED");
    TestGenerator copy;
    copy.load(out);
    EXPECT_FLOAT_EQ(copy.place.y, 2.0f);
    // The saved generator had z = 3, but the copy has 0: the third coordinate is not carried
    // through the file.
    EXPECT_EQ(copy.place.z, 0.0f);
    EXPECT_EQ(copy.playback, PLAYBACK_TRIGGERED);
}

TEST_F(GeneratorTest, ParameterTexts) {
    TestGenerator g;
    auto          list = g.generator_tweak_parameters();
    ASSERT_EQ(list.size(), 6u);
    const char* names[] = {"VOLUME", "CUTOFF", "Q", "RADIUS", "CURVE", "MUTE"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(list[i].name, names[i]);
    EXPECT_EQ(list[1].shown_text(), "22000Hz");
    g.cutoff_record.factor = 0.5f;
    // Once the factor differs from 1 the text shows the base and the modulated value, here 22000 x
    // 0.5.
    EXPECT_EQ(list[1].shown_text(), "22000->11000Hz");
    list[1].step_by(-1, true); // an octave down
    // The step changes the base from 22000 to 11000; the factor of 0.5 is not folded into it.
    EXPECT_FLOAT_EQ(g.cutoff_record.base, 11000.0f);
    g.radius_record.factor = 2.0f;
    EXPECT_EQ(list[3].shown_text(), "50->100");
    // Setters clamp as a load does: Q stops at 20, and the curve below at -10.
    list[2].set(30.0f);
    EXPECT_FLOAT_EQ(g.q_record.base, 20.0f);
    list[4].set(-12.0f);
    EXPECT_FLOAT_EQ(g.curve, -10.0f);
    // Two equal texts collapse into one, without an arrow.
    EXPECT_EQ(format_modulated("1.00", "1.00", "Hz"), "1.00Hz");
}

// ---- drawing ----------------------------------------------------------------------------------

TEST_F(GeneratorTest, DrawingRingsDashesAndPeak) {
    TestGenerator g;
    g.place = {100.0f, 50.0f, 0.0f};
    g.sync_draw_state();
    g.peak.store(0.5f);
    ShapeGraphics graphics;
    g.draw(graphics);
    // curve 0: dashes at half the radius 50: n = trunc(25 x 2 pi / 6) = 26, two vertices each
    EXPECT_EQ(graphics.vertices, 2 * 26);
    // The last number is a diameter: twice the radius of 50.
    EXPECT_EQ(graphics.calls_starting("circle 100 50 100").size(), 1u);
    EXPECT_EQ(graphics.calls_starting("circle").size(), 2u); // the radius and the peak ring
    EXPECT_EQ(g.peak.load(), 0.0f);                          // taken by the drawing
    EXPECT_EQ(graphics.calls_starting("stroke 0x7f0000ff").size(), 1u); // ring colour, alpha halved

    // a modulated radius shows the base faintly
    g.radius_record.factor = 2.0f;
    // draw works from the synced state, so a changed record has to be synced again before it
    // shows.
    g.sync_draw_state();
    ShapeGraphics modulated;
    g.draw(modulated);
    // The modulated radius is 50 x 2 = 100, drawn with a diameter of 200; the base keeps its own
    // circle of 100.
    EXPECT_EQ(modulated.calls_starting("circle 100 50 200").size(), 1u);
    EXPECT_EQ(modulated.calls_starting("circle 100 50 100").size(), 1u);
}

TEST_F(GeneratorTest, DrawingCapsDashesAndSkipsNonFiniteRadii) {
    TestGenerator g;
    g.radius_record.base = 1.0e9f;
    g.sync_draw_state();
    ShapeGraphics huge;
    g.draw(huge);
    // Uncapped, a radius of 1e9 would ask for more than 500 million dashes; the count stops at
    // 720, with two vertices each.
    EXPECT_EQ(huge.vertices, 2 * 720);

    g.radius_record.base = std::numeric_limits<float>::infinity();
    g.sync_draw_state();
    ShapeGraphics infinite;
    g.draw(infinite);
    // An infinite radius has no dash count that fits an integer, so the dashes and the circles are
    // left out altogether.
    EXPECT_EQ(infinite.vertices, 0);
    EXPECT_TRUE(infinite.calls_starting("circle").empty());

    g.radius_record.base = 0.0f;
    g.sync_draw_state();
    ShapeGraphics zero;
    g.draw(zero);
    // A radius of 0 gives a dash count of 0.
    EXPECT_EQ(zero.vertices, 0);
}
