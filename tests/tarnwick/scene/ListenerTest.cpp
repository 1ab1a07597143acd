// Listeners: reach weights over distances and curves, mono and stereo mixing,
// the weight, pan and volume glides, ids beyond the caches, orientation from
// motion with 45-degree snapping, JSON and parameters.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ReachLine.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "tarnwick/support/TestGenerator.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;
using tarnwick_test::TestGenerator;

namespace {

// a generator whose current sample is set directly
class ConstantGenerator : public TestGenerator {
public:
    explicit ConstantGenerator(float value) { output = value; }
    // Leaves the output untouched, so the sample given to the constructor holds for the whole test
    // and each expected mix is a plain product.
    void render() override {}
};

// Owns the generators in the same container type that listen() takes, so tests can pass it
// straight on.
struct Scene {
    std::vector<std::unique_ptr<TarnwickGenerator>> generators;

    // The returned reference is to the generator itself, not to the vector's slot, so it stays
    // valid when later additions make the vector grow.
    ConstantGenerator& add(float x, float y, float value = 1.0f, float r = 100.0f) {
        auto g                  = std::make_unique<ConstantGenerator>(value);
        g->place                = {x, y, 0.0f};
        g->radius_record.base   = r;
        // Has to be taken before the move below, which leaves g null.
        auto& ref               = *g;
        generators.push_back(std::move(g));
        return ref;
    }
    // Gives the size needed by prepare_caches(). It is 0 for an empty scene, and it dereferences
    // each entry, so call it only while the scene holds no null ones.
    int largest_id() const {
        int id = 0;
        for (const auto& g : generators) id = std::max(id, g->id);
        return id;
    }
};

// Some tests change SNAP and GRID in the process-wide settings, so the whole record is copied
// before each test and put back after it.
class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override { saved = global_settings(); }
    void TearDown() override { global_settings() = saved; }
    TarnwickGlobalSettings saved;
};

} // namespace

// ---- weights --------------------------------------------------------------------------------

TEST(ReachWeight, TableOfDistancesAndCurves) {
    struct Case {
        float d, r, curve, expected;
    };
    const Case cases[] = {
        {0.0f, 100.0f, 0.0f, 1.0f},     // at the generator
        {50.0f, 100.0f, 0.0f, 0.5f},    // linear
        {75.0f, 100.0f, 0.0f, 0.25f},
        {100.0f, 100.0f, 0.0f, 0.0f},   // exactly at the radius: silent
        {150.0f, 100.0f, 0.0f, 0.0f},
        {10.0f, 0.0f, 0.0f, 0.0f},      // no radius
        {10.0f, -5.0f, 0.0f, 0.0f},
        {0.0f, 100.0f, 4.0f, 1.0f},
        {0.0f, 100.0f, -4.0f, 1.0f},
        // t = 0.5: expm1(-c/2) / expm1(-c)
        {50.0f, 100.0f, 4.0f, static_cast<float>(std::expm1(-2.0) / std::expm1(-4.0))},
        {50.0f, 100.0f, -4.0f, static_cast<float>(std::expm1(2.0) / std::expm1(4.0))},
        {50.0f, 100.0f, 0.00005f, 0.5f}, // below 0.0001 counts as linear
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "d " << c.d << " r " << c.r << " curve " << c.curve);
        // reach_weight() takes the squared distance and a ready-made expm1(-curve), so the caller
        // has to pass the value that belongs to the same curve. At half the radius, curve 4 gives
        // 0.88 and curve -4 gives 0.12. A curve of 0 would make the formula 0 / 0, which is why
        // tiny curves are treated as linear.
        EXPECT_NEAR(reach_weight(c.d * c.d, c.r, c.curve, std::expm1(-c.curve)), c.expected, 1e-6f);
    }
}

// half_weight_fraction() is the inverse used for drawing: the share of the radius at which the
// weight is one half. Feeding its result back through reach_weight() keeps the drawn circle and
// the heard weight in step. For curve 0 the share is 0.5, so d is 100 of 200.
TEST(ReachWeight, HalfWeightRadiusOfTheDrawingGivesOneHalf) {
    for (const float curve : {-10.0f, -3.0f, -0.5f, 0.0f, 0.25f, 1.0f, 5.0f, 10.0f}) {
        SCOPED_TRACE(curve);
        const float r = 200.0f;
        const float d = r * half_weight_fraction(curve);
        EXPECT_NEAR(reach_weight(d * d, r, curve, std::expm1(-curve)), 0.5f, 1e-4f);
    }
}

// ---- mono -------------------------------------------------------------------------------------

TEST_F(ListenerTest, MonoGivesTheSameValueLeftAndRightAndGlidesWeightsUp) {
    Scene s;
    // At 50 of a radius of 100 the linear weight is 1 - 50 / 100, and the settled output is 0.8 *
    // 0.5 = 0.4.
    s.add(50.0f, 0.0f, 0.8f); // weight 0.5
    TarnwickListener listener;
    listener.prepare_caches(s.largest_id());
    float left = 0.0f, right = 0.0f;
    listener.listen(s.generators, left, right);
    // the first sample is a refresh; the weight starts its glide from 0
    EXPECT_FLOAT_EQ(left, 0.8f * 0.5f * 0.001f);
    EXPECT_EQ(left, right);
    // Each sample closes a thousandth of the remaining gap, so after 20000 samples a share of
    // 0.999^20000, about 2e-9, is left.
    for (int i = 0; i < 20000; ++i) listener.listen(s.generators, left, right);
    EXPECT_NEAR(left, 0.4f, 1e-4f);
    EXPECT_EQ(left, right);
    EXPECT_NEAR(listener.peak, 0.4f, 1e-4f);
    ASSERT_EQ(listener.live_lines.size(), 1u);
    EXPECT_FLOAT_EQ(listener.live_lines[0].weight, 0.5f);
}

TEST_F(ListenerTest, WeightChangesShowFromTheNextRefreshThenGlide) {
    Scene s;
    auto& g = s.add(0.0f, 0.0f, 1.0f);
    TarnwickListener listener;
    listener.prepare_caches(s.largest_id());
    float left = 0.0f, right = 0.0f;
    // The number of samples has to be a multiple of the refresh interval, so that the next call
    // after the move is itself a refresh. It is also long enough to settle: 0.999^12800 is about
    // 3e-6.
    for (int i = 0; i < 32 * 400; ++i) listener.listen(s.generators, left, right); // settle at weight 1
    ASSERT_NEAR(left, 1.0f, 1e-4f);
    g.place.x = 50.0f; // weight 0.5 from the next refresh on
    const float before = left;
    listener.listen(s.generators, left, right); // counter was 0: a refresh
    EXPECT_LT(left, before);
    // The weight covers a thousandth of the way from 1 to 0.5, giving about 0.9995 instead of a
    // jump that would click.
    EXPECT_NEAR(left, before + (0.5f - before) * 0.001f, 1e-6f);
    // The target, unlike the smoothed weight, takes the new value at once.
    EXPECT_NEAR(listener.target_weights[static_cast<size_t>(g.id)], 0.5f, 1e-6f);
}

// Muting acts on the smoothed volume and leaves the weights alone, so the sound comes back to the
// same level once the volume has glided up again.
TEST_F(ListenerTest, MutingFadesAndUnmutingReturns) {
    Scene s;
    s.add(0.0f, 0.0f, 1.0f);
    TarnwickListener listener;
    listener.prepare_caches(s.largest_id());
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < 20000; ++i) listener.listen(s.generators, left, right);
    listener.mute = true;
    listener.listen(s.generators, left, right);
    EXPECT_NEAR(listener.smoothed_volume, 0.999f, 1e-5f); // a glide, not a cut
    EXPECT_GT(left, 0.99f);
    for (int i = 0; i < 20000; ++i) listener.listen(s.generators, left, right);
    // Twenty thousand steps shrink the volume to about 2e-9, so silence is checked against a small
    // bound and not for exact zero.
    EXPECT_LT(std::fabs(left), 1e-6f);
    listener.mute = false;
    for (int i = 0; i < 20000; ++i) listener.listen(s.generators, left, right);
    EXPECT_NEAR(left, 1.0f, 1e-4f);
}

// The caches are indexed by generator id. A generator whose id lies outside them has nowhere to
// keep a glide, so its weight is computed afresh for each sample and applied directly. It is heard
// at once, at the price of unsmoothed changes.
TEST_F(ListenerTest, IdsBeyondTheCachesAreHeardWithoutGlide) {
    Scene s;
    s.add(50.0f, 0.0f, 1.0f);
    TarnwickListener listener;
    listener.prepare_caches(s.largest_id());
    auto& late = s.add(0.0f, 0.0f, 1.0f); // created after prepare_caches
    float left = 0.0f, right = 0.0f;
    listener.listen(s.generators, left, right);
    // The cached generator has made one glide step, 0.5 * 0.001, while the late one already adds
    // its full 1.
    EXPECT_NEAR(left, 0.5f * 0.001f + 1.0f, 1e-6f); // the late one at once with weight 1
    late.place.x = 75.0f;
    listener.listen(s.generators, left, right); // not a refresh, yet the late weight follows at once
    // After two steps the cached generator has reached 0.5 * (1 - 0.999^2), about 0.001. The late
    // one at 75 of 100 adds 0.25.
    EXPECT_NEAR(left, 0.5f * (1.0f - std::pow(0.999f, 2.0f)) + 0.25f, 1e-5f);

    // a negative id never indexes the caches either
    late.id = -3;
    listener.listen(s.generators, left, right);
    // The generator with the negative id still contributes its full 0.25, and the cached one adds
    // a little on top.
    EXPECT_GT(left, 0.25f);
}

TEST_F(ListenerTest, CachesGrowButNeverShrinkAndLinesStayWithinCapacity) {
    TarnwickListener listener;
    // The argument is the largest id, not a count, so ids 0 to 9 need ten slots.
    listener.prepare_caches(9);
    EXPECT_EQ(listener.smoothed_weights.size(), 10u);
    EXPECT_EQ(listener.target_weights.size(), 10u);
    // A marker value: the smaller request that follows must neither cut the slot off nor reset a
    // glide in progress.
    listener.smoothed_weights[9] = 0.7f;
    listener.prepare_caches(3);
    EXPECT_EQ(listener.smoothed_weights.size(), 10u);
    EXPECT_EQ(listener.target_weights.size(), 10u);
    EXPECT_EQ(listener.smoothed_weights[9], 0.7f);
    listener.prepare_caches(-1); // a scene without generators
    EXPECT_EQ(listener.smoothed_weights.size(), 10u);

    Scene s;
    for (int i = 0; i < 5; ++i) s.add(0.0f, 0.0f);
    TarnwickListener small;
    small.prepare_caches(1); // far fewer lines than generators in reach
    // Five generators are in reach, but lines beyond the reserved space have to be dropped.
    // Letting the vector grow would allocate memory in the middle of listen().
    const size_t capacity = small.live_lines.capacity();
    float left = 0.0f, right = 0.0f;
    small.listen(s.generators, left, right);
    EXPECT_LE(small.live_lines.size(), capacity);
    EXPECT_EQ(small.live_lines.capacity(), capacity);
}

TEST_F(ListenerTest, EmptyEntriesAreSkipped) {
    Scene s;
    s.add(0.0f, 0.0f, 1.0f);
    s.generators.push_back(nullptr);
    TarnwickListenerStereo stereo;
    TarnwickListener mono;
    float left = 0.0f, right = 0.0f;
    // prepare_caches() is left out on purpose: without cache slots there is no glide, so the first
    // sample already has the full weight of 1.
    mono.listen(s.generators, left, right);
    EXPECT_FLOAT_EQ(left, 1.0f);
    stereo.listen(s.generators, left, right);
    // The generator sits on the listener, so its pan is 0 and both sides get a share of it.
    EXPECT_GT(left, 0.0f);
}

// ---- stereo ---------------------------------------------------------------------------------

TEST(Pan, ConstantPowerAndSides) {
    // The pan is the sideways part of the direction, from -1 on the left to 1 on the right. The
    // diagonal (10, -10) gives 10 / sqrt(200) = 0.707. Straight ahead and straight behind both
    // give 0, and a generator on the listener gives 0 as well, where normalising the offset would
    // divide by zero.
    struct Case {
        float dx, dy, expected;
    };
    // facing up (0, -1): +x is to the right
    const Case cases[] = {{10.0f, 0.0f, 1.0f}, {-10.0f, 0.0f, -1.0f}, {0.0f, -10.0f, 0.0f},
                          {0.0f, 10.0f, 0.0f},  {0.0f, 0.0f, 0.0f},    {10.0f, -10.0f, 0.70710678f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dy);
        EXPECT_NEAR(pan_towards(c.dx, c.dy, 0.0f, -1.0f), c.expected, 1e-6f);
    }
}

// For a pan p the gains are cos((p + 1) * pi / 4) on the left and sin of the same angle on the
// right. A pan of 0 gives 0.707 on both sides; a pan of 1 gives 0 and 1.
TEST_F(ListenerTest, StereoPansWithConstantPower) {
    struct Case {
        float x, y, left, right;
    };
    // generators at distance 0 < d with weight w = 1 - d/100; facing up
    const Case cases[] = {
        {0.0f, -50.0f, 0.5f * 0.70710678f, 0.5f * 0.70710678f}, // straight ahead
        {50.0f, 0.0f, 0.0f, 0.5f},                                // right
        {-50.0f, 0.0f, 0.5f, 0.0f},                               // left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        Scene s;
        s.add(c.x, c.y, 1.0f);
        TarnwickListenerStereo listener;
        listener.prepare_caches(s.largest_id());
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < 30000; ++i) listener.listen(s.generators, left, right);
        EXPECT_NEAR(left, c.left, 2e-4f);
        EXPECT_NEAR(right, c.right, 2e-4f);
        // The squares of the two gains add up to 1, so what remains is the squared weight, 0.5 *
        // 0.5.
        EXPECT_NEAR(left * left + right * right, 0.25f, 2e-4f); // power independent of the pan
        EXPECT_NEAR(listener.peak, std::max(c.left, c.right), 2e-4f);
    }
}

TEST_F(ListenerTest, StereoPanGlidesAfterTheOrientationTurns) {
    Scene s;
    s.add(50.0f, 0.0f, 1.0f);
    TarnwickListenerStereo listener;
    listener.prepare_caches(s.largest_id());
    float left = 0.0f, right = 0.0f;
    // Long enough for the pan to settle near 1. The count need not end on a refresh, since the
    // loop further down runs on to the next one.
    for (int i = 0; i < 31 * 1000 + 1; ++i) listener.listen(s.generators, left, right);
    const size_t id = static_cast<size_t>(s.generators[0]->id);
    ASSERT_NEAR(listener.smoothed_pans[id], 1.0f, 1e-4f);
    listener.set_orientation_degrees(180.0f); // facing down: the generator is now to the left
    while (listener.refresh_counter != 0) listener.listen(s.generators, left, right);
    // The counter stands at 0, so this call is the refresh that picks up the new facing. The
    // target flips to -1 at once, while the smoothed pan makes a single step from 1 to 0.998.
    listener.listen(s.generators, left, right);
    EXPECT_NEAR(listener.target_pans[id], -1.0f, 1e-5f);
    EXPECT_NEAR(listener.smoothed_pans[id], 1.0f - 2.0f * 0.001f, 1e-4f);
}

// The stereo listener keeps each pair's pan gains while the pan stands still.
// Its mix must stay the very floats of the per-sample formula while pans
// settle, shift when a generator moves, and while a generator fades out.
TEST_F(ListenerTest, StereoMixIsThePerSampleFormulaBitForBit) {
    Scene s;
    s.add(30.0f, -20.0f, 0.8f);
    s.add(-40.0f, 10.0f, -0.6f);
    s.add(5.0f, 60.0f, 0.3f);
    TarnwickListenerStereo listener;
    listener.prepare_caches(s.largest_id());
    constexpr float quarter = std::numbers::pi_v<float> / 4.0f;
    // Taken from the listener, so the reference below glides by the same factor even if that
    // factor is tuned.
    const float     glide   = listener.smoothing;
    // Starts from zero like the listener's own caches; any other start would differ from the first
    // sample on.
    std::array<float, 3> weight{}, target_weight{}, pan{}, target_pan{};
    for (int i = 0; i < 6000; ++i) {
        // Moves that fall between two refreshes take effect only at the next one, in the listener
        // and in this reference alike.
        if (i == 1500) s.generators[0]->place = {-35.0f, -25.0f, 0.0f}; // crosses to the left
        if (i == 3000) s.generators[2]->place = {500.0f, 0.0f, 0.0f};   // leaves the reach and fades
        // Follows the listener's counter, which makes the first sample a refresh and then repeats
        // at the fixed interval.
        const bool refresh = i % listener_refresh_interval == 0;
        float      want_left = 0.0f, want_right = 0.0f;
        for (size_t k = 0; k < 3; ++k) {
            TarnwickGenerator& g = *s.generators[k];
            if (refresh) {
                target_weight[k] = reach_weight(g, listener.place);
                target_pan[k]    = pan_towards(g.place.x, g.place.y, 0.0f, -1.0f);
            }
            // The exact shape of these expressions matters. Weight and pan glide by two formulas
            // that are equal in algebra but round differently, so rewriting either one would break
            // the equality checked below. The generators are also summed in the order of the scene
            // for the same reason.
            weight[k]     = (1.0f - glide) * weight[k] + glide * target_weight[k];
            const float c = g.current_sample() * weight[k];
            // The pan glides even while the generator contributes nothing, so it is already in the
            // right place when the sound returns.
            pan[k] += (target_pan[k] - pan[k]) * glide;
            if (c != 0.0f) {
                want_left += c * std::cos((pan[k] + 1.0f) * quarter);
                want_right += c * std::sin((pan[k] + 1.0f) * quarter);
            }
        }
        float left = 0.0f, right = 0.0f;
        listener.listen(s.generators, left, right);
        // Stops at the first sample that differs, since glides carry a difference on and would
        // report it thousands of times.
        ASSERT_EQ(left, want_left) << "sample " << i;
        ASSERT_EQ(right, want_right) << "sample " << i;
    }
}

TEST_F(ListenerTest, CarriedEastTurnsEastButADragDoesNot) {
    // With SNAP on, long steps would be pulled to multiples of 45 degrees and hide the raw
    // direction.
    global_settings().snap = false;
    Scene                  s;
    TarnwickListenerStereo listener;
    float                  left = 0.0f, right = 0.0f;
    listener.move_to({0.0f, 0.0f, 0.0f});
    // Twenty moves of 3 units are far more than enough to turn a carried listener, so the
    // unchanged facing shows that move_to() does not count as motion.
    for (int i = 1; i <= 20; ++i) listener.move_to({static_cast<float>(i) * 3.0f, 0.0f, 0.0f}); // dragged
    listener.listen(s.generators, left, right);
    EXPECT_FLOAT_EQ(listener.orientation.x, 0.0f);
    EXPECT_FLOAT_EQ(listener.orientation.y, -1.0f);

    // Movement is picked up in listen(), so each new position needs a call after it to be noticed.
    for (int i = 0; i < 10; ++i) { // carried: set_position, as a transporter does
        listener.set_position({listener.place.x + 2.0f, 0.0f, 0.0f});
        listener.listen(s.generators, left, right);
    }
    EXPECT_NEAR(listener.orientation.x, 1.0f, 1e-6f);
    EXPECT_NEAR(listener.orientation.y, 0.0f, 1e-6f);
    // Degrees run clockwise from up: 0 is (0, -1) and 90 is east.
    EXPECT_NEAR(listener.orientation_degrees(), 90.0f, 1e-3f);

    // steps below the minimum are not recorded
    const Vec3 before = listener.orientation;
    // A step of 0.5 is below the minimum, whereas the steps of 2 above were recorded.
    listener.set_position({listener.place.x, listener.place.y + 0.5f, 0.0f});
    listener.listen(s.generators, left, right);
    EXPECT_EQ(listener.orientation.x, before.x);
}

TEST_F(ListenerTest, SnapsToFortyFiveDegreesOnlyForLongSteps) {
    struct Case {
        bool  snap;
        float step_x, step_y;
        // A negative value means that no snapping is expected and the exact angle of the step is
        // used instead.
        float expected_degrees;
    };
    // GRID 32: steps of at least 16 snap
    const Case cases[] = {
        {true, 20.0f, -3.0f, 90.0f},   // slightly oblique eastward -> east
        {true, 14.0f, -12.0f, 45.0f},  // north-east-ish -> 45
        {true, 10.0f, -3.0f, -1.0f},   // too short to snap: stays oblique
        {false, 20.0f, -3.0f, -1.0f},  // SNAP off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.snap << " " << c.step_x << ", " << c.step_y);
        global_settings().snap = c.snap;
        global_settings().grid = 32.0f;
        Scene                  s;
        TarnwickListenerStereo listener;
        float                  left = 0.0f, right = 0.0f;
        listener.listen(s.generators, left, right); // records the start
        listener.set_position({c.step_x, c.step_y, 0.0f});
        listener.listen(s.generators, left, right);
        // The arguments are x and -y because the angle is measured clockwise from up and y grows
        // downwards; the factor turns radians into degrees.
        const float exact = std::atan2(c.step_x, -c.step_y) * 57.29578f;
        const float expected = c.expected_degrees >= 0.0f ? c.expected_degrees : exact;
        EXPECT_NEAR(listener.orientation_degrees(), expected, 1e-3f);
    }
}

TEST_F(ListenerTest, SummedDirectionUsesTheRecentPath) {
    global_settings().snap = false;
    Scene                  s;
    TarnwickListenerStereo listener;
    float                  left = 0.0f, right = 0.0f;
    listener.listen(s.generators, left, right);
    // far south first, then two steps of 8 east: their 16 units of path decide
    listener.set_position({0.0f, 100.0f, 0.0f});
    listener.listen(s.generators, left, right);
    listener.set_position({8.0f, 100.0f, 0.0f});
    listener.listen(s.generators, left, right);
    listener.set_position({16.0f, 100.0f, 0.0f});
    listener.listen(s.generators, left, right);
    // Had the 100 units south still counted, the sum would be (16, 100) and the listener would
    // face almost due south.
    EXPECT_NEAR(listener.orientation.x, 1.0f, 1e-6f);
    // The ring counts steps, not positions: four places were visited, and the first one only
    // serves as the starting point.
    EXPECT_EQ(listener.ring_count, 3u);
}

// ---- JSON and parameters ----------------------------------------------------------------

TEST_F(ListenerTest, JsonClampsVolumeAndWrapsOrientation) {
    struct Case {
        const char* json;
        float       volume;
        float       saved_orientation;
    };
    // Volume is clamped to 0 to 4, while an angle wraps into one turn: 450 - 360 = 90 and -90 +
    // 360 = 270. Missing keys give volume 1 and an orientation of 0, which is up.
    const Case cases[] = {
        {R"({"volume": 7, "orientation": 450})", 4.0f, 90.0f},
        {R"({"volume": -1, "orientation": -90})", 0.0f, 270.0f},
        {R"({"volume": 0.5, "orientation": 720})", 0.5f, 0.0f},
        {R"({"position": {"x": 3, "y": 4}})", 1.0f, 0.0f},
    };
    velumo_test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto in = velumo::parse_json_object(c.json, "listener");
        ASSERT_NE(in, nullptr);
        TarnwickListenerStereo listener;
        listener.load(*in);
        EXPECT_FLOAT_EQ(listener.volume, c.volume);
        EXPECT_FLOAT_EQ(listener.smoothed_volume, c.volume); // no glide after loading
        velumo::JSONObject out;
        listener.save(out);
        // Compared with a tolerance because the facing is held as a direction vector, and the
        // angle is worked out again when saving.
        EXPECT_NEAR(out.getFloat("orientation"), c.saved_orientation, 1e-3f);
        EXPECT_EQ(out.getString("type"), "listener_stereo");
        EXPECT_FALSE(out.hasKey("radius"));
    }
    TarnwickListener mono;
    mono.load(*velumo::parse_json_object(R"({"position": {"x": 3, "y": 4}, "mute": true})", "listener"));
    EXPECT_FLOAT_EQ(mono.place.x, 3.0f);
    EXPECT_FLOAT_EQ(mono.place.y, 4.0f);
    EXPECT_TRUE(mono.mute);
}

TEST_F(ListenerTest, Parameters) {
    TarnwickListenerStereo listener;
    auto                   list = listener.get_tweak_parameters();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "VOLUME");
    EXPECT_EQ(list[1].name, "MUTE");
    EXPECT_EQ(list[2].name, "ORIENTATION");
    list[2].set(90.0f);
    EXPECT_EQ(list[2].shown_text(), "90deg");
    // The coarse step of the orientation is 45 degrees, the same raster that snapping uses.
    list[2].step_by(1, true);
    EXPECT_EQ(list[2].shown_text(), "135deg");
    list[0].set(9.0f);
    EXPECT_FLOAT_EQ(listener.volume, 4.0f);
    // In contrast to load(), the setter leaves the smoothed volume alone, so turning the control
    // while sound is playing does not click.
    EXPECT_FLOAT_EQ(listener.smoothed_volume, 1.0f); // follows by gliding
    EXPECT_EQ(TarnwickListener().get_tweak_parameters().size(), 2u);
}

// ---- drawing ------------------------------------------------------------------------------------

namespace {
// Keeps the line coordinates as numbers, so they can be compared without parsing text. The
// using-declaration is needed because overriding one line() would otherwise hide the base class's
// other overloads.
class LineGraphics : public tarnwick_test::RecordingGraphics {
public:
    std::vector<std::array<float, 4>> lines;
    using PGraphics::line;
    void line(float x1, float y1, float x2, float y2) override { lines.push_back({x1, y1, x2, y2}); }
};
} // namespace

TEST_F(ListenerTest, DrawsItsSnapshotLinesPeakRingAndOrientation) {
    // The foreground colour is shared state and goes into the recorded stroke, so it has to be set
    // to a known value first.
    current_foreground = default_foreground();
    Scene s;
    s.add(50.0f, 0.0f, 1.0f);  // weight 0.5
    s.add(0.0f, 300.0f, 1.0f); // out of reach: no line
    TarnwickListenerStereo listener;
    listener.prepare_caches(s.largest_id());
    float left = 0.0f, right = 0.0f;
    // After 100 samples the smoothed weight is only about 0.05. The opacity checked below is that
    // of 0.5, so the lines carry the target weight and not the glide.
    for (int i = 0; i < 100; ++i) listener.listen(s.generators, left, right);
    // Drawing reads only what this call copied, so it has to come after the samples and before
    // draw().
    listener.sync_draw_state();
    listener.place = {999.0f, 999.0f, 0.0f}; // the audio side moves on; drawing keeps the snapshot

    LineGraphics g;
    listener.draw(g);
    ASSERT_EQ(g.lines.size(), 3u); // one reach line, two orientation marks
    EXPECT_EQ(g.lines[0], (std::array<float, 4>{0.0f, 0.0f, 50.0f, 0.0f}));
    // The top byte is the opacity: 0.5 * 255 is 127.5, cut to 0x7f. The other three bytes are the
    // white of the foreground.
    EXPECT_EQ(g.calls_starting("stroke 0x7fffffff").size(), 1u); // the weight as opacity
    // facing up: the front mark from 28 to 48 units above, the back one from 28 to 34.67 below
    EXPECT_EQ(g.lines[1], (std::array<float, 4>{0.0f, -28.0f, 0.0f, -48.0f}));
    EXPECT_FLOAT_EQ(g.lines[2][3], 34.666668f);
    const auto rings = g.calls_starting("circle");
    ASSERT_EQ(rings.size(), 1u);
    float d = 0.0f;
    ASSERT_EQ(std::sscanf(rings[0].c_str(), "circle 0 0 %f", &d), 1);
    // The recorded number is a diameter, hence the factor of 2. The radius lies between 24 + 10
    // and 24 + 20 times the peak, so the test checks a range; the small margin covers the rounding
    // of the printed text.
    EXPECT_GE(d, (10.0f * listener.drawn_peak + 24.0f) * 2.0f - 1e-3f);
    EXPECT_LE(d, (20.0f * listener.drawn_peak + 24.0f) * 2.0f + 1e-3f);

    // silent: no ring
    TarnwickListener quiet;
    // This listener never heard a sample, so its peak is 0 and it has no reach lines. Being mono,
    // it has no orientation marks either, so not one line may appear.
    quiet.sync_draw_state();
    LineGraphics q;
    quiet.draw(q);
    EXPECT_TRUE(q.calls_starting("circle").empty());
    EXPECT_TRUE(q.lines.empty());
}
