// Manipulators: offsets on generators' records over distances and curves,
// summing, muting, skipped generators, line capacity, the offset texts,
// parameters, JSON, and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "tarnwick/support/TestGenerator.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;

namespace {

// Checks manipulators from the audio pass to the screen. A test fills a list of generators,
// reserves line storage with prepare_caches, then calls modulate, which adds a distance-weighted
// offset to one ModulationRecord per generator in reach and notes a line to it. sync_draw_state
// takes the snapshot of lines and position that draw reads, so a drawing test has to keep that
// order. Offsets pile up in the records until zero clears them, which matters wherever modulate
// runs more than once. Further tests pin down the offset texts, the parameter bounds and what
// loading does with numbers out of range.
struct Generators {
    std::vector<std::unique_ptr<TarnwickGenerator>> list;

    // The reference is taken before the move, which leaves g null. It stays valid while the list
    // grows, because the vector relocates only the pointers and not the generators.
    TarnwickGeneratorOscillator& add(float x, float y) {
        auto g   = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
        g->place = {x, y, 0.0f};
        auto& ref = *g;
        list.push_back(std::move(g));
        return ref;
    }
    // what the scene tick does before the manipulators run
    void zero() {
        for (auto& g : list) {
            if (!g) continue;
            // The bound is inclusive and treats MODULATION_Q as the highest target; a target
            // numbered above it would keep its offset from one pass to the next.
            for (int target = 0; target <= MODULATION_Q; ++target) {
                if (ModulationRecord* r = g->modulation(target)) r->offset = 0.0f;
            }
        }
    }
};

// A target without a case of its own falls through to the Q kind, so a new target needs a case
// here before the tables below can test it.
std::unique_ptr<TarnwickManipulator> make_kind(int target) {
    switch (target) {
        case MODULATION_PITCH: return std::make_unique<TarnwickManipulatorPitch>();
        case MODULATION_RADIUS: return std::make_unique<TarnwickManipulatorRadius>();
        case MODULATION_VOLUME: return std::make_unique<TarnwickManipulatorVolume>();
        case MODULATION_CUTOFF: return std::make_unique<TarnwickManipulatorCutoff>();
        default: return std::make_unique<TarnwickManipulatorQ>();
    }
}

} // namespace

// ---- modulation -------------------------------------------------------------------------------

TEST(Manipulator, OffsetOverDistancesAndCurvesReachesOnlyItsOwnRecord) {
    struct Case {
        float d, r, curve, weight;
    };
    // With t = 1 - d / r, a curve of 0 expects t itself, and any other curve expects expm1(-curve
    // * t) / expm1(-curve). For d 90, r 100 and curve 10, t is 0.1, which gives expm1(-1) /
    // expm1(-10), about 0.63. A positive curve lifts the weight above the straight line and a
    // negative one pushes it below: at half the radius, 4 gives about 0.88 and -4 about 0.12.
    const Case cases[] = {
        {0.0f, 100.0f, 0.0f, 1.0f},   // the centre gives the full offset
        {50.0f, 100.0f, 0.0f, 0.5f},  // linear
        {75.0f, 100.0f, 0.0f, 0.25f},
        {99.0f, 100.0f, 0.0f, 0.01f},
        {100.0f, 100.0f, 0.0f, 0.0f}, // exactly at the radius: out of reach
        {400.0f, 100.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},     // no radius reaches nothing, not even the centre
        {0.0f, -10.0f, 0.0f, 0.0f},
        {50.0f, 100.0f, 4.0f, static_cast<float>(std::expm1(-2.0) / std::expm1(-4.0))},
        {50.0f, 100.0f, -4.0f, static_cast<float>(std::expm1(2.0) / std::expm1(4.0))},
        {90.0f, 100.0f, 10.0f, static_cast<float>(std::expm1(-1.0) / std::expm1(-10.0))},
        {10.0f, 100.0f, -10.0f, static_cast<float>(std::expm1(9.0) / std::expm1(10.0))},
    };
    for (const int target : {MODULATION_PITCH, MODULATION_RADIUS, MODULATION_VOLUME, MODULATION_CUTOFF, MODULATION_Q}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "target " << target << " d " << c.d << " r " << c.r << " curve "
                                              << c.curve);
            Generators gens;
            // along a diagonal so both coordinates count
            auto& g = gens.add(10.0f + c.d * 0.6f, -20.0f + c.d * 0.8f);
            auto  m = make_kind(target);
            // The same origin as in the generator's coordinates. For d = 50 the generator stands
            // at (40, 20), so it is 30 and 40 away along the axes and 50 in a straight line.
            m->place = {10.0f, -20.0f, 0.0f};
            m->set_radius(c.r);
            m->set_curve(c.curve);
            m->max_offset = 0.75f;
            // Without this reservation modulate would still apply the offset but note no line, and
            // the size check below would fail.
            m->prepare_caches(gens.list.size());
            m->modulate(gens.list);

            // Walks over the other records as well, so an offset that lands in the wrong one is
            // caught. The tolerance absorbs the float rounding of the diagonal coordinates.
            for (int other = 0; other <= MODULATION_Q; ++other) {
                const float expected = other == target ? 0.75f * c.weight : 0.0f;
                EXPECT_NEAR(g.modulation(other)->offset, expected, 2e-5f) << "record " << other;
            }
            // A weight of 0 must leave no line at all, not a line with weight 0.
            ASSERT_EQ(m->live_lines.size(), c.weight > 0.0f ? 1u : 0u);
            if (c.weight > 0.0f) {
                EXPECT_NEAR(m->live_lines[0].weight, c.weight, 2e-5f);
                EXPECT_FLOAT_EQ(m->live_lines[0].x, g.place.x);
                EXPECT_FLOAT_EQ(m->live_lines[0].y, g.place.y);
            }
        }
    }
}

TEST(Manipulator, OffsetsOfSeveralManipulatorsAddUpAndBecomeTheRatio) {
    Generators gens;
    auto&      g = gens.add(0.0f, 0.0f);
    // Fresh manipulators sit at the origin with radius 100, right on the generator, so each gives
    // its full default offset: 0.2 + 0.2 for pitch and -4 for cutoff.
    TarnwickManipulatorPitch a, b;
    TarnwickManipulatorCutoff cutoff;
    gens.zero();
    a.modulate(gens.list);
    b.modulate(gens.list);
    cutoff.modulate(gens.list);
    EXPECT_NEAR(g.pitch_record.offset, 0.4f, 1e-6f);
    EXPECT_NEAR(g.cutoff_record.offset, -4.0f, 1e-6f);
    // The factor approaches its goal over many updates, so it gets 20000 of them to settle before
    // it is compared. The offsets stay as they are meanwhile.
    for (int i = 0; i < 20000; ++i) {
        g.pitch_record.update_factor();
        g.cutoff_record.update_factor();
    }
    // Pitch turns its offset into a ratio linearly, 1 + 0.4, unlike cutoff, which counts in
    // octaves.
    EXPECT_NEAR(g.pitch_record.factor, 1.4f, 1e-3f);
    EXPECT_NEAR(g.cutoff_record.factor, 1.0f / 16.0f, 1e-3f); // octaves: 2^-4

    // the next sample starts from zero again: an effect ends when the manipulator moves away
    gens.zero();
    a.place = {500.0f, 0.0f, 0.0f};
    // Only `a` runs after the clearing, so the 0.2 from `b` is gone too and the offset must be
    // exactly zero.
    a.modulate(gens.list);
    EXPECT_EQ(g.pitch_record.offset, 0.0f);
}

TEST(Manipulator, MutedStillDrawsItsLinesButLeavesTheGeneratorsAlone) {
    Generators gens;
    auto&      g = gens.add(50.0f, 0.0f);
    TarnwickManipulatorVolume m;
    m.mute = true;
    m.prepare_caches(gens.list.size());
    m.modulate(gens.list);
    EXPECT_EQ(g.volume_record.offset, 0.0f);
    ASSERT_EQ(m.live_lines.size(), 1u);
    // The line carries the bare distance weight, 1 - 50 / 100, without the kind's default
    // max_offset of -0.5 multiplied in.
    EXPECT_FLOAT_EQ(m.live_lines[0].weight, 0.5f);
}

TEST(Manipulator, SkipsEmptyEntriesAndGeneratorsWithoutTheRecord) {
    Generators gens;
    gens.list.push_back(nullptr);
    gens.list.push_back(std::make_unique<tarnwick_test::TestGenerator>()); // has no pitch record
    auto& g = gens.add(0.0f, 0.0f);
    TarnwickManipulatorPitch m;
    m.prepare_caches(gens.list.size());
    m.modulate(gens.list);
    EXPECT_FLOAT_EQ(g.pitch_record.offset, 0.2f);
    ASSERT_EQ(m.live_lines.size(), 1u); // no line to the generator without a pitch
    // the same generator is reached by a kind whose record it has
    TarnwickManipulatorRadius radius;
    radius.prepare_caches(gens.list.size());
    radius.modulate(gens.list);
    // The test generator was never placed, yet it gets the full 0.2, so it counts as standing at
    // the manipulator's centre.
    EXPECT_FLOAT_EQ(gens.list[1]->radius_record.offset, 0.2f);
    // One line each for the test generator and the oscillator; the null entry adds none.
    EXPECT_EQ(radius.live_lines.size(), 2u);
}

TEST(Manipulator, LinesStayWithinTheReservedCapacity) {
    Generators gens;
    for (int i = 0; i < 3; ++i) gens.add(static_cast<float>(i), 0.0f);
    TarnwickManipulatorQ m;
    m.modulate(gens.list); // nothing reserved: no lines, the offsets still count
    EXPECT_TRUE(m.live_lines.empty());
    // The third generator is at distance 2, so its weight is 0.98 and its offset 1.96. This has to
    // be checked before the passes below, which would add to the same record because nothing
    // clears it.
    EXPECT_FLOAT_EQ(gens.list[2]->q_record.offset, 2.0f * (1.0f - 2.0f / 100.0f));
    m.prepare_caches(2);
    // Taken after the reservation. If the address is the same after three more passes, the vector
    // did not reallocate while modulating.
    const auto* storage = m.live_lines.data();
    for (int i = 0; i < 3; ++i) m.modulate(gens.list);
    // Three generators are in reach but only two slots exist, so the surplus line is dropped
    // instead of growing the storage.
    EXPECT_EQ(m.live_lines.size(), 2u);
    EXPECT_EQ(m.live_lines.data(), storage);
    m.sync_draw_state();
    EXPECT_EQ(m.drawn_lines.size(), 2u);
}

// ---- texts, parameters and JSON ---------------------------------------------------------------

TEST(Manipulator, OffsetTexts) {
    struct Case {
        int         target;
        float       offset;
        const char* text;
    };
    // Percentages are rounded to whole numbers before the sign is chosen: 0.004 is 0.4 percent,
    // which shows as 0% without a plus, and -0.004 must not show as -0%. Octaves keep one decimal,
    // and zero again has no sign.
    const Case cases[] = {
        {MODULATION_PITCH, 0.25f, "+25%"},  {MODULATION_PITCH, 0.2f, "+20%"},
        {MODULATION_PITCH, 0.0f, "0%"},     {MODULATION_PITCH, 0.004f, "0%"},
        {MODULATION_PITCH, -0.004f, "0%"},  {MODULATION_RADIUS, 3.0f, "+300%"},
        {MODULATION_VOLUME, -1.0f, "-100%"}, {MODULATION_VOLUME, -0.5f, "-50%"},
        {MODULATION_CUTOFF, 0.5f, "+0.5oct"}, {MODULATION_CUTOFF, -4.0f, "-4.0oct"},
        {MODULATION_Q, 0.0f, "0.0oct"},     {MODULATION_Q, 2.0f, "+2.0oct"},
    };
    for (const Case& c : cases) {
        auto m        = make_kind(c.target);
        // Written straight to the field, so the parameter's bounds play no part in these texts.
        m->max_offset = c.offset;
        EXPECT_EQ(m->format_offset(), c.text) << c.target << " " << c.offset;
    }
}

TEST(Manipulator, KindsAndDefaults) {
    struct Case {
        int         target;
        const char* type;
        float       offset, lo, hi, step, factor;
    };
    // The factor is 100 for the kinds shown in percent and 1 for those shown in octaves, so it has
    // to change together with the format of the text.
    const Case cases[] = {
        {MODULATION_PITCH, "manipulator_pitch", 0.2f, -1.0f, 3.0f, 0.01f, 100.0f},
        {MODULATION_RADIUS, "manipulator_radius", 0.2f, -1.0f, 3.0f, 0.01f, 100.0f},
        {MODULATION_VOLUME, "manipulator_volume", -0.5f, -1.0f, 15.0f, 0.01f, 100.0f},
        {MODULATION_CUTOFF, "manipulator_cutoff", -4.0f, -10.0f, 10.0f, 0.1f, 1.0f},
        {MODULATION_Q, "manipulator_q", 2.0f, -6.0f, 6.0f, 0.1f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto m = make_kind(c.target);
        EXPECT_EQ(m->type_id(), c.type);
        // Ties the registry entry to the class: looking up the type string must lead to the same
        // display name that the object reports.
        EXPECT_EQ(find_entity_class(c.type)->display_name, m->display_name());
        EXPECT_EQ(m->kind(), KIND_MANIPULATOR);
        EXPECT_EQ(m->target(), c.target);
        EXPECT_FLOAT_EQ(m->max_offset, c.offset);
        EXPECT_FLOAT_EQ(m->radius(), 100.0f);

        auto list = m->get_tweak_parameters();
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[0].name, "MAX_OFFSET");
        EXPECT_EQ(list[1].name, "RADIUS");
        EXPECT_EQ(list[2].name, "CURVE");
        EXPECT_EQ(list[3].name, "MUTE");
        EXPECT_FLOAT_EQ(list[0].min, c.lo);
        EXPECT_FLOAT_EQ(list[0].max, c.hi);
        EXPECT_FLOAT_EQ(list[0].step, c.step);
        EXPECT_FLOAT_EQ(list[0].coarse_step, 10.0f * c.step);
        EXPECT_FLOAT_EQ(list[0].input_scale, c.factor);
        EXPECT_EQ(list[0].shown_text(), m->format_offset());
        // Only coarse steps reach the bound for every kind. Volume starts at -0.5 with a fine step
        // of 0.01, so 1000 fine steps would end at 9.5, short of 15, while 1000 coarse ones
        // overshoot.
        list[0].step_by(1000, true); // stepping stops at the bound
        EXPECT_FLOAT_EQ(m->max_offset, c.hi);
        list[0].set(-std::numeric_limits<float>::infinity()); // a typed value keeps to the bounds too
        EXPECT_FLOAT_EQ(m->max_offset, c.lo);
        // max_offset already stands at the lower bound here, so the check shows that NaN neither
        // gets stored nor moves the value.
        list[0].set(std::numeric_limits<float>::quiet_NaN());
        EXPECT_FLOAT_EQ(m->max_offset, c.lo);
        list[2].set(25.0f);
        EXPECT_FLOAT_EQ(m->curve, 10.0f);
        // curve_norm is derived from the curve as expm1(-curve). Setting the curve through its
        // parameter must refresh it, and from the clamped 10 instead of the 25 passed in.
        EXPECT_FLOAT_EQ(m->curve_norm, std::expm1(-10.0f));
    }
}

TEST(Manipulator, JsonRoundTripAndHostileNumbers) {
    struct Case {
        const char* json;
        float       max_offset, radius, curve, curve_norm;
    };
    // The signs are crossed on purpose: curve_norm is expm1(-curve), so a curve clamped to 10
    // pairs with em10 and one clamped to -10 with e10.
    const float e10 = std::expm1(10.0f), em10 = std::expm1(-10.0f);
    // Finite numbers are clamped, null keeps the default, and 1e39, too large for a float, also
    // falls back to the default 0.2. A radius given as text becomes 0, not 100. The -0.0 entries
    // are expm1(-0), and EXPECT_FLOAT_EQ takes them as equal to 0.
    const Case  cases[] = {
        {R"({"curve": 25})", 0.2f, 100.0f, 10.0f, em10},
        {R"({"curve": -25})", 0.2f, 100.0f, -10.0f, e10},
        {R"({"curve": 2, "max_offset": 1.5, "radius": 40})", 1.5f, 40.0f, 2.0f, std::expm1(-2.0f)},
        {R"({"max_offset": 50, "radius": -5})", 3.0f, 0.0f, 0.0f, -0.0f},   // clamped to the kind
        {R"({"max_offset": -9, "radius": 1e30})", -1.0f, max_scene_coordinate, 0.0f, -0.0f},
        {R"({"max_offset": null, "radius": null, "curve": null})", 0.2f, 100.0f, 0.0f, -0.0f},
        {R"({"max_offset": 1e39, "radius": "far"})", 0.2f, 0.0f, 0.0f, -0.0f},
    };
    // Has to exist before the loads, since the clamping message checked after the loop is written
    // during one of them.
    velumo_test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        TarnwickManipulatorPitch m;
        // A curve other than the default shows that load resets it: the cases without a curve
        // expect 0, not this 3.
        m.set_curve(3.0f);
        m.load(*velumo::parse_json_object(c.json, "manipulator"));
        EXPECT_FLOAT_EQ(m.max_offset, c.max_offset);
        EXPECT_FLOAT_EQ(m.radius(), c.radius);
        EXPECT_FLOAT_EQ(m.curve, c.curve);
        EXPECT_FLOAT_EQ(m.curve_norm, c.curve_norm);
        EXPECT_TRUE(std::isfinite(m.max_offset) && std::isfinite(m.radius()));
    }
    EXPECT_TRUE(log.contains("'max_offset' 50 lies outside -1 .. 3"));

    TarnwickManipulatorCutoff a;
    a.place = {12.0f, -7.0f, 0.0f};
    a.set_radius(250.0f);
    a.max_offset = -2.5f;
    a.set_curve(-1.5f);
    a.mute = true;
    velumo::JSONObject out;
    a.save(out);
    EXPECT_EQ(out.getString("type"), "manipulator_cutoff");
    TarnwickManipulatorCutoff b;
    b.load(out);
    EXPECT_EQ(b.id, a.id);
    EXPECT_FLOAT_EQ(b.place.x, 12.0f);
    EXPECT_FLOAT_EQ(b.place.y, -7.0f);
    EXPECT_FLOAT_EQ(b.radius(), 250.0f);
    EXPECT_FLOAT_EQ(b.max_offset, -2.5f);
    EXPECT_FLOAT_EQ(b.curve, -1.5f);
    // The derived value must match the loaded curve: -(-1.5) gives expm1(1.5).
    EXPECT_FLOAT_EQ(b.curve_norm, std::expm1(1.5f));
    EXPECT_TRUE(b.mute);
}

// ---- drawing ----------------------------------------------------------------------------------

namespace {
// Stores line ends and vertices as numbers, so tests can compute with them instead of parsing
// recorded text. The using declarations keep the other overloads of line and vertex visible, which
// the overrides would otherwise hide.
class LineGraphics : public tarnwick_test::RecordingGraphics {
public:
    std::vector<std::array<float, 4>> lines;
    using PGraphics::line;
    void line(float x1, float y1, float x2, float y2) override { lines.push_back({x1, y1, x2, y2}); }
    using PGraphics::vertex;
    void vertex(float x, float y, float) override { vertices.push_back({x, y}); }
    std::vector<std::array<float, 2>> vertices;
};
} // namespace

TEST(Manipulator, DashedRingLiesWhereTheWeightIsOneHalf) {
    for (const float curve : {0.0f, 4.0f, -2.5f}) {
        SCOPED_TRACE(curve);
        TarnwickManipulatorRadius m;
        m.place = {30.0f, 40.0f, 0.0f};
        m.set_curve(curve);
        m.set_radius(120.0f);
        // draw works from the snapshot, so position and curve have to be set before this call.
        m.sync_draw_state();
        LineGraphics g;
        m.draw(g);
        // half_weight_fraction gives the share of the radius at which the weight falls to one
        // half. For curve 0 that is 0.5, so rr is 60 and n is 60 * 2 * pi / 6, cut down to 62
        // dashes; the lower limit of 8 keeps small rings recognisable.
        const float rr = 120.0f * half_weight_fraction(curve);
        const auto  n  = static_cast<size_t>(std::max(8, static_cast<int>(rr * 2.0f * 3.14159265f / 6.0f)));
        ASSERT_EQ(g.vertices.size(), 2 * n); // two ends per dash
        for (const auto& v : g.vertices) {
            const float dx = v[0] - 30.0f, dy = v[1] - 40.0f;
            // weight_at takes the squared distance, so no root is taken here.
            EXPECT_NEAR(m.weight_at(dx * dx + dy * dy), 0.5f, 1e-3f);
        }
    }
}

TEST(Manipulator, DrawsTheSnapshotLinesTheRadiusAndNothingBrokenForHugeRadii) {
    // The stroke colours expected below are built from this shared setting, so it must not depend
    // on which test ran before.
    current_foreground = default_foreground();
    Generators gens;
    gens.add(50.0f, 0.0f);
    TarnwickManipulatorPitch m;
    m.prepare_caches(gens.list.size());
    m.modulate(gens.list);
    m.sync_draw_state();
    m.place = {999.0f, 0.0f, 0.0f}; // the audio side moves on; drawing keeps the snapshot
    LineGraphics g;
    m.draw(g);
    ASSERT_EQ(g.lines.size(), 1u);
    EXPECT_EQ(g.lines[0], (std::array<float, 4>{0.0f, 0.0f, 50.0f, 0.0f}));
    // The generator is at half the radius: 0.5 * 255 is cut down to 127, or 7f, in the leading
    // alpha byte.
    EXPECT_EQ(g.calls_starting("stroke 0x7fffffff").size(), 1u); // the weight as opacity
    // The circle call takes a diameter, hence 200 for a radius of 100, and its centre is the
    // snapshot's origin, not 999.
    EXPECT_EQ(g.calls_starting("circle").front(), "circle 0 0 200");

    m.mute = true;
    LineGraphics muted;
    m.draw(muted);
    std::ostringstream ring;
    ring << "stroke 0x" << std::hex << foreground_color(80.0f / 255.0f);
    EXPECT_EQ(muted.calls_starting(ring.str()).size(), 1u); // the ring at 80/255

    // The radius itself is finite, but the diameter of 6e38 exceeds the largest float, about
    // 3.4e38, and would become infinite. The circle has to be left out then.
    m.set_radius(3.0e38f);
    LineGraphics huge;
    m.draw(huge);
    EXPECT_TRUE(huge.calls_starting("circle").empty());
}
