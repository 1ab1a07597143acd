// The scene's structural operations: ownership through clear and swap, the
// order of collecting, moving between planes, cache sizes and the rewinds
// through nested planes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/support/TestManipulator.h"
#include "tarnwick/support/TestRoom.h"

using namespace tarnwick;
using tarnwick_test::CountingGenerator;
using tarnwick_test::TestGenerator;
using tarnwick_test::TestManipulator;
using tarnwick_test::TestRoom;

namespace {

// Shared by the three classes below, so a test that uses it has to set it to 0 first.
int destroyed = 0;

// The scene deletes its entities through base pointers, so a count here also depends on the base
// destructors being virtual.
class DyingGenerator : public TestGenerator {
public:
    ~DyingGenerator() override { ++destroyed; }
};
class DyingListener : public TarnwickListener {
public:
    ~DyingListener() override { ++destroyed; }
};
class DyingManipulator : public TestManipulator {
public:
    ~DyingManipulator() override { ++destroyed; }
};

// Notes the argument and then passes it on to the real listener, so the caches are still sized as
// they would be without the spy.
class CacheSpyListener : public TarnwickListener {
public:
    // -1 means not called yet, which is distinct from the 0 passed for a plane without generators.
    int largest_seen = -1;
    void prepare_caches(int largest_generator_id) override {
        largest_seen = largest_generator_id;
        TarnwickListener::prepare_caches(largest_generator_id);
    }
};

// one entity in each list, in the order generator, listener, transporter, comment, manipulator
struct FilledScene {
    TarnwickScene scene;
    // These pointers do not own. They stay valid when the scene is swapped or an entity moves to
    // another scene, because the unique_ptr moves and the object stays in place; tests use them to
    // identify entities afterwards.
    TarnwickEntity* generator;
    TarnwickEntity* listener;
    TarnwickEntity* transporter;
    TarnwickEntity* comment;
    TarnwickEntity* manipulator;

    FilledScene() {
        generator   = scene.generators.emplace_back(std::make_unique<TestGenerator>()).get();
        listener    = scene.listeners.emplace_back(std::make_unique<TarnwickListener>()).get();
        transporter = scene.transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(48000.0f)).get();
        comment     = scene.comments.emplace_back(std::make_unique<TarnwickCommentBox>()).get();
        manipulator = scene.manipulators.emplace_back(std::make_unique<TestManipulator>()).get();
    }
};

} // namespace

TEST(Scene, NewSceneHasEmptyListsAndTheDefaultView) {
    TarnwickScene s;
    EXPECT_TRUE(s.generators.empty() && s.listeners.empty() && s.transporters.empty() && s.comments.empty() &&
                s.manipulators.empty());
    EXPECT_EQ(s.view.pan.x, 0.0f);
    EXPECT_EQ(s.view.scale, 1.0f);
    EXPECT_TRUE(s.view.play);
    EXPECT_EQ(s.last_left, 0.0f);
}

TEST(Scene, ClearDestroysEveryEntityOnceAndKeepsViewAndOutputs) {
    destroyed = 0;
    {
        TarnwickScene s;
        s.generators.push_back(std::make_unique<DyingGenerator>());
        // Lists may hold empty entries, and clear has to pass over them.
        s.generators.push_back(nullptr);
        s.generators.push_back(std::make_unique<DyingGenerator>());
        s.listeners.push_back(std::make_unique<DyingListener>());
        s.manipulators.push_back(std::make_unique<DyingManipulator>());
        s.view.scale = 3.0f;
        s.last_left  = 0.25f;
        s.last_right = -0.5f;
        s.clear();
        // Two generators, one listener and one manipulator; the empty entry adds nothing. More
        // than 4 would mean a double delete.
        EXPECT_EQ(destroyed, 4);
        EXPECT_TRUE(s.generators.empty() && s.listeners.empty() && s.manipulators.empty());
        EXPECT_EQ(s.view.scale, 3.0f);
        EXPECT_EQ(s.last_left, 0.25f);
        EXPECT_EQ(s.last_right, -0.5f);
        // A cleared scene can be filled again.
        s.generators.push_back(std::make_unique<DyingGenerator>());
    }
    EXPECT_EQ(destroyed, 5); // the destructor clears what came after
}

TEST(Scene, SwapExchangesListsAndViewsButNotOutputs) {
    FilledScene a;
    TarnwickScene b;
    b.listeners.push_back(std::make_unique<TarnwickListener>());
    TarnwickEntity* b_listener = b.listeners[0].get();
    a.scene.view.scale = 2.0f;
    b.view.pan          = {5.0f, 6.0f, 0.0f};
    a.scene.last_left   = 1.0f;
    b.last_left         = 2.0f;

    // Afterwards a.scene has the single listener and the pan of b, while b has the five entities
    // and the scale of a. last_left stays with its scene object.
    a.scene.swap(b);

    ASSERT_EQ(a.scene.listeners.size(), 1u);
    EXPECT_EQ(a.scene.listeners[0].get(), b_listener);
    EXPECT_TRUE(a.scene.generators.empty());
    EXPECT_EQ(b.generators[0].get(), a.generator);
    EXPECT_EQ(b.manipulators[0].get(), a.manipulator);
    EXPECT_EQ(a.scene.view.pan.x, 5.0f);
    EXPECT_EQ(b.view.scale, 2.0f);
    EXPECT_EQ(a.scene.last_left, 1.0f);
    EXPECT_EQ(b.last_left, 2.0f);
}

TEST(Scene, CollectEntitiesPutsManipulatorsBeforeComments) {
    FilledScene f;
    // An empty entry that must not turn up in the result. The one null expected below is the one
    // the vector held before the call.
    f.scene.listeners.push_back(nullptr);
    std::vector<TarnwickEntity*> out{nullptr}; // appended to, not replaced
    f.scene.collect_entities(out);
    EXPECT_EQ(out, (std::vector<TarnwickEntity*>{nullptr, f.generator, f.listener, f.transporter, f.manipulator,
                                                 f.comment}));
}

TEST(Scene, CollectAllEntitiesFollowsHandlesAndNestedPlanesDepthFirst) {
    TarnwickScene s;
    auto* room = static_cast<TestRoom*>(s.generators.emplace_back(std::make_unique<TestRoom>()).get());
    TarnwickEntity* inner_listener = room->inner.listeners.emplace_back(std::make_unique<TarnwickListener>()).get();
    auto  path = std::make_unique<TarnwickTransporterPath>(48000.0f);
    auto* h1   = path->insert_handle(0, {0.0f, 0.0f, 0.0f});
    auto* h2   = path->insert_handle(1, {10.0f, 0.0f, 0.0f});
    TarnwickEntity* p = s.transporters.emplace_back(std::move(path)).get();

    std::vector<TarnwickEntity*> out;
    s.collect_all_entities(out);
    // Each entity is followed at once by what it contains: the room by the listener of its plane,
    // the path by its handles in order. The inner listener therefore comes before the outer
    // transporter.
    EXPECT_EQ(out, (std::vector<TarnwickEntity*>{room, inner_listener, p, h1, h2}));
}

TEST(Scene, ListsAnswersForItsOwnEntriesOnly) {
    FilledScene f;
    // Of the same class as an entity the scene does hold, so lists() has to compare identity and
    // not type.
    TarnwickListener stranger;
    for (TarnwickEntity* e : {f.generator, f.listener, f.transporter, f.comment, f.manipulator}) {
        EXPECT_TRUE(f.scene.lists(*e));
    }
    EXPECT_FALSE(f.scene.lists(stranger));
}

TEST(Scene, MoveEntityRefusesNullSelfAndStrangers) {
    FilledScene f;
    TarnwickScene other;
    TarnwickListener stranger;
    EXPECT_FALSE(f.scene.move_entity(nullptr, other));
    // Source and target are the same scene: refused, and the count below shows the entity was
    // neither lost nor doubled.
    EXPECT_FALSE(f.scene.move_entity(f.listener, f.scene));
    EXPECT_FALSE(f.scene.move_entity(&stranger, other));
    std::vector<TarnwickEntity*> all;
    f.scene.collect_entities(all);
    EXPECT_EQ(all.size(), 5u);
    EXPECT_TRUE(other.listeners.empty());
}

TEST(Scene, MoveEntityAppendsToTheSameListAndKeepsTheOrderOfTheRest) {
    FilledScene f;
    f.scene.generators.push_back(std::make_unique<TestGenerator>());
    f.scene.generators.push_back(std::make_unique<TestGenerator>());
    // The middle one of three is moved, so both the entry before it and the one that closes the
    // gap can be checked.
    TarnwickEntity* second = f.scene.generators[1].get();
    TarnwickEntity* third  = f.scene.generators[2].get();
    TarnwickScene other;
    // A generator already in the target makes appending visible: the moved one must land at index
    // 1.
    other.generators.push_back(std::make_unique<TestGenerator>());

    ASSERT_TRUE(f.scene.move_entity(second, other));
    ASSERT_EQ(f.scene.generators.size(), 2u);
    EXPECT_EQ(f.scene.generators[0].get(), f.generator);
    EXPECT_EQ(f.scene.generators[1].get(), third);
    ASSERT_EQ(other.generators.size(), 2u);
    EXPECT_EQ(other.generators[1].get(), second);

    // The one entity of each remaining family has to leave its list and arrive in the list of the
    // same family.
    for (TarnwickEntity* e : {f.listener, f.transporter, f.comment, f.manipulator}) {
        ASSERT_TRUE(f.scene.move_entity(e, other));
        EXPECT_TRUE(other.lists(*e));
        EXPECT_FALSE(f.scene.lists(*e));
    }
    EXPECT_EQ(other.manipulators[0].get(), f.manipulator);
    EXPECT_EQ(other.comments[0].get(), f.comment);
}

TEST(Scene, PrepareCachesPassesTheLargestGeneratorIdAndTheListSize) {
    TarnwickScene s;
    auto* spy = static_cast<CacheSpyListener*>(s.listeners.emplace_back(std::make_unique<CacheSpyListener>()).get());
    auto* m   = static_cast<TestManipulator*>(s.manipulators.emplace_back(std::make_unique<TestManipulator>()).get());
    s.prepare_caches();
    EXPECT_EQ(spy->largest_seen, 0); // no generators
    EXPECT_EQ(m->cache_entries, 0u);

    auto a = std::make_unique<TestGenerator>();
    auto b = std::make_unique<TestGenerator>();
    // The largest id stands first, followed by 7 and 12, so taking the last generator's id instead
    // of the maximum would fail.
    a->id  = 40;
    b->id  = 7;
    s.generators.push_back(std::move(a));
    s.generators.push_back(nullptr);
    s.generators.push_back(std::move(b));
    auto* room = static_cast<TestRoom*>(s.generators.emplace_back(std::make_unique<TestRoom>()).get());
    room->id   = 12;
    auto* inner_spy =
        static_cast<CacheSpyListener*>(room->inner.listeners.emplace_back(std::make_unique<CacheSpyListener>()).get());
    s.prepare_caches();
    EXPECT_EQ(spy->largest_seen, 40);
    // Three generators and one empty entry: manipulator caches go by position in the list, while
    // listener caches go by id.
    EXPECT_EQ(m->cache_entries, 4u); // entries, empty ones included
    EXPECT_EQ(room->prepares, 1);
    // The inner plane has no generators of its own, so its listener is told 0; the outer plane's
    // 40 does not carry over into it.
    EXPECT_EQ(inner_spy->largest_seen, 0);
}

TEST(Scene, BeginBlockZeroesListenerPeaks) {
    TarnwickScene s;
    s.listeners.push_back(std::make_unique<TarnwickListener>());
    // The reset must step over an empty entry.
    s.listeners.push_back(nullptr);
    s.listeners[0]->peak = 0.7f;
    s.begin_block();
    EXPECT_EQ(s.listeners[0]->peak, 0.0f);
}

namespace {
// Puts phase, travelled and at_end on values other than those rewound() asks for, so a circle that
// was passed over is recognised.
TarnwickTransporterCircle* add_moved_circle(TarnwickScene& s) {
    auto* t  = static_cast<TarnwickTransporterCircle*>(
        s.transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(48000.0f)).get());
    t->start     = 0.25f;
    t->phase     = 0.8;
    t->travelled = 0.5;
    t->at_end    = true;
    return t;
}
// phase is a double and start a float, hence the cast. The exact comparison works because 0.25 has
// an exact binary form. jumped must be set as well.
bool rewound(const TarnwickTransporter& t) {
    return t.phase == static_cast<double>(t.start) && t.travelled == 0.0 && t.jumped && !t.at_end;
}
} // namespace

TEST(Scene, RestartTransportersReachesTwoLevelsDownAndRestartsNoGenerator) {
    TarnwickScene root;
    auto* top   = add_moved_circle(root);
    auto* room1 = static_cast<TestRoom*>(root.generators.emplace_back(std::make_unique<TestRoom>()).get());
    auto* plain = static_cast<CountingGenerator*>(root.generators.emplace_back(std::make_unique<CountingGenerator>()).get());
    auto* mid   = add_moved_circle(room1->inner);
    auto* room2 = static_cast<TestRoom*>(room1->inner.generators.emplace_back(std::make_unique<TestRoom>()).get());
    auto* deep  = add_moved_circle(room2->inner);
    // An empty entry in the transporter list must not stop the walk.
    root.transporters.push_back(nullptr);

    // Goes down through the rooms' planes by itself: root, room1's plane, room2's plane. No
    // generator's restart is called on the way, so all the counters stay at 0.
    root.restart_transporters();
    EXPECT_TRUE(rewound(*top));
    EXPECT_TRUE(rewound(*mid));
    EXPECT_TRUE(rewound(*deep));
    EXPECT_EQ(room1->restarts, 0);
    EXPECT_EQ(room2->restarts, 0);
    EXPECT_EQ(plain->restarts, 0);
}

TEST(Scene, RestartRewindsOwnTransportersAndRestartsGeneratorsThroughRooms) {
    TarnwickScene root;
    auto* top   = add_moved_circle(root);
    auto* room  = static_cast<TestRoom*>(root.generators.emplace_back(std::make_unique<TestRoom>()).get());
    auto* plain = static_cast<CountingGenerator*>(root.generators.emplace_back(std::make_unique<CountingGenerator>()).get());
    auto* inner_gen =
        static_cast<CountingGenerator*>(room->inner.generators.emplace_back(std::make_unique<CountingGenerator>()).get());
    auto* inner_t = add_moved_circle(room->inner);

    // Unlike restart_transporters, this asks each generator to restart, and a room answers by
    // restarting its own plane. The inner generator must be reached that way only; a count of 2
    // would mean the scene also went down by itself.
    root.restart();
    EXPECT_TRUE(rewound(*top));
    EXPECT_EQ(room->restarts, 1);
    EXPECT_EQ(plain->restarts, 1);
    EXPECT_EQ(inner_gen->restarts, 1); // the room restarted its plane
    EXPECT_TRUE(rewound(*inner_t));
}
