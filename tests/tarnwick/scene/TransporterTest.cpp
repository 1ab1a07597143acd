// The transporter base: free-running and one-shot phase steps, the beat clock
// (driven by hand through the transport clock), the setters, passengers and
// the loop guard, the restart detector and the shared JSON keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/LogCapture.h"
#include "tarnwick/scene/BeatGrid.h"
#include "tarnwick/scene/BeatSpeeds.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/support/ListedEntities.h"
#include "tarnwick/support/TestEntity.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;
using tarnwick_test::ListedEntities;
using tarnwick_test::TestEntity;
using velumo::JSONObject;
using velumo_test::LogCapture;

namespace {

// A failed parse gives an empty object, so the calling test carries on with a recorded failure
// instead of dereferencing null. EXPECT is used because the ASSERT macros need a function that
// returns void.
JSONObject parse(const std::string& text) {
    auto object = velumo::parse_json_object(text, "test");
    EXPECT_NE(object, nullptr) << text;
    return object ? *object : JSONObject();
}

// Looks an entry up by its exact name, so tests need not spell out table positions. An unknown
// name fails the test and yields -1, which is not a valid index.
int beat_index(const std::string& name) {
    const auto& speeds = transporter_beat_speeds();
    for (size_t i = 0; i < speeds.size(); ++i) {
        if (speeds[i].name == name) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no entry " << name;
    return -1;
}

// a passenger that counts discontinuous moves
class Passenger : public TestEntity {
public:
    // Only move_to counts. The smooth following of a carrier changes the place without coming
    // through here, which is why a test can see a passenger travel while this stays at 0.
    int jumps = 0;
    void move_to(const Vec3& p) override {
        ++jumps;
        TestEntity::move_to(p);
    }
};

// keeps the clock and the settings of one test away from the next
class TransporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock and the settings are shared objects reached by reference, so copies are taken
        // before the test body changes the beat, the tempo or the quantize setting, and TearDown
        // writes them back.
        saved_clock    = transport_clock();
        saved_settings = global_settings();
    }
    void TearDown() override {
        transport_clock() = saved_clock;
        global_settings() = saved_settings;
    }
    // Plays the given number of samples. The order inside the loop matters: advance works out the
    // new carrier position and the jump flag, and move_passengers then hands both on to the
    // passengers.
    void run(TarnwickTransporter& t, int samples, bool playing = true) {
        for (int i = 0; i < samples; ++i) {
            t.advance(playing);
            t.move_passengers();
        }
    }
    TransportClock         saved_clock;
    TarnwickGlobalSettings saved_settings;
    // As a fixture member this outlives the transporters declared in a test body, so what they log
    // while being destroyed is still captured.
    LogCapture             log; // handles log their destruction
};

// The course runs 200 units along x, so the carrier's x is 200 times the phase. At the default
// rate and speed 1 one sample adds 0.001 to the phase, or 0.2 units.
TarnwickTransporterAB make_line(float rate = 1000.0f) { return TarnwickTransporterAB(rate, {0, 0, 0}, {200, 0, 0}); }

} // namespace

// ---- the beat table -----------------------------------------------------------------------

TEST(BeatSpeeds, TableRunsFromMinus64To64) {
    // The 34 entries are 17 negative ones followed by 17 positive ones, with no zero between:
    // index 16 is -1/16 and index 17 is 1/16. Saved or hard-coded indexes such as the default 23
    // depend on this layout.
    const auto& speeds = transporter_beat_speeds();
    ASSERT_EQ(speeds.size(), 34u);
    EXPECT_EQ(speeds[0].name, "-64");
    EXPECT_EQ(speeds[0].beats, -64.0);
    EXPECT_EQ(speeds[16].name, "-1/16");
    EXPECT_EQ(speeds[16].beats, -0.0625);
    EXPECT_EQ(speeds[17].name, "1/16");
    EXPECT_EQ(speeds[19].beats, 1.0 / 6.0);
    EXPECT_EQ(speeds[23].name, "1");
    EXPECT_EQ(speeds[33].name, "64");
    EXPECT_EQ(default_beats_index(), 23);
}

// The sign of the input is kept, so 1e-300 gives 1/16 and not -1/16. Zero and NaN have no
// direction to keep and take the default "1", while infinities land on the ends of the table. For
// 0.3, the entry 1/3 is 0.033 away and 1/4 is 0.05 away.
TEST(BeatSpeeds, NearestEntry) {
    const struct {
        double      x;
        const char* name;
    } cases[] = {
        {0.3, "1/3"},   {-5.0, "-6"}, {0.0, "1"},    {NAN, "1"},           {2.9, "3"},
        {-0.25, "-1/4"}, {1e-300, "1/16"}, {1e300, "64"}, {INFINITY, "64"}, {-INFINITY, "-64"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transporter_beat_speeds()[static_cast<size_t>(nearest_beat_speed_index(c.x))].name, c.name) << c.x;
    }
}

// ---- free-running phase -------------------------------------------------------------------

TEST_F(TransporterTest, NewTransporterState) {
    TarnwickTransporterCircle c(48000.0f);
    EXPECT_EQ(c.speed(), 1.0f);
    EXPECT_TRUE(c.loop);
    EXPECT_FALSE(c.sync);
    EXPECT_EQ(c.beats_index, 23);
    EXPECT_EQ(c.kind(), KIND_TRANSPORTER);
    EXPECT_TRUE(c.pickable);
}

TEST_F(TransporterTest, SampleRateThatIsNotPositiveFallsBack) {
    // Clearing first means the single warning counted below can only come from this constructor
    // call.
    log.clear();
    TarnwickTransporterCircle c(0.0f);
    EXPECT_EQ(c.sample_rate, 48000.0f);
    EXPECT_EQ(log.warnings().size(), 1u);
}

// Each sample moves the phase by speed divided by the sample rate. After 12000 of 48000 samples (i
// is 11999) that is a quarter cycle, which reads 0.25 forwards and 0.75 backwards, since the first
// backward step wraps from 0 to just below 1.
TEST_F(TransporterTest, OneCycleTakesSampleRateOverSpeedSamples) {
    for (float speed : {1.0f, -1.0f}) {
        TarnwickTransporterCircle c(48000.0f);
        c.set_speed(speed);
        for (int i = 0; i < 48000; ++i) {
            c.advance(true);
            ASSERT_GE(c.phase, 0.0);
            ASSERT_LT(c.phase, 1.0);
            if (i == 11999) {
                EXPECT_NEAR(c.phase, speed > 0 ? 0.25 : 0.75, 1e-9);
            }
        }
        // a whole cycle: back at 0, from either side
        EXPECT_NEAR(std::min(c.phase, 1.0 - c.phase), 0.0, 1e-9) << speed;
    }
}

TEST_F(TransporterTest, AStepJustBelowZeroWrapsBelowOne) {
    // -1e-18 + 1 rounds to exactly 1 in double precision
    TarnwickTransporterCircle circle(1e9f);
    circle.set_speed(-1.0f);
    // One step at this rate is 1e-9, so starting 1e-18 short of a full step leaves the phase at
    // about -1e-18. Adding 1 to that would give exactly 1, outside the half-open range.
    circle.phase = 1.0 / 1e9 - 1e-18;
    circle.advance(true);
    EXPECT_GE(circle.phase, 0.0);
    EXPECT_LT(circle.phase, 1.0);

    TarnwickTransporterCircle synced(48000.0f);
    synced.sync                 = true;
    synced.scheduled_start_beat = 1e-18;
    transport_clock().beat      = 2e-18;
    // The same edge reached through the clock: 1e-18 beats have passed in a backward cycle of 64
    // beats, so the phase is about -1.6e-20 before it is wrapped.
    synced.beats_index          = beat_index("-64");
    synced.advance(true);
    EXPECT_GE(synced.phase, 0.0);
    EXPECT_LT(synced.phase, 1.0);
}

// The two conditions are tried one at a time: first unmuted with the transport stopped, then muted
// with the transport playing. Either one alone must hold the phase exactly.
TEST_F(TransporterTest, StoppedOrMutedDoesNotAdvance) {
    TarnwickTransporterCircle c(1000.0f);
    c.phase = 0.4;
    run(c, 100, false);
    EXPECT_EQ(c.phase, 0.4);
    c.set_mute(true);
    run(c, 100, true);
    EXPECT_EQ(c.phase, 0.4);
}

TEST_F(TransporterTest, OpenCourseJumpsAtTheWrapAndClosedDoesNot) {
    TarnwickTransporterAB line = make_line(1000.0f);
    Passenger             rider;
    ListedEntities        scene{&line, &rider};
    ASSERT_TRUE(line.attach(&rider, scene));
    // 999 steps of 0.2 units bring the rider to 199.8 without a wrap.
    run(line, 999);
    EXPECT_EQ(rider.jumps, 0);
    EXPECT_NEAR(rider.place.x, 199.8f, 1e-3f);
    // The second extra sample makes sure the wrap has happened even if rounding left the phase
    // slightly below 1 after 1000 steps. At 1001 steps the phase is 0.001, so the rider sits at
    // 0.2.
    run(line, 2); // past phase 1: back to A
    EXPECT_EQ(rider.jumps, 1);
    EXPECT_NEAR(rider.place.x, 0.2f, 1e-3f);

    TarnwickTransporterCircle circle(1000.0f);
    Passenger                 other;
    ListedEntities            scene2{&circle, &other};
    ASSERT_TRUE(circle.attach(&other, scene2));
    // Three whole cycles pass the wrap, but on a closed course phase 1 and phase 0 are the same
    // place, so the rider is moved smoothly throughout.
    run(circle, 3000);
    EXPECT_EQ(other.jumps, 0);
}

// The phase moves 0.0005 per sample from 0.3, so the end is reached after about 600 samples
// backwards or 1400 forwards, well within 3000. The comparison is exact because the run must be
// pinned to the end itself. A finished forward run therefore rests at 1.0, a value that looping
// runs never take.
TEST_F(TransporterTest, OneShotOpenCourseStopsAtTheEnd) {
    const struct {
        float  speed;
        double end;
    } cases[] = {{-0.5f, 0.0}, {0.5f, 1.0}};
    for (const auto& c : cases) {
        TarnwickTransporterAB line = make_line(1000.0f);
        line.set_loop(false);
        line.set_speed(c.speed);
        line.phase = 0.3;
        run(line, 3000);
        EXPECT_EQ(line.phase, c.end) << c.speed;
        EXPECT_TRUE(line.at_end) << c.speed;
        EXPECT_EQ(line.carrier.x, static_cast<float>(200.0 * c.end));
    }
}

TEST_F(TransporterTest, OneShotClosedCourseRunsExactlyOneCycleFromStart) {
    for (float speed : {1.0f, -1.0f}) {
        TarnwickTransporterCircle circle(1000.0f);
        circle.set_start(0.25f);
        circle.set_speed(speed);
        circle.set_loop(false);
        // Puts the phase on the start value, so the cycle is measured from 0.25 and not from 0.
        circle.rewind();
        // A full cycle is 1000 samples. Checking at 990 and again at 1010 leaves room for rounding
        // in the sum, while the phase must still end on the start value exactly.
        run(circle, 990);
        EXPECT_FALSE(circle.at_end) << speed;
        run(circle, 20);
        EXPECT_TRUE(circle.at_end) << speed;
        EXPECT_DOUBLE_EQ(circle.phase, 0.25) << speed;
        // Once finished, the transporter has to stay put although the transport keeps playing.
        run(circle, 500);
        EXPECT_DOUBLE_EQ(circle.phase, 0.25) << speed;
    }
}

TEST_F(TransporterTest, LoopOffFinishesTheCurrentCycle) {
    TarnwickTransporterCircle circle(1000.0f);
    circle.set_start(0.25f);
    circle.phase = 0.75;
    // Turning looping off works out how far the current cycle has come from the start in the
    // direction of travel: 0.75 - 0.25 = 0.5. That leaves about 500 samples, so the run is
    // unfinished after 490 and over after 510.
    circle.set_loop(false);
    EXPECT_DOUBLE_EQ(circle.travelled, 0.5);
    run(circle, 490);
    EXPECT_FALSE(circle.at_end);
    run(circle, 20);
    EXPECT_TRUE(circle.at_end);
    EXPECT_DOUBLE_EQ(circle.phase, 0.25);

    // backwards, the same place is half a cycle the other way
    TarnwickTransporterCircle back(1000.0f);
    back.set_speed(-1.0f);
    back.set_start(0.25f);
    back.phase = 0.5;
    // The direction enters the result, so the speed is set beforehand. Going down from 0.25 to 0
    // and on from 1 to 0.5 covers 0.25 + 0.5 = 0.75 of the cycle.
    back.set_loop(false);
    EXPECT_DOUBLE_EQ(back.travelled, 0.75);
    // A looping transporter keeps no distance, so switching back clears it.
    back.set_loop(true);
    EXPECT_EQ(back.travelled, 0.0);
}

TEST_F(TransporterTest, OneShotWithSpeedZeroStaysWhereItIs) {
    TarnwickTransporterAB     line = make_line();
    TarnwickTransporterCircle circle(1000.0f);
    // One open and one closed course, because they finish in different ways: at an end of the
    // phase range, or after a whole cycle has been travelled.
    for (TarnwickTransporter* t : {static_cast<TarnwickTransporter*>(&line), static_cast<TarnwickTransporter*>(&circle)}) {
        t->set_speed(0.0f);
        t->phase = 0.4;
        t->set_loop(false);
        // This first step brings the carrier to phase 0.4, so that the position taken next is a
        // fair reference for the 5000 samples that follow.
        t->advance(true);
        const Vec3 first = *t->carrier_position();
        run(*t, 5000);
        EXPECT_EQ(t->phase, 0.4) << t->type_id();
        EXPECT_FALSE(t->at_end) << t->type_id();
        EXPECT_EQ(t->carrier_position()->x, first.x);
        EXPECT_EQ(t->carrier_position()->y, first.y);
    }
}

TEST_F(TransporterTest, SpeedIsFiniteAndBounded) {
    const struct {
        float value, expected;
    } cases[] = {{2.5f, 2.5f}, {-3.0f, -3.0f}, {1e30f, max_transporter_speed}, {-1e30f, -max_transporter_speed},
                 {0.0f, 0.0f}, {NAN, 7.0f},   {INFINITY, 7.0f},               {-INFINITY, 7.0f}};
    for (const auto& k : cases) {
        TarnwickTransporterCircle c(48000.0f);
        // Starting from 7 tells the outcomes apart: a finite value beyond the limit is clamped,
        // while NaN or an infinity is ignored and leaves the 7 standing.
        c.set_speed(7.0f);
        c.set_speed(k.value);
        EXPECT_EQ(c.speed(), k.expected) << k.value;
    }
}

// ---- synced phase -------------------------------------------------------------------------

TEST_F(TransporterTest, SyncedPhaseFollowsTheClock) {
    // The phase comes from the beats since the scheduled start at beat 2, divided by the cycle
    // length. For "1/4" at beat 2.125 that is 0.125 / 0.25 = 0.5. For "-1" from start 0.75 at beat
    // 2.5 it is 0.75 - 0.5 = 0.25, and by beat 3.5 the one-shot would have passed 0, so it stops
    // there.
    const struct {
        const char* entry;
        float       start;
        bool        loop;
        double      beat;
        double      phase;
        bool        at_end;
    } cases[] = {
        {"1/4", 0.0f, true, 2.125, 0.5, false}, // half of a quarter-beat cycle after the start
        {"1/4", 0.0f, true, 1.9, 0.0, false},   // not started yet
        {"1/4", 0.0f, false, 2.2, 0.8, false},
        {"1/4", 0.0f, false, 2.25, 1.0, true},  // the one-shot run ends one cycle on
        {"1/4", 0.0f, false, 3.0, 1.0, true},
        {"-1", 0.75f, true, 2.5, 0.25, false},  // a negative entry runs backwards
        {"-1", 0.75f, false, 2.5, 0.25, false},
        {"-1", 0.75f, false, 3.5, 0.0, true},
    };
    for (const auto& c : cases) {
        TarnwickTransporterAB line = make_line();
        line.beats_index          = beat_index(c.entry);
        line.set_start(c.start);
        line.set_loop(c.loop);
        // The field is written directly because set_sync would pick its own entry and start beat,
        // overwriting the ones under test.
        line.sync                 = true;
        line.scheduled_start_beat = 2.0;
        transport_clock().beat    = c.beat;
        line.advance(true);
        EXPECT_NEAR(line.phase, c.phase, 1e-12) << c.entry << " at " << c.beat;
        EXPECT_EQ(line.at_end, c.at_end) << c.entry << " at " << c.beat;
    }
}

TEST_F(TransporterTest, SyncedClosedOneShotStopsAtStartAfterOneCycle) {
    TarnwickTransporterCircle circle(48000.0f);
    circle.set_start(0.25f);
    circle.set_loop(false);
    // With two beats per cycle, beat 1 is half a cycle on, so the phase is 0.25 + 0.5 = 0.75. Beat
    // 2.5 is 1.25 cycles on, and the phase must return to the start value instead of running
    // through to 0.5.
    circle.beats_index          = beat_index("2");
    circle.sync                 = true;
    circle.scheduled_start_beat = 0.0;
    transport_clock().beat      = 1.0;
    circle.advance(true);
    EXPECT_DOUBLE_EQ(circle.phase, 0.75);
    EXPECT_FALSE(circle.at_end);
    transport_clock().beat = 2.5;
    circle.advance(true);
    EXPECT_DOUBLE_EQ(circle.phase, 0.25);
    EXPECT_TRUE(circle.at_end);
}

TEST_F(TransporterTest, SyncedHoldsWhileStoppedOrMuted) {
    // The default entry is one beat long and the run starts at beat 0, so the phase equals the
    // beat while the transporter is moving.
    TarnwickTransporterAB line = make_line();
    line.sync                  = true;
    transport_clock().beat     = 0.5;
    line.advance(true);
    EXPECT_DOUBLE_EQ(line.phase, 0.5);
    // The clock goes on to 0.7, yet the phase stays at 0.5 first for the stopped transport and
    // then for the mute.
    transport_clock().beat = 0.7;
    line.advance(false);
    EXPECT_DOUBLE_EQ(line.phase, 0.5);
    line.set_mute(true);
    line.advance(true);
    EXPECT_DOUBLE_EQ(line.phase, 0.5);
}

TEST_F(TransporterTest, SyncedOpenLoopJumpsOnANewCycle) {
    TarnwickTransporterAB line = make_line();
    line.sync                  = true;
    transport_clock().beat     = 0.9;
    line.advance(true);
    // move_passengers is not called in this test, so the flag is cleared by hand to make sure that
    // it is set by the next step.
    line.jumped            = false;
    // With one-beat cycles, beat 0.9 lies in cycle 0 and beat 1.1 in cycle 1. The change of cycle
    // number is what shows the wrap here, since the phase is computed afresh from the clock.
    transport_clock().beat = 1.1;
    line.advance(true);
    EXPECT_TRUE(line.jumped);
    EXPECT_EQ(line.last_cycle, 1.0);
}

TEST_F(TransporterTest, SyncOnPicksTheCycleFromTheSpeed) {
    // 120 bpm is 2 beats per second, so a cycle lasts 2 / speed beats: speed 2 gives "1", 0.5
    // gives "4" and 1 gives "2". The sign carries over. Speed 0 has no finite cycle length and
    // takes the default "1", and the top speed ends at the shortest entry.
    global_settings().bpm = 120.0f;
    const struct {
        float       speed;
        const char* entry;
    } cases[] = {{2.0f, "1"}, {0.5f, "4"}, {-2.0f, "-1"}, {0.0f, "1"}, {1.0f, "2"}, {max_transporter_speed, "1/16"}};
    for (const auto& c : cases) {
        TarnwickTransporterCircle circle(48000.0f);
        circle.set_speed(c.speed);
        circle.set_sync(true);
        EXPECT_EQ(transporter_beat_speeds()[static_cast<size_t>(circle.beats_index)].name, c.entry) << c.speed;
    }
}

TEST_F(TransporterTest, SyncOnStartsOnTheQuantizeGrid) {
    global_settings().quantize = find_quantize_index("1");
    const struct {
        double beat, scheduled;
    } cases[] = {{3.98, 4.0}, {4.03, 4.0}, {4.05, 5.0}};
    for (const auto& c : cases) {
        TarnwickTransporterAB line = make_line();
        line.set_start(0.5f);
        // The phase and the end flag are given stale values, so the checks below prove that
        // set_sync began a fresh run from the start value.
        line.phase             = 0.9;
        line.at_end            = true; // looping, so a fresh run anyway
        transport_clock().beat = c.beat;
        line.set_sync(true);
        EXPECT_EQ(line.scheduled_start_beat, c.scheduled) << c.beat;
        EXPECT_EQ(line.phase, 0.5);
        EXPECT_TRUE(line.jumped);
        EXPECT_FALSE(line.at_end);
        EXPECT_EQ(line.last_cycle, 0.0);
        EXPECT_EQ(line.travelled, 0.0);
    }
}

TEST_F(TransporterTest, SyncOnKeepsAFinishedOneShotFinished) {
    global_settings().bpm      = 120.0f;
    TarnwickTransporterAB line = make_line();
    line.set_loop(false);
    // Two cycles per second at 120 bpm make exactly one beat per cycle. At 1000 samples per second
    // the run is over after about 500 samples, so it has ended before SYNC goes on.
    line.set_speed(2.0f); // entry "1"
    run(line, 1000);
    ASSERT_TRUE(line.at_end);
    transport_clock().beat = 10.0;
    line.set_sync(true);
    // The start is placed one whole cycle before the current beat, 10 - 1 = 9. The next step then
    // finds a full cycle elapsed and stays finished; a start on the grid would have set it running
    // again.
    EXPECT_EQ(line.scheduled_start_beat, 9.0);
    line.advance(true);
    EXPECT_TRUE(line.at_end);
    EXPECT_EQ(line.phase, 1.0);
}

TEST_F(TransporterTest, SyncOffContinuesFreelyFromThePhase) {
    TarnwickTransporterCircle circle(1000.0f);
    circle.set_loop(false);
    circle.beats_index          = beat_index("1/4");
    circle.sync                 = true;
    circle.scheduled_start_beat = 2.0;
    transport_clock().beat      = 2.125;
    circle.advance(true);
    // Leaving sync turns the clock's progress into travelled distance: (2.125 - 2) / 0.25 = 0.5 of
    // a cycle. Without that handover the free run would not know how much of its single cycle is
    // left.
    circle.set_sync(false);
    EXPECT_FALSE(circle.sync);
    EXPECT_DOUBLE_EQ(circle.travelled, 0.5);
    EXPECT_DOUBLE_EQ(circle.phase, 0.5);
    // half a cycle more at 1 cycle per second ends the run
    run(circle, 510);
    EXPECT_TRUE(circle.at_end);

    TarnwickTransporterCircle looping(1000.0f);
    looping.sync                 = true;
    looping.scheduled_start_beat = 20.0; // in the future: e is 0, not negative
    looping.set_loop(false);
    // A leftover value, so that the 0 below can only come from set_sync. The clock still reads
    // 2.125, well before beat 20.
    looping.travelled = 0.3;
    looping.set_sync(false);
    EXPECT_EQ(looping.travelled, 0.0);
}

// Values are rounded to the nearest index, halves such as 20.5 going up, and limited to 0 to 33.
// Limiting must come before the conversion, because turning an out-of-range float or a NaN into an
// integer is undefined in C++.
TEST_F(TransporterTest, BeatsSetterRoundsAndLimits) {
    const struct {
        float   value;
        int32_t index;
    } cases[] = {{20.4f, 20}, {20.5f, 21}, {-3.0f, 0}, {40.0f, 33}, {1e30f, 33}, {-INFINITY, 0}, {NAN, 0}};
    TarnwickTransporterAB line = make_line();
    for (const auto& c : cases) {
        line.set_beats_index(c.value);
        EXPECT_EQ(line.beats_index, c.index) << c.value;
    }
    // The NaN case left the index at 0, so setting 10 is a real change and shows that free running
    // alone prevents the jump. After that, sync is on, and 10 is no change while 11 is.
    line.jumped = false;
    line.set_beats_index(10.0f);
    EXPECT_FALSE(line.jumped); // free-running: nothing jumps
    line.sync = true;
    line.set_beats_index(10.0f);
    EXPECT_FALSE(line.jumped); // unchanged
    line.set_beats_index(11.0f);
    EXPECT_TRUE(line.jumped);
}

// Just the step from muted to unmuted while synced sets the flag. The clock ran on during the
// mute, so the phase has to catch up in one go, whereas a free-running transporter resumes where
// it was held.
TEST_F(TransporterTest, UnmutingASyncedTransporterJumps) {
    const struct {
        bool sync, muted, m, jumped;
    } cases[] = {{true, true, false, true}, {true, false, false, false}, {false, true, false, false}, {true, true, true, false}};
    for (const auto& c : cases) {
        TarnwickTransporterAB line = make_line();
        // Both fields are set directly, so preparing the case cannot raise the flag by itself.
        line.sync                  = c.sync;
        line.mute                  = c.muted;
        line.set_mute(c.m);
        EXPECT_EQ(line.mute, c.m);
        EXPECT_EQ(line.jumped, c.jumped) << c.sync << c.muted << c.m;
    }
}

TEST_F(TransporterTest, ParametersFollowSync) {
    TarnwickTransporterCircle circle(48000.0f);
    TweakParameter            speed = circle.speed_tweak_parameter();
    EXPECT_EQ(speed.name, "SPEED");
    EXPECT_EQ(speed.format(), "1.00");
    // A NaN typed into the parameter is ignored and the speed keeps its value.
    speed.set(NAN);
    EXPECT_EQ(circle.speed(), 1.0f);

    circle.set_sync(true);
    // the list built before SYNC changed still holds SPEED
    EXPECT_EQ(speed.name, "SPEED");
    // The same method now returns a parameter over table indexes, 0 to 33, shown by entry name. A
    // parameter fetched earlier does not change its kind, so a list has to be built again after
    // SYNC is switched.
    TweakParameter beats = circle.speed_tweak_parameter();
    EXPECT_EQ(beats.name, "BEATS");
    EXPECT_FALSE(beats.typed_entry);
    EXPECT_EQ(beats.min, 0.0f);
    EXPECT_EQ(beats.max, 33.0f);
    circle.beats_index = beat_index("1/4");
    EXPECT_EQ(beats.format(), "1/4");
    // The coarse step goes from index 20, "1/4", to index 23, "1".
    beats.step_by(1, true); // three entries on
    EXPECT_EQ(beats.format(), "1");

    TweakParameter start = circle.start_tweak_parameter();
    // An out-of-range start is clamped to 1, and the NaN that follows leaves that 1 in place.
    start.set(1.5f);
    EXPECT_EQ(circle.start, 1.0f);
    start.set(NAN);
    EXPECT_EQ(circle.start, 1.0f);
    EXPECT_EQ(start.format(), "1.00");
}

// ---- passengers ---------------------------------------------------------------------------

TEST_F(TransporterTest, AttachRefusals) {
    TarnwickTransporterCircle a(48000.0f);
    TarnwickTransporterAB     b = make_line();
    TarnwickTransporterCircle c(48000.0f);
    TarnwickTransporterPath   p(48000.0f);
    // This handle is not listed in the scene itself; its path p is. Attaching it to c is still
    // expected to work.
    TarnwickHandle*           ph = p.insert_handle(0, {5, 5, 0});
    // The entity elsewhere is left out of the scene list on purpose, to be refused further down.
    TestEntity                e, elsewhere;
    ListedEntities            scene{&a, &b, &c, &p, &e};

    EXPECT_FALSE(a.attach(nullptr, scene));
    EXPECT_FALSE(a.attach(&a, scene));
    EXPECT_FALSE(b.attach(&b.handle_a, scene)); // its own handle
    EXPECT_FALSE(a.attach(&elsewhere, scene));  // not in this scene
    ListedEntities without_a{&e};
    EXPECT_FALSE(a.attach(&e, without_a)); // the transporter itself is elsewhere

    // The order of the attachments counts from here on: each success adds a link to the chain a,
    // b, c, and the later refusals rest on those links.
    EXPECT_TRUE(a.attach(&b, scene)); // b rides a
    EXPECT_FALSE(b.attach(&a, scene)); // a loop
    EXPECT_FALSE(a.attach(&b, scene)); // twice
    EXPECT_TRUE(b.attach(&c, scene));  // c rides b rides a
    EXPECT_FALSE(c.attach(&a, scene)); // a carries c through b
    EXPECT_FALSE(c.attach(&b.handle_b, scene)); // b's handle stands for b, which carries c

    // a handle of another transporter rides on its own
    EXPECT_TRUE(c.attach(ph, scene));
    EXPECT_TRUE(c.is_attached(ph));
    // Direct attachment is recorded for the handle alone, not for the path that owns it. The
    // search for loops is wider: moving a handle changes the course of its owner, so carrying the
    // handle counts as carrying the path.
    EXPECT_FALSE(c.is_attached(&p));
    EXPECT_TRUE(a.carries(&p)); // through b, c and p's handle
    EXPECT_FALSE(p.attach(&a, scene)); // p's handle rides c, so a carries p

    // Of the calls on a, only the one for b succeeded, and the refused ones must leave no entry
    // behind.
    EXPECT_EQ(a.passengers.size(), 1u);
    EXPECT_FALSE(a.is_attached(nullptr));
}

TEST_F(TransporterTest, AttachingAHandleOfATransporterThatRidesRefused) {
    // A rides B; attaching B's handle to A would make B carry A through its own handle
    TarnwickTransporterCircle a(48000.0f);
    TarnwickTransporterAB     b = make_line();
    ListedEntities            scene{&a, &b};
    ASSERT_TRUE(b.attach(&a, scene));
    EXPECT_FALSE(a.attach(&b.handle_a, scene));
    // The refusal has to come before the list is touched, or a would keep a passenger that closes
    // the loop.
    EXPECT_TRUE(a.passengers.empty());
}

TEST_F(TransporterTest, DetachRemovesEveryOccurrence) {
    TarnwickTransporterCircle a(48000.0f);
    TestEntity                e, f, never;
    ListedEntities            scene{&a, &e, &f};
    ASSERT_TRUE(a.attach(&e, scene));
    ASSERT_TRUE(a.attach(&f, scene));
    // attach refuses a second entry for the same entity, so the duplicate has to be pushed
    // straight into the list.
    a.passengers.push_back(&e); // as a careless writer of the list might
    // Detaching an entity that was never attached, or null, must change nothing: all three entries
    // remain.
    a.detach(&never);
    a.detach(nullptr);
    EXPECT_EQ(a.passengers.size(), 3u);
    a.detach(&e);
    ASSERT_EQ(a.passengers.size(), 1u);
    EXPECT_EQ(a.passengers[0], &f);
}

TEST_F(TransporterTest, PassengersFollowTheCarrier) {
    TarnwickTransporterCircle circle(1000.0f, {10, 20, 0});
    Passenger                 p1, p2;
    ListedEntities            scene{&circle, &p1, &p2};
    ASSERT_TRUE(circle.attach(&p1, scene));
    // The null entry sits between the two passengers, so p2 is moved only if the loop passes over
    // it and goes on.
    circle.passengers.push_back(nullptr); // skipped
    ASSERT_TRUE(circle.attach(&p2, scene));
    circle.advance(true);
    circle.move_passengers();
    EXPECT_EQ(p1.place.x, circle.carrier.x);
    EXPECT_EQ(p2.place.y, circle.carrier.y);
    EXPECT_EQ(p1.jumps, 0);

    // dragging the transporter makes the passengers jump once
    circle.move_to({50, 50, 0});
    EXPECT_TRUE(circle.jumped);
    circle.advance(true);
    circle.move_passengers();
    // The second round shows that the flag is used up by the first move_passengers. Were it left
    // set, each passenger would count two jumps.
    circle.advance(true);
    circle.move_passengers();
    EXPECT_EQ(p1.jumps, 1);
    EXPECT_EQ(p2.jumps, 1);
    EXPECT_FALSE(circle.jumped);
}

TEST_F(TransporterTest, ARidingTransporterPassesAJumpOn) {
    TarnwickTransporterCircle outer(1000.0f);
    TarnwickTransporterCircle inner(1000.0f);
    Passenger                 rider;
    ListedEntities            scene{&outer, &inner, &rider};
    ASSERT_TRUE(outer.attach(&inner, scene));
    ASSERT_TRUE(inner.attach(&rider, scene));
    // The jump travels down one level at a time: outer moves inner with move_to, which sets
    // inner's own flag, and inner's next move_passengers hands it to the rider. Running outer
    // before inner lets it arrive within the same sample.
    outer.rewind(); // a jump
    outer.advance(true);
    outer.move_passengers();
    EXPECT_TRUE(inner.jumped);
    inner.advance(true);
    inner.move_passengers();
    EXPECT_EQ(rider.jumps, 1);
}

// ---- restarts -----------------------------------------------------------------------------

TEST_F(TransporterTest, RestartRequestRewindsAFinishedOneShotOnce) {
    TarnwickTransporterAB line = make_line(48000.0f);
    line.set_loop(false);
    line.set_start(0.1f);
    line.phase  = 1.0;
    line.at_end = true;

    // The caller raises the request before each call of detect_restart, which resets it to 0 and
    // remembers the level it has handled.
    line.restart_request = 1;
    line.detect_restart();
    EXPECT_FALSE(line.at_end);
    // start is a float, and 0.1f widened to double differs from the double 0.1, so the expected
    // value has to take the same route for an exact match.
    EXPECT_EQ(line.phase, static_cast<double>(0.1f));
    EXPECT_TRUE(line.jumped);
    EXPECT_EQ(line.restart_request, 0);
    EXPECT_EQ(line.handled_restart_request, 1);

    // the request goes on while the run finishes again: no second rewind
    line.at_end = true;
    line.phase  = 1.0;
    // A request repeated at a level already handled is no new request. Otherwise a held request
    // would restart the one-shot each time it finished.
    for (int i = 0; i < 100; ++i) {
        line.restart_request = 1;
        line.detect_restart();
    }
    EXPECT_TRUE(line.at_end);
}

// Five milliseconds at 48000 samples per second are 240 samples. After 239 quiet calls the next
// request still belongs to the old one; from 240 on it counts as new and rewinds the line.
TEST_F(TransporterTest, RestartNeedsFiveMillisecondsOfQuiet) {
    const struct {
        int  quiet_samples;
        bool rewound;
    } cases[] = {{239, false}, {240, true}, {1000, true}};
    for (const auto& c : cases) {
        TarnwickTransporterAB line = make_line(48000.0f);
        line.set_loop(false);
        line.restart_request = 1;
        line.detect_restart(); // handled level 1
        line.at_end = true;
        line.phase  = 1.0;
        // Calls without a request are what the quiet time is counted in.
        for (int i = 0; i < c.quiet_samples; ++i) line.detect_restart();
        line.restart_request = 1;
        line.detect_restart();
        EXPECT_EQ(!line.at_end, c.rewound) << c.quiet_samples;
        // The new request leaves the delay at 0 whether or not it caused a rewind.
        EXPECT_EQ(line.restart_delay, 0);
    }
}

TEST_F(TransporterTest, RunningOrLoopingTransportersAreNotRewound) {
    TarnwickTransporterAB looping = make_line();
    looping.phase                 = 0.7;
    looping.restart_request       = 3;
    looping.detect_restart();
    EXPECT_EQ(looping.phase, 0.7);
    // The level is marked as handled even though nothing was rewound, so the same request cannot
    // take effect later, when the transporter has finished.
    EXPECT_EQ(looping.handled_restart_request, 3);

    TarnwickTransporterAB running = make_line();
    running.set_loop(false);
    running.phase           = 0.7;
    running.restart_request = 1;
    running.detect_restart();
    EXPECT_EQ(running.phase, 0.7);
}

TEST_F(TransporterTest, RewindOfASyncedTransporterReschedules) {
    global_settings().quantize = find_quantize_index("1");
    TarnwickTransporterCircle circle(48000.0f);
    circle.sync = true;
    circle.set_start(0.5f);
    transport_clock().beat = 4.05;
    circle.rewind();
    EXPECT_EQ(circle.scheduled_start_beat, 5.0);
    EXPECT_EQ(circle.phase, 0.5);
    EXPECT_EQ(circle.last_cycle, 0.0);
    EXPECT_TRUE(circle.jumped);
}

// ---- JSON ---------------------------------------------------------------------------------

TEST_F(TransporterTest, SaveWritesTheSharedKeys) {
    TarnwickTransporterCircle circle(48000.0f);
    TestEntity                e;
    ListedEntities            scene{&circle, &e};
    circle.beats_index = beat_index("1/16");
    circle.set_speed(-0.5f);
    circle.phase = 0.25;
    ASSERT_TRUE(circle.attach(&e, scene));
    // A null entry must be left out when saving, so the array holds one id and not two.
    circle.passengers.push_back(nullptr);
    JSONObject out;
    circle.save(out);
    EXPECT_EQ(out.getString("type"), "transporter_circle");
    EXPECT_EQ(out.getFloat("speed"), -0.5f);
    EXPECT_EQ(out.getFloat("phase"), 0.25f);
    // The cycle is stored as its length in beats, 1/16 = 0.0625, not as a table index. Loading
    // then looks for the nearest entry.
    EXPECT_EQ(out.getFloat("beats"), 0.0625f);
    EXPECT_TRUE(out.getBoolean("loop"));
    EXPECT_FALSE(out.getBoolean("sync"));
    EXPECT_FALSE(out.getBoolean("mute"));
    const velumo::JSONArray* ids = out.getJSONArray("passengers");
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->size(), 1);
    EXPECT_EQ(ids->getInt(0), e.id);
}

TEST_F(TransporterTest, LoadedBeatsTakeTheNearestEntry) {
    const struct {
        const char* json;
        const char* entry;
    } cases[] = {{R"({"beats": 0.3})", "1/3"}, {R"({"beats": -5})", "-6"}, {R"({"beats": 0})", "1"},
                 {R"({"beats": 1e30})", "64"}, {R"({"beats": -0.001})", "-1/16"}};
    for (const auto& c : cases) {
        TarnwickTransporterCircle circle(48000.0f);
        circle.load(parse(c.json));
        EXPECT_EQ(transporter_beat_speeds()[static_cast<size_t>(circle.beats_index)].name, c.entry) << c.json;
    }
}

TEST_F(TransporterTest, LoadedNumbersAreFiniteAndClamped) {
    // Three outcomes are told apart. Finite values out of range are clamped, and null keeps the
    // default; both warn. 1e39 is beyond the largest float, about 3.4e38, so it counts as not
    // finite and keeps speed 1, unlike 1e30, which is clamped. A loaded phase may be exactly 1.0.
    const struct {
        const char* json;
        float       speed;
        double      phase;
        float       start;
        bool        warns;
    } cases[] = {
        {R"({"speed": 2, "phase": 0.5, "start": 0.25})", 2.0f, 0.5, 0.25f, false},
        {R"({"speed": 1e30})", max_transporter_speed, 0.0, 0.0f, true},
        {R"({"speed": -1e30})", -max_transporter_speed, 0.0, 0.0f, true},
        {R"({"speed": null, "phase": null, "start": null})", 1.0f, 0.0, 0.0f, true},
        {R"({"speed": 1e39})", 1.0f, 0.0, 0.0f, true},
        {R"({"phase": 5, "start": -2})", 1.0f, 1.0, 0.0f, true},
        {R"({"phase": -1, "start": 7})", 1.0f, 0.0, 1.0f, true},
        {R"({"speed": "fast"})", 0.0f, 0.0, 0.0f, true}, // the getter's neutral value
    };
    for (const auto& c : cases) {
        // Drops what earlier cases logged, so the warning check concerns this load alone.
        log.clear();
        TarnwickTransporterCircle circle(48000.0f);
        circle.load(parse(c.json));
        EXPECT_EQ(circle.speed(), c.speed) << c.json;
        EXPECT_EQ(circle.phase, c.phase) << c.json;
        EXPECT_EQ(circle.start, c.start) << c.json;
        EXPECT_EQ(!log.warnings().empty(), c.warns) << c.json;
    }
}

TEST_F(TransporterTest, LoadedLoopAndSync) {
    TarnwickTransporterCircle circle(48000.0f);
    // With the clock at 7, a start beat still at 0 shows that load restores the sync flag without
    // scheduling a new run as set_sync would.
    transport_clock().beat = 7.0;
    circle.load(parse(R"({"phase": 0.75, "start": 0.25, "loop": false, "sync": true, "mute": true})"));
    EXPECT_FALSE(circle.loop);
    EXPECT_DOUBLE_EQ(circle.travelled, 0.5); // as the LOOP setter does
    EXPECT_TRUE(circle.sync);
    EXPECT_EQ(circle.scheduled_start_beat, 0.0); // no rescheduling
    EXPECT_TRUE(circle.mute);

    log.clear();
    TarnwickTransporterCircle odd(48000.0f);
    // The key is present but holds a string, so the boolean getter answers false and the
    // constructor's default of true is lost.
    odd.load(parse(R"({"loop": "yes"})"));
    EXPECT_FALSE(odd.loop); // the getter's neutral value turns looping off
}
