// The entity base: ids, class table, common JSON, position, picking,
// selection outline and RADIUS, with hostile values from files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/LogCapture.h"
#include "tarnwick/scene/TarnwickEntity.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "tarnwick/support/TestEntity.h"
#include "velumo/data/json/JSONLoad.h"

using namespace tarnwick;
using tarnwick_test::TestEntity;
using velumo::JSONObject;
using velumo_test::LogCapture;

namespace {

// Exercises the shared entity base through TestEntity, a concrete subclass that keeps its position
// in place and its radius in size. The fixture saves the global id counter and resets the view
// before a case and puts both back afterwards, so a case may set next_entity_id or view_zoom as it
// likes. JSON cases turn text into an object, load it and compare the entity with what it held
// before; a refused value leaves the old one and logs a warning. Picking cases hand one best
// distance by reference from call to call, so each answer depends on those before it.
JSONObject parse(const std::string& text) {
    auto object = velumo::parse_json_object(text, "test");
    EXPECT_NE(object, nullptr) << text;
    // The failure is already recorded above; an empty object lets the caller go on without
    // dereferencing null. ASSERT_NE cannot be used here, as it returns void.
    return object ? *object : JSONObject();
}

// Starting value for best in the picking cases: an entity within reach is nearer than this, so the
// first one asked can answer.
constexpr float largest_finite = std::numeric_limits<float>::max();

class EntityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is global and moves with each entity built, so without saving it the ids set
        // by one case would leak into the next.
        saved_counter = next_entity_id;
        reset_view();
    }
    void TearDown() override {
        next_entity_id = saved_counter;
        reset_view();
    }
    int32_t saved_counter = 1;
};

} // namespace

TEST_F(EntityTest, ConstructionTakesTheNextId) {
    next_entity_id = 41;
    // Declarators are initialised from left to right, so a takes 41 and b takes 42.
    TestEntity a, b;
    EXPECT_EQ(a.id, 41);
    EXPECT_EQ(b.id, 42);
    EXPECT_EQ(next_entity_id, 43);
    EXPECT_TRUE(a.pickable);
    EXPECT_EQ(a.drawn_position.x, 0.0f);
    EXPECT_EQ(a.drawn_icon_position.y, 0.0f);
}

// At the top of int32_t the entity still gets the current value, but the counter stays where it
// is, since adding one would be signed overflow, which is undefined.
TEST_F(EntityTest, CounterNeverOverflows) {
    LogCapture log;
    next_entity_id = std::numeric_limits<int32_t>::max();
    TestEntity a;
    EXPECT_EQ(a.id, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(next_entity_id, std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(log.contains("limit"));
}

// Accepted values run from 1 to max_entity_id + 1. The argument may be too large for int32_t,
// infinite or NaN, so it has to be checked before any conversion.
TEST_F(EntityTest, RaisingTheCounterRefusesValuesNearTheLimit) {
    LogCapture log;
    next_entity_id = 10;
    // The result tells whether the value was acceptable, not whether the counter moved.
    EXPECT_TRUE(raise_next_entity_id(5));
    EXPECT_EQ(next_entity_id, 10); // only raised, never lowered
    EXPECT_TRUE(raise_next_entity_id(12));
    EXPECT_EQ(next_entity_id, 12);
    // The bound is one above max_entity_id because the counter holds the next id: after an entity
    // with id 1048576 it must be able to stand at 1048577.
    EXPECT_TRUE(raise_next_entity_id(max_entity_id + 1));
    EXPECT_EQ(next_entity_id, max_entity_id + 1);
    next_entity_id = 10;
    // max_entity_id + 2.0 is the first whole number past the bound. 2147483647 fits int32_t and is
    // refused all the same.
    const double refused[] = {0, -1, max_entity_id + 2.0, 2147483647.0, 1e20, NAN, INFINITY};
    for (double value : refused) {
        // Clearing in each round makes the count below one warning per value, not a running total.
        log.clear();
        EXPECT_FALSE(raise_next_entity_id(value)) << value;
        EXPECT_EQ(next_entity_id, 10);
        EXPECT_EQ(log.warnings().size(), 1u) << value;
    }
}

TEST_F(EntityTest, ClassTableRows) {
    const auto& table = entity_class_table();
    // The names are C strings, so EXPECT_STREQ compares the text where EXPECT_EQ would compare
    // addresses.
    EXPECT_STREQ(table[0].type_id, "comment_box");
    int transporters = 0;
    for (const auto& row : table) {
        const std::string name = row.display_name;
        // rfind with position 0 can only match at the start, which makes this a prefix check.
        if (name.rfind("Transporter", 0) == 0) {
            ++transporters;
            EXPECT_EQ(name.find(' '), std::string::npos) << name; // one word
            EXPECT_EQ(row.kind, KIND_TRANSPORTER);
        }
    }
    EXPECT_EQ(transporters, 3);
    // ASSERT stops the case here, because the next line dereferences the result. An unknown id
    // gives null, so callers have to check.
    ASSERT_NE(find_entity_class("manipulator_trigger"), nullptr);
    EXPECT_EQ(find_entity_class("manipulator_trigger")->kind, KIND_TRIGGER);
    EXPECT_STREQ(find_entity_class("listener_stereo")->display_name, "Listener (Stereo)");
    EXPECT_STREQ(find_entity_class("generator_room")->display_name, "Room");
    EXPECT_EQ(find_entity_class("handle")->kind, KIND_TRANSPORTER);
    EXPECT_EQ(find_entity_class(""), nullptr);
    // The lookup is exact, including upper and lower case.
    EXPECT_EQ(find_entity_class("Comment_box"), nullptr);
}

TEST_F(EntityTest, BaseAnswers) {
    TestEntity e;
    EXPECT_EQ(e.display_name(), "");
    EXPECT_EQ(e.owner(), nullptr);
    EXPECT_EQ(e.kind(), 0);
    EXPECT_TRUE(e.get_tweak_parameters().empty());
    std::vector<TarnwickEntity*> out;
    // Both calls add to the vector they are given; a plain entity has nothing to add.
    e.append_children(out);
    e.collect_nested(out);
    EXPECT_TRUE(out.empty());
    e.move_to({1, 2, 3});
    EXPECT_EQ(e.place.z, 3.0f);
    // The drawn positions are a snapshot of the live one, and this call brings both of them up to
    // date.
    e.sync_draw_state();
    EXPECT_EQ(e.drawn_position.y, 2.0f);
    EXPECT_EQ(e.drawn_icon_position.z, 3.0f);
}

TEST_F(EntityTest, SaveWritesTheCommonKeysAndPosition) {
    next_entity_id = 7;
    TestEntity e;
    // z is set to 9 so that the exact text below also shows that z is not written.
    e.place    = {3.5f, -4.0f, 9.0f};
    e.size     = 25.0f;
    e.pickable = false;
    JSONObject out;
    e.save(out);
    EXPECT_EQ(out.serialize(0),
              R"({"id":7,"pickable":false,"position":{"x":3.5,"y":-4.0},"radius":25.0,"type":"test_entity"})");
}

TEST_F(EntityTest, LoadOfOnlyTypeLeavesEverythingAsConstructed) {
    LogCapture log;
    next_entity_id = 5;
    TestEntity e;
    // The non-zero z matters: a loaded position sets z to 0, so a 3 that survives shows that a
    // missing key touches nothing.
    e.place = {1, 2, 3};
    e.load(parse(R"({"type":"test_entity"})"));
    EXPECT_EQ(e.id, 5);
    EXPECT_TRUE(e.pickable);
    EXPECT_EQ(e.place.x, 1.0f);
    EXPECT_EQ(e.place.z, 3.0f);
    EXPECT_EQ(e.size, 10.0f);
    EXPECT_TRUE(log.problems().empty());
}

TEST_F(EntityTest, LoadedPositionHasZeroZ) {
    TestEntity e;
    e.place = {0, 0, 7};
    e.load(parse(R"({"id":12,"pickable":true,"position":{"x":3,"y":4},"radius":30})"));
    EXPECT_EQ(e.id, 12);
    EXPECT_EQ(e.place.x, 3.0f);
    EXPECT_EQ(e.place.y, 4.0f);
    EXPECT_EQ(e.place.z, 0.0f);
    EXPECT_EQ(e.size, 30.0f);
}

TEST_F(EntityTest, SaveLoadRoundTrip) {
    TestEntity a;
    // These numbers are exact in binary, so the comparisons after the trip through text can be
    // exact too.
    a.place    = {-120.25f, 64.0f, 0.0f};
    a.size     = 99.5f;
    a.pickable = false;
    // An id far from the counter's value, so b can only have got it from the saved object.
    a.id       = 1000;
    JSONObject out;
    a.save(out);
    TestEntity b;
    b.load(*velumo::parse_json_object(out.serialize(2), "round trip"));
    EXPECT_EQ(b.id, 1000);
    EXPECT_FALSE(b.pickable);
    EXPECT_EQ(b.place.x, -120.25f);
    EXPECT_EQ(b.place.y, 64.0f);
    EXPECT_EQ(b.size, 99.5f);
}

TEST_F(EntityTest, HostileIdsKeepTheConstructedId) {
    // 4294967301 is 2^32 + 5: cut to 32 bits it would pass as id 5, so the range has to be checked
    // before narrowing. 0.5 truncates to 0, which is below the lowest id.
    const char* hostile[] = {"-1", "0", "2147483647", "1e20", "1048577", "4294967301", "null", "\"7\"", "-1e20",
                             "0.5"};
    for (const char* id : hostile) {
        LogCapture log;
        // Set again in each round, so that every entity is built with id 300 and a kept id can be
        // recognised.
        next_entity_id = 300;
        TestEntity e;
        e.load(parse(std::string(R"({"id":)") + id + "}"));
        EXPECT_EQ(e.id, 300) << id;
        EXPECT_FALSE(log.warnings().empty()) << id;
    }
    // the limits themselves are accepted
    TestEntity low, high, fraction;
    low.load(parse(R"({"id":1})"));
    high.load(parse(R"({"id":1048576})"));
    fraction.load(parse(R"({"id":3.9})")); // getInt truncates a float
    EXPECT_EQ(low.id, 1);
    EXPECT_EQ(high.id, max_entity_id);
    EXPECT_EQ(fraction.id, 3);
}

TEST_F(EntityTest, HostilePositionsKeepThePosition) {
    const char* hostile[] = {
        R"({"position":{"x":1e39,"y":0}})",   // beyond float
        R"({"position":{"x":null,"y":2}})",   // NaN as the writer writes it
        R"({"position":{"x":3,"y":-1e39}})",
        R"({"position":{"x":2e7,"y":0}})",    // beyond max_scene_coordinate
        R"({"position":{"x":1}})",            // "y" missing
        R"({"position":[1,2]})",              // not an object
        R"({"position":5})",
        R"({"position":null})",
    };
    // A position is taken whole or not at all. With x null and y 2, y stays 6 although 2 alone
    // would be a good value.
    for (const char* text : hostile) {
        LogCapture log;
        TestEntity e;
        e.place = {5, 6, 0};
        e.load(parse(text));
        EXPECT_EQ(e.place.x, 5.0f) << text;
        EXPECT_EQ(e.place.y, 6.0f) << text;
        EXPECT_FALSE(log.warnings().empty()) << text;
    }
}

TEST_F(EntityTest, NaNSavedAsNullReadsBackWithoutHarm) {
    LogCapture log;
    TestEntity broken;
    broken.place = {NAN, 3.0f, 0.0f};
    broken.size  = NAN;
    JSONObject out;
    broken.save(out);
    const std::string text = out.serialize(2); // the writer turns each NaN into null
    TestEntity        e;
    e.place = {5, 6, 0};
    e.load(parse(text));
    EXPECT_EQ(e.place.x, 5.0f);
    // The saved y of 3 was sound, yet it is dropped together with the null x.
    EXPECT_EQ(e.place.y, 6.0f);
    EXPECT_EQ(e.size, 10.0f);
    EXPECT_TRUE(log.contains("not a finite number"));
}

TEST_F(EntityTest, HostileRadiusAndPickable) {
    LogCapture log;
    TestEntity e;
    // 1e39 is above the largest float, about 3.4e38, so it cannot be held as a finite radius. The
    // same entity is used for all four loads, and the refused ones must leave the 10 from
    // construction.
    e.load(parse(R"({"radius":1e39})"));
    EXPECT_EQ(e.size, 10.0f);
    e.load(parse(R"({"radius":null})"));
    EXPECT_EQ(e.size, 10.0f);
    e.load(parse(R"({"radius":"big"})")); // wrong type: the getter's 0, then the class's clamp
    EXPECT_EQ(e.size, 0.0f);
    e.load(parse(R"({"pickable":"yes"})")); // a non-boolean makes the entity unpickable
    EXPECT_FALSE(e.pickable);
    // Four loads, each of which has to leave at least one warning.
    EXPECT_GE(log.warnings().size(), 4u);
}

TEST_F(EntityTest, InMemoryNaNAndInfinityAreRefusedToo) {
    LogCapture log;
    TestEntity e;
    e.place = {1, 1, 0};
    JSONObject position;
    // Here the NaN sits in the object itself and never passes through the writer, which would have
    // made it null, so load must check the number on its own.
    position.setFloat("x", NAN);
    position.setFloat("y", 0.0f);
    JSONObject in;
    in.setJSONObject("position", position);
    in.setFloat("radius", INFINITY);
    in.setFloat("id", NAN);
    e.load(in);
    EXPECT_EQ(e.place.x, 1.0f);
    EXPECT_EQ(e.size, 10.0f);
    // One warning each for the position, the radius and the id.
    EXPECT_EQ(log.warnings().size(), 3u);
}

TEST_F(EntityTest, PickHitsWithinTheIconSize) {
    TestEntity e;
    e.place_at(100, 100);
    float best = largest_finite;
    // The point is 30 units away, inside the reach of 48 at zoom 1, and the hit lowers best to
    // that distance.
    EXPECT_EQ(e.pick({130, 100, 0}, best), &e);
    EXPECT_FLOAT_EQ(best, 30.0f);
    // not strictly nearer than the best so far: no answer, best unchanged
    EXPECT_EQ(e.pick({130, 100, 0}, best), nullptr);
    EXPECT_FLOAT_EQ(best, 30.0f);
}

TEST_F(EntityTest, PointAtExactly48DoesNotHit) {
    TestEntity e;
    e.place_at(0, 0);
    float best = largest_finite;
    // The reach is a strict bound: 48 misses and 47.99 hits. A miss must leave best alone, or it
    // would hide entities asked later.
    EXPECT_EQ(e.pick({48, 0, 0}, best), nullptr);
    EXPECT_EQ(best, largest_finite);
    EXPECT_EQ(e.pick({47.99f, 0, 0}, best), &e);
    // the measure is 3-D
    best = largest_finite;
    EXPECT_EQ(e.pick({0, 0, 48}, best), nullptr);
}

TEST_F(EntityTest, IconSizeFollowsTheZoom) {
    TestEntity e;
    e.place_at(0, 0);
    view_zoom  = 4.0f; // 48 scene units would be 192 pixels: clamped to 96 px = 24 units
    float best = largest_finite;
    EXPECT_EQ(e.pick({24, 0, 0}, best), nullptr);
    EXPECT_EQ(e.pick({23.9f, 0, 0}, best), &e);
}

TEST_F(EntityTest, PickTiesGoToTheFirstAsked) {
    TestEntity a, b, c;
    a.place_at(-10, 0);
    b.place_at(10, 0);
    c.place_at(0, 30);
    float           best = largest_finite;
    TarnwickEntity* hit  = nullptr;
    // a answers at distance 10 and lowers best to 10. b is also 10 away, which is not strictly
    // nearer, and c is 30 away, so both give null and hit keeps a.
    for (TarnwickEntity* e : {static_cast<TarnwickEntity*>(&a), static_cast<TarnwickEntity*>(&b),
                              static_cast<TarnwickEntity*>(&c)}) {
        if (TarnwickEntity* answer = e->pick({0, 0, 0}, best)) hit = answer;
    }
    EXPECT_EQ(hit, &a);
    EXPECT_FLOAT_EQ(best, 10.0f);
}

TEST_F(EntityTest, NearestWinsWhateverTheOrder) {
    TestEntity far_one, near_one;
    far_one.place_at(20, 0);
    near_one.place_at(5, 0);
    float           best = largest_finite;
    TarnwickEntity* hit  = nullptr;
    // The far entity is asked first and answers at 20; the near one at 5 still beats that and
    // replaces it.
    for (TarnwickEntity* e : {static_cast<TarnwickEntity*>(&far_one), static_cast<TarnwickEntity*>(&near_one)}) {
        if (TarnwickEntity* answer = e->pick({0, 0, 0}, best)) hit = answer;
    }
    EXPECT_EQ(hit, &near_one);
}

TEST_F(EntityTest, UnpickableIsNeverPicked) {
    TestEntity e;
    e.place_at(0, 0);
    e.pickable = false;
    float best = largest_finite;
    // The point lies exactly on the entity, so only the pickable flag can be the reason for the
    // miss.
    EXPECT_EQ(e.pick({0, 0, 0}, best), nullptr);
}

TEST_F(EntityTest, PickUsesTheDrawnIconPosition) {
    TestEntity e;
    e.place_at(0, 0);
    // No sync follows, so the drawn icon position is still (0, 0), and the hit below shows that
    // pick measures from there.
    e.place    = {500, 500, 0}; // moved by the audio thread since the snapshot
    float best = largest_finite;
    EXPECT_EQ(e.pick({1, 0, 0}, best), &e);
}

TEST_F(EntityTest, SelectionOutlineIsACircleAroundTheIcon) {
    tarnwick_test::RecordingGraphics g;
    TestEntity                       e;
    e.place_at(10, 20);
    e.drawn_icon_position = {12, 22, 0}; // moved apart by the icon layout
    e.draw_selection(g, 4);
    ASSERT_EQ(g.calls.size(), 1u); // no style changes
    // The size is a diameter: the icon's 48 plus the margin of 4 on both sides gives 56.
    EXPECT_EQ(g.calls[0], "circle 12 22 56");
    view_zoom = 0.25f; // 48 units would be 12 px: 16 px = 64 units
    g.calls.clear();
    e.draw_selection(g, 0);
    EXPECT_EQ(g.calls[0], "circle 12 22 64");
}

TEST_F(EntityTest, RadiusParameter) {
    TestEntity     e;
    e.size           = 42.4f;
    TweakParameter p = e.radius_tweak_parameter();
    EXPECT_EQ(p.name, "RADIUS");
    EXPECT_EQ(p.kind, TweakParameter::NUMBER);
    EXPECT_EQ(p.min, 1.0f);
    EXPECT_EQ(p.max, std::numeric_limits<float>::infinity());
    // Only the shown text is rounded. The value keeps its fraction, as the step from 42.4 to 52.4
    // shows.
    EXPECT_EQ(p.shown_text(), "42");
    // The flag selects the coarse step of 10; without it a step is 1. The parameter writes
    // straight to the entity's size.
    p.step_by(1, true);
    EXPECT_FLOAT_EQ(e.size, 52.4f);
    e.size = 1.5f;
    // 1.5 - 1 would be 0.5, which is held at the minimum of 1.
    p.step_by(-1, false);
    EXPECT_FLOAT_EQ(e.size, 1.0f);
}
