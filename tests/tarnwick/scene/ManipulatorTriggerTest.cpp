// The trigger manipulator: masks and counts for any id, who is reached, the
// new-reach flag and its flash, restart requests to one-shot transporters
// (never to the one that moves the trigger), parameters and JSON.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "tarnwick/scene/ManipulatorTrigger.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/FakeTransporter.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "tarnwick/support/TestGenerator.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;
using tarnwick_test::FakeHandle;
using tarnwick_test::FakeTransporter;
using tarnwick_test::TestGenerator;

namespace {

// Checks how the trigger manipulator turns distance into requests instead of offsets. modulate
// marks and counts the triggered generators in reach, while request_transporter_restarts raises
// restart_request on one-shot transporters in reach that do not move the trigger themselves. Both
// remember how many they reached and raise new_reach when that number grows; draw_at takes the
// flag and starts the flash. Requests add up on their targets, so the helpers' zero stands in for
// the clearing between samples, whereas the trigger's own counts must survive from pass to pass
// for growth to be noticed.
struct Generators {
    std::vector<std::unique_ptr<TarnwickGenerator>> list;

    // Generators are triggered by default here, because continuous ones are passed over. The
    // returned reference stays valid as the list grows, since each generator has its own
    // allocation.
    TestGenerator& add(float x, float y, int playback = PLAYBACK_TRIGGERED) {
        auto g   = std::make_unique<TestGenerator>();
        g->place = {x, y, 0.0f};
        g->set_playback(playback, true);
        auto& ref = *g;
        list.push_back(std::move(g));
        return ref;
    }
    void zero() {
        for (auto& g : list) {
            if (g) {
                g->trigger_count = 0;
                g->trigger_mask  = 0;
            }
        }
    }
};

// A list of fake transporters in which restart requests can be set, read and cleared without any
// real motion. The tests compare the requests of the whole list at once, so a request to the wrong
// entry shows up too.
struct Transporters {
    std::vector<std::unique_ptr<FakeTransporter>> list;

    FakeTransporter& add(float x, float y, bool loop = false) {
        auto t     = std::make_unique<FakeTransporter>();
        // The carrier is placed, not the transporter's own position, because reach is measured to
        // the carrier.
        t->carrier = {x, y, 0.0f};
        t->loop    = loop;
        auto& ref  = *t;
        list.push_back(std::move(t));
        return ref;
    }
    std::vector<int32_t> requests() const {
        std::vector<int32_t> out;
        // A null entry reads as -1, a value no request count takes, so the positions in the result
        // still match those in the list.
        for (const auto& t : list) out.push_back(t ? t->restart_request : -1);
        return out;
    }
    void zero() {
        for (auto& t : list) {
            if (t) t->restart_request = 0;
        }
    }
};

} // namespace

// ---- generators ---------------------------------------------------------------------------------

TEST(ManipulatorTrigger, MaskBitIsTheIdModulo64ForAnyId) {
    struct Case {
        int32_t id;
        int     bit;
    };
    // The bit is the non-negative remainder, which equals the low six bits in two's complement.
    // The % operator would give -1 for -65, and shifting by a negative amount is undefined; the
    // expected bit is 63, since -65 + 128 = 63.
    const Case cases[] = {
        {1, 1},
        {63, 63},
        {64, 0},
        {65, 1},
        {max_entity_id, 0},
        {-1, 63},
        {-64, 0},
        {-65, 63},
        {std::numeric_limits<int32_t>::max(), 63},
        {std::numeric_limits<int32_t>::min(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Generators gens;
        auto&      g = gens.add(0.0f, 0.0f);
        TarnwickManipulatorTrigger trigger;
        trigger.id = c.id;
        trigger.modulate(gens.list);
        // The 64-bit one matters: bits from 32 up do not fit in a plain int shift.
        EXPECT_EQ(g.trigger_mask, uint64_t{1} << c.bit);
        EXPECT_EQ(g.trigger_count, 1);
    }
}

TEST(ManipulatorTrigger, TriggersWithIdsEqualModulo64ShareABitButCountApart) {
    Generators gens;
    auto&      g = gens.add(0.0f, 0.0f);
    TarnwickManipulatorTrigger a, b, c;
    a.id = 3;
    b.id = 67;
    c.id = -61; // -61 mod 64 is 3 as well
    // No clearing between the three passes, so they act on the generator like three triggers
    // within one sample.
    for (auto* t : {&a, &b, &c}) t->modulate(gens.list);
    // The bit is set, not added: adding 8 three times would give 24, which is bits 3 and 4. Only
    // the count tells that three triggers are present.
    EXPECT_EQ(g.trigger_mask, uint64_t{1} << 3);
    EXPECT_EQ(g.trigger_count, 3);
}

TEST(ManipulatorTrigger, ReachesOnlyTriggeredGeneratorsStrictlyInsideAPositiveRadius) {
    struct Case {
        const char* what;
        float       x, radius;
        int         playback;
        bool        mute, reached;
    };
    // The radius is exclusive, and a radius of 0 does not reach even the centre. NaN compares
    // false with every number, so the reach test has to be phrased as a condition that must hold;
    // phrased as a reason to skip, it would let NaN pass.
    const Case cases[] = {
        {"inside", 99.0f, 100.0f, PLAYBACK_TRIGGERED, false, true},
        {"centre", 0.0f, 100.0f, PLAYBACK_TRIGGERED, false, true},
        {"exactly at the radius", 100.0f, 100.0f, PLAYBACK_TRIGGERED, false, false},
        {"continuous", 0.0f, 100.0f, PLAYBACK_CONTINUOUS, false, false},
        {"muted", 0.0f, 100.0f, PLAYBACK_TRIGGERED, true, false},
        {"radius 0", 0.0f, 0.0f, PLAYBACK_TRIGGERED, false, false},
        {"negative radius", 0.0f, -50.0f, PLAYBACK_TRIGGERED, false, false},
        {"NaN radius", 0.0f, std::numeric_limits<float>::quiet_NaN(), PLAYBACK_TRIGGERED, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Generators gens;
        // The null entry comes first, so a pass that stopped or failed at it would never get to
        // the generator under test.
        gens.list.push_back(nullptr);
        auto& g = gens.add(c.x, 0.0f, c.playback);
        TarnwickManipulatorTrigger trigger;
        trigger.set_radius(c.radius);
        trigger.mute = c.mute;
        trigger.prepare_caches(gens.list.size());
        trigger.modulate(gens.list);
        EXPECT_EQ(g.trigger_count, c.reached ? 1 : 0);
        EXPECT_EQ(g.trigger_mask != 0, c.reached);
        EXPECT_EQ(trigger.generators_reached, c.reached ? 1 : 0);
        // A muted trigger draws no line either, unlike the offset kinds, which keep theirs while
        // muted.
        ASSERT_EQ(trigger.live_lines.size(), c.reached ? 1u : 0u); // no line to what it leaves alone
        if (c.reached) {
            // There is no fall-off: the generator at 99 of 100 gets the same full weight as the
            // one at the centre.
            EXPECT_EQ(trigger.live_lines[0].weight, 1.0f);
        }
        // A fresh trigger has reached nothing yet, so reaching one generator already counts as
        // growth.
        EXPECT_EQ(trigger.new_reach.load(), c.reached);
    }
}

TEST(ManipulatorTrigger, StartsAGeneratorThroughItsTriggerBookkeeping) {
    Generators gens;
    auto&      g = gens.add(10.0f, 0.0f);
    TarnwickManipulatorTrigger trigger;
    // Each round is one sample: clear, modulate, render. Rendering last lets the generator see the
    // trigger set in that same sample, and clearing first keeps the count from building up over
    // the rounds.
    for (int i = 0; i < 10; ++i) {
        gens.zero();
        trigger.modulate(gens.list);
        g.render();
    }
    ASSERT_FALSE(g.calls.empty());
    EXPECT_EQ(g.calls.back(), (TestGenerator::Call{0, 'T'}));
}

TEST(ManipulatorTrigger, NewReachOnlyWhenTheCountGrows) {
    Generators gens;
    auto&      near = gens.add(10.0f, 0.0f);
    TarnwickManipulatorTrigger trigger;
    // Runs one sample and takes the flag, so each result speaks for that sample alone. zero clears
    // the generators but not the trigger's count, which is what the next pass is compared with.
    const auto step = [&] {
        gens.zero();
        trigger.modulate(gens.list);
        return trigger.new_reach.exchange(false);
    };
    EXPECT_TRUE(step());  // 0 -> 1
    EXPECT_FALSE(step()); // 1 -> 1
    gens.add(20.0f, 0.0f);
    EXPECT_TRUE(step()); // 1 -> 2
    near.place = {500.0f, 0.0f, 0.0f};
    EXPECT_FALSE(step()); // 2 -> 1
    // The remembered count follows the fall to 1. If it kept the peak of 2, the generator's return
    // below would not register as new.
    EXPECT_EQ(trigger.generators_reached, 1);
    near.place = {0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(step()); // 1 -> 2 again
}

// ---- transporters ---------------------------------------------------------------------------

TEST(ManipulatorTrigger, RequestsRestartsOfOneShotTransportersInReach) {
    Transporters ts;
    ts.list.push_back(nullptr);
    // Together with the null entry, these four give the order of the expected vectors: null,
    // one-shot, looping, at the edge, at the centre.
    ts.add(50.0f, 0.0f);        // one-shot in reach
    ts.add(50.0f, 0.0f, true);  // looping
    ts.add(100.0f, 0.0f);       // carrier exactly at the radius
    ts.add(0.0f, 0.0f);         // at the centre
    TarnwickManipulatorTrigger trigger;
    // The fakes are passed as a span of their own pointer type, since a vector of them is not a
    // list of TarnwickTransporter pointers.
    trigger.request_transporter_restarts(std::span<const std::unique_ptr<FakeTransporter>>(ts.list));
    EXPECT_EQ(ts.requests(), (std::vector<int32_t>{-1, 1, 0, 0, 1}));
    EXPECT_EQ(trigger.transporters_triggered, 2);
    EXPECT_TRUE(trigger.new_reach.exchange(false));

    trigger.request_transporter_restarts(std::span<const std::unique_ptr<FakeTransporter>>(ts.list));
    EXPECT_EQ(ts.requests(), (std::vector<int32_t>{-1, 2, 0, 0, 2})); // the tick clears them per sample
    EXPECT_FALSE(trigger.new_reach.load());                           // the count did not grow

    for (const float r : {0.0f, -1.0f}) {
        // Clears the requests left by the passes above; otherwise the old 2s would hide whether a
        // trigger without reach added any.
        ts.zero();
        trigger.set_radius(r);
        trigger.request_transporter_restarts(std::span<const std::unique_ptr<FakeTransporter>>(ts.list));
        EXPECT_EQ(ts.requests(), (std::vector<int32_t>{-1, 0, 0, 0, 0})) << r;
        EXPECT_EQ(trigger.transporters_triggered, 0);
    }
    ts.zero();
    trigger.set_radius(100.0f);
    // The radius is back at 100, so muting is the only thing that can hold the requests at 0.
    trigger.mute = true;
    trigger.request_transporter_restarts(std::span<const std::unique_ptr<FakeTransporter>>(ts.list));
    EXPECT_EQ(ts.requests(), (std::vector<int32_t>{-1, 0, 0, 0, 0}));
}

TEST(ManipulatorTrigger, NeverRestartsTheTransporterThatMovesIt) {
    // every transporter's carrier lies within the trigger's reach
    Transporters               ts;
    TarnwickManipulatorTrigger trigger;
    FakeTransporter&           carrying = ts.add(10.0f, 0.0f); // carries the trigger directly
    // The null passenger comes before the trigger, so the search must step over it and carry on.
    carrying.passengers = {nullptr, &trigger};
    FakeTransporter& inner = ts.add(20.0f, 0.0f); // carries the trigger too
    inner.passengers       = {&trigger};
    FakeTransporter& outer = ts.add(30.0f, 0.0f); // carries `inner`, so moves the trigger
    // The search has to follow passengers that are transporters themselves: outer moves inner, and
    // inner moves the trigger. Restarting outer would therefore move the trigger too.
    outer.passengers       = {&inner};
    FakeHandle handle;
    // Moving a handle moves the transporter that owns it, so the search goes from the handle to
    // its owner and from there to the trigger.
    handle.owned_by         = &inner;
    FakeTransporter& by_handle = ts.add(40.0f, 0.0f); // carries a handle of `inner`
    by_handle.passengers       = {&handle};
    FakeTransporter& other = ts.add(50.0f, 0.0f); // carries something else
    FakeHandle       stray;
    // This handle has no owner set, so it leads nowhere, and merely having a passenger must not
    // rule a transporter out.
    other.passengers = {&stray};
    FakeTransporter& empty = ts.add(60.0f, 0.0f);

    trigger.request_transporter_restarts(std::span<const std::unique_ptr<FakeTransporter>>(ts.list));
    EXPECT_EQ(carrying.restart_request, 0);
    EXPECT_EQ(inner.restart_request, 0);
    EXPECT_EQ(outer.restart_request, 0);
    EXPECT_EQ(by_handle.restart_request, 0);
    EXPECT_EQ(other.restart_request, 1);
    EXPECT_EQ(empty.restart_request, 1);
    // Skipped transporters do not count as reached: of six in range, only `other` and `empty`
    // remain.
    EXPECT_EQ(trigger.transporters_triggered, 2);
}

// ---- drawing, parameters, JSON ------------------------------------------------------------------

TEST(ManipulatorTrigger, FlashesFor120MillisecondsAfterANewReach) {
    current_foreground = default_foreground();
    Generators gens;
    gens.add(0.0f, 0.0f);
    TarnwickManipulatorTrigger trigger;
    trigger.prepare_caches(gens.list.size());
    trigger.modulate(gens.list);
    trigger.sync_draw_state();

    // The time is passed in, so the flash can be tested to the millisecond without waiting. A fill
    // call stands for the flash, while the radius circle has to be drawn either way.
    const auto flashes = [&](int64_t now) {
        tarnwick_test::RecordingGraphics g;
        trigger.draw_at(g, now);
        EXPECT_EQ(g.calls_starting("circle").back(), "circle 0 0 200");
        return g.calls_starting("fill").size() == 1u;
    };
    EXPECT_TRUE(flashes(1000));
    EXPECT_FALSE(trigger.new_reach.load()); // taken by the drawing
    // 1000 + 120. The end is exclusive, so 1119 still flashes and 1120 no longer does.
    EXPECT_EQ(trigger.flash_until, 1120);
    EXPECT_TRUE(flashes(1119));
    // Also shows that the drawing at 1119 did not extend the flash, which would then have lasted
    // until 1239.
    EXPECT_FALSE(flashes(1120));
}

TEST(ManipulatorTrigger, ParametersAndJsonHaveNoCurve) {
    TarnwickManipulatorTrigger trigger;
    EXPECT_EQ(trigger.kind(), KIND_TRIGGER);
    EXPECT_EQ(trigger.type_id(), "manipulator_trigger");
    EXPECT_EQ(trigger.display_name(), "Manipulator Trigger");
    EXPECT_FALSE(trigger.has_offset());
    const auto list = trigger.get_tweak_parameters();
    // Only two parameters, so the indices differ from the offset kinds, where RADIUS comes second
    // and MUTE fourth.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "RADIUS");
    EXPECT_EQ(list[1].name, "MUTE");

    trigger.place = {5.0f, 6.0f, 0.0f};
    trigger.mute  = true;
    velumo::JSONObject out;
    trigger.save(out);
    EXPECT_FALSE(out.hasKey("curve"));
    // max_offset is still saved with its default of 0.2, although has_offset is false and no
    // parameter shows it.
    EXPECT_FLOAT_EQ(out.getFloat("max_offset"), 0.2f);
    TarnwickManipulatorTrigger loaded;
    loaded.load(out);
    EXPECT_TRUE(loaded.mute);
    EXPECT_FLOAT_EQ(loaded.place.y, 6.0f);
    EXPECT_EQ(loaded.id, trigger.id);
}

// The scene calls the base's virtual slot with its own transporters.
TEST(ManipulatorTrigger, RestartsRealTransportersThroughTheVirtualCall) {
    // Real transporters this time, held by base pointers as TransporterList expects them.
    std::vector<std::unique_ptr<TarnwickTransporter>> list;
    const auto add = [&list](float x, bool loop) {
        auto t     = std::make_unique<TarnwickTransporterCircle>(48000.0f);
        t->carrier = {x, 0.0f, 0.0f};
        t->loop    = loop;
        list.push_back(std::move(t));
    };
    add(50.0f, false);  // one-shot in reach
    add(50.0f, true);   // looping
    add(500.0f, false); // out of reach
    TarnwickManipulatorTrigger trigger;
    TarnwickManipulator&       base = trigger;
    // Called through the base reference, so the requests below appear only if the trigger really
    // overrides this slot.
    base.affect_transporters(TransporterList(list));
    EXPECT_EQ(list[0]->restart_request, 1);
    EXPECT_EQ(list[1]->restart_request, 0);
    EXPECT_EQ(list[2]->restart_request, 0);
    EXPECT_EQ(trigger.transporters_triggered, 1);
}
