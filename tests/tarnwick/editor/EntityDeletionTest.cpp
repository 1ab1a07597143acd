// Entity deletion: the entity and all it owns go, and no editor pointer,
// selection entry, entered room or passenger list anywhere in the tree keeps
// pointing at them. Ticking after a delete runs under ASan in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "support/LogCapture.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/EntityDeletion.h"
#include "tarnwick/editor/Stacks.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/Listener.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"

using namespace tarnwick;

namespace {

constexpr float rate = 48000.0f;

// Moves the entity into the owning list and returns a borrowed pointer of its concrete type, so a
// test can reach members such as handle_a or scene. The pointer is read before the move empties
// the unique_ptr, and it dangles once the entity is deleted.
template <class T, class List>
T* add(List& list, std::unique_ptr<T> e) {
    T* raw = e.get();
    list.push_back(std::move(e));
    return raw;
}

class EntityDeletion : public ::testing::Test {
protected:
    // As a fixture member it outlives TearDown(), so entities destroyed by the final reset() still
    // log into it.
    velumo_test::LogCapture log; // handles log their destruction

    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Drops the raw pointers first and the owners last. current_scene in particular may point at a
    // scene stored inside a room, which dies with root_scene.clear().
    static void reset() {
        current_scene = &root_scene;
        room_stack.clear();
        selection.clear();
        explode_list.clear();
        current_entity = parameter_target = grabbed_entity = value_entry_owner = nullptr;
        creating_path      = nullptr;
        audition_generator = nullptr;
        root_scene.clear();
    }
    // Rebuilds the caches for the lists as they now stand, then runs n samples and throws the
    // output away. What counts is that the ticks walk the remaining entities and passengers, which
    // would touch a link left to a deleted one.
    static void tick(TarnwickScene& s, int n) {
        s.prepare_caches();
        for (int i = 0; i < n; ++i) {
            float l, r, m;
            s.tick(true, l, r, m);
        }
    }
};

} // namespace

// Deleting by a handle must remove the whole transporter that owns it. The links cover both forms:
// one transporter carries ab itself, another carries only its handle.
TEST_F(EntityDeletion, AHandleDeletesItsTransporterEverywhereItIsKnown) {
    auto* osc   = add(root_scene.generators, std::make_unique<TarnwickGeneratorOscillator>(rate));
    auto* ab    = add(root_scene.transporters, std::make_unique<TarnwickTransporterAB>(rate));
    auto* other = add(root_scene.transporters, std::make_unique<TarnwickTransporterCircle>(rate));
    auto* path  = add(root_scene.transporters, std::make_unique<TarnwickTransporterPath>(rate));
    path->insert_handle(0, {});
    ASSERT_TRUE(other->attach(ab, root_scene));
    ASSERT_TRUE(path->attach(&ab->handle_a, root_scene));
    ASSERT_TRUE(path->attach(osc, root_scene));
    // Mixes what must go (ab and its handle) with what must stay, so the checks below also prove
    // that the survivors keep their order: {osc, handle_b, ab, other} becomes {osc, other}.
    selection        = {osc, &ab->handle_b, ab, other};
    current_entity   = &ab->handle_a;
    parameter_target = ab;
    grabbed_entity   = &ab->handle_b;
    explode_list     = {osc, ab, other};

    // The handle belongs to a transporter, so a search of the generators finds no owner. The call
    // has to fail before it touches any reference, which the unchanged selection of 4 shows.
    EXPECT_FALSE(delete_entity(root_scene.generators, &ab->handle_a)); // not in that list
    EXPECT_EQ(selection.size(), 4u);
    EXPECT_TRUE(delete_entity(root_scene.transporters, &ab->handle_a));

    ASSERT_EQ(root_scene.transporters.size(), 2u);
    EXPECT_EQ(root_scene.transporters[0].get(), other);
    EXPECT_EQ(root_scene.transporters[1].get(), path);
    EXPECT_TRUE(other->passengers.empty());
    // path carried handle_a and osc. Only the handle's link is cut, so the count drops from 2 to 1
    // and osc rides on.
    ASSERT_EQ(path->passengers.size(), 1u);
    EXPECT_EQ(path->passengers[0], osc);
    EXPECT_EQ(selection, (std::vector<TarnwickEntity*>{osc, other}));
    EXPECT_EQ(explode_list, (std::vector<TarnwickEntity*>{osc, other}));
    EXPECT_EQ(current_entity, nullptr);
    EXPECT_EQ(parameter_target, nullptr);
    EXPECT_EQ(grabbed_entity, nullptr);
    tick(root_scene, 1000);
}

// Three ways to miss: an entity no list holds, a listed entity looked up in the wrong list, and
// null. In each case references and links must stay, since the entity they point at is still
// alive.
TEST_F(EntityDeletion, AnEntityTheListDoesNotHoldChangesNothing) {
    auto* osc = add(root_scene.generators, std::make_unique<TarnwickGeneratorOscillator>(rate));
    auto* t   = add(root_scene.transporters, std::make_unique<TarnwickTransporterCircle>(rate));
    ASSERT_TRUE(t->attach(osc, root_scene));
    selection      = {osc};
    current_entity = osc;
    TarnwickListener stray;
    EXPECT_FALSE(delete_entity(root_scene.generators, &stray));
    EXPECT_FALSE(delete_entity(root_scene.listeners, osc));
    EXPECT_FALSE(delete_entity(root_scene.generators, nullptr));
    EXPECT_EQ(current_entity, osc);
    EXPECT_EQ(selection.size(), 1u);
    EXPECT_EQ(t->passengers.size(), 1u);
    EXPECT_EQ(root_scene.generators.size(), 1u);
}

// The two deletions run in turn so that each shows what the other must leave alone: creating_path
// survives the oscillator's removal and is cleared only when the path itself goes.
TEST_F(EntityDeletion, EditorPointersToTheEntityAreCleared) {
    auto* osc  = add(root_scene.generators, std::make_unique<TarnwickGeneratorOscillator>(rate));
    auto* keep = add(root_scene.generators, std::make_unique<TarnwickGeneratorOscillator>(rate));
    auto* path = add(root_scene.transporters, std::make_unique<TarnwickTransporterPath>(rate));
    current_entity = parameter_target = grabbed_entity = value_entry_owner = osc;
    audition_generator = osc;
    creating_path      = path;
    ASSERT_TRUE(delete_entity(root_scene.generators, osc));
    EXPECT_EQ(current_entity, nullptr);
    EXPECT_EQ(parameter_target, nullptr);
    EXPECT_EQ(grabbed_entity, nullptr);
    EXPECT_EQ(value_entry_owner, nullptr);
    EXPECT_EQ(audition_generator, nullptr);
    EXPECT_EQ(creating_path, path); // another entity's reference stays
    ASSERT_TRUE(delete_entity(root_scene.transporters, path));
    EXPECT_EQ(creating_path, nullptr);
    EXPECT_EQ(root_scene.generators[0].get(), keep);
}

// A link that crosses a room's boundary (an outer transporter carrying an
// entity inside the room) must not outlive the entity, whether the entity or
// its room is deleted.
TEST_F(EntityDeletion, OuterTransporterForgetsAnEntityDeletedInsideARoom) {
    // The first pass deletes the inner oscillator and keeps the room, the second deletes the room
    // with the oscillator still in it.
    for (bool delete_the_room : {false, true}) {
        auto* room  = add(root_scene.generators, std::make_unique<TarnwickGeneratorRoom>(rate));
        auto* outer = add(root_scene.transporters, std::make_unique<TarnwickTransporterCircle>(rate));
        add(root_scene.listeners, std::make_unique<TarnwickListener>());
        auto* inner = add(room->scene.generators, std::make_unique<TarnwickGeneratorOscillator>(rate));
        add(room->scene.listeners, std::make_unique<TarnwickListener>());
        // as if it was grouped into the room while riding
        outer->passengers.push_back(inner);
        // outer now carries two passengers, inner and then room. Deleting the room must drop both,
        // while deleting inner must leave just the room.
        ASSERT_TRUE(outer->attach(room, root_scene));
        current_entity = inner;
        selection      = {inner};

        if (delete_the_room) {
            ASSERT_TRUE(delete_entity(root_scene.generators, room));
            EXPECT_TRUE(outer->passengers.empty());
        } else {
            // Mirrors an editor that has entered the room: the stack and current_scene have to
            // agree, and the deletion then works on the inner scene while the stale link sits in
            // the root scene.
            room_stack    = {room};
            current_scene = &room->scene;
            ASSERT_TRUE(delete_entity(current_scene->generators, inner));
            ASSERT_EQ(outer->passengers.size(), 1u);
            EXPECT_EQ(outer->passengers[0], room);
        }
        EXPECT_EQ(current_entity, nullptr);
        EXPECT_TRUE(selection.empty());
        tick(root_scene, 2000);
        // TearDown() runs only after the whole loop, so the second pass needs its own reset to
        // start from an empty root scene.
        reset();
    }
}

// The deleted room is not the innermost one entered. current_scene lies inside inner_room, which
// dies with outer_room, so the stack has to empty completely and the view return to the root.
TEST_F(EntityDeletion, DeletingAnEnteredRoomLeavesItsPlane) {
    auto* outer_room = add(root_scene.generators, std::make_unique<TarnwickGeneratorRoom>(rate));
    auto* inner_room = add(outer_room->scene.generators, std::make_unique<TarnwickGeneratorRoom>(rate));
    room_stack    = {outer_room, inner_room};
    current_scene = &inner_room->scene;
    ASSERT_TRUE(delete_entity(root_scene.generators, outer_room));
    EXPECT_TRUE(room_stack.empty());
    EXPECT_EQ(current_scene, &root_scene);
}

// Uses the plain TEST macro because the function works on its arguments alone: the entity, its
// handles and the pointer in question. Null never counts as deleted.
TEST(IsDeletedEntity, TheEntityAndItsHandlesOnly) {
    TarnwickTransporterAB        ab(rate);
    TarnwickTransporterCircle    other(rate);
    std::vector<TarnwickEntity*> handles{&ab.handle_a, &ab.handle_b};
    EXPECT_TRUE(is_deleted_entity(&ab, handles, &ab));
    EXPECT_TRUE(is_deleted_entity(&ab, handles, &ab.handle_b));
    EXPECT_FALSE(is_deleted_entity(&ab, handles, &other));
    EXPECT_FALSE(is_deleted_entity(&ab, handles, nullptr));
}

// The editor deletes under the scene lock while a simulated audio thread
// ticks the root scene chunk by chunk under the same lock.
TEST_F(EntityDeletion, DeletingWhileTheAudioThreadTicks) {
    std::vector<TarnwickGeneratorOscillator*> inner;
    auto* room  = add(root_scene.generators, std::make_unique<TarnwickGeneratorRoom>(rate));
    auto* outer = add(root_scene.transporters, std::make_unique<TarnwickTransporterCircle>(rate));
    add(root_scene.listeners, std::make_unique<TarnwickListener>());
    add(room->scene.listeners, std::make_unique<TarnwickListener>());
    for (int i = 0; i < 8; ++i) {
        inner.push_back(add(room->scene.generators, std::make_unique<TarnwickGeneratorOscillator>(rate)));
        outer->passengers.push_back(inner.back()); // links across the room's boundary
    }
    // Done before the thread starts, so no lock is needed yet and its first tick already finds the
    // caches prepared.
    root_scene.prepare_caches();

    std::atomic<bool> stop{false};
    std::thread       audio([&] {
        // The lock is taken anew for every 64 ticks. Letting go between chunks is what gives the
        // editor's thread a chance to delete.
        while (!stop.load()) {
            std::lock_guard<SceneMutex> lock(scene_mutex);
            for (int i = 0; i < 64; ++i) {
                float l, r, m;
                root_scene.tick(true, l, r, m);
            }
        }
    });
    for (auto* g : inner) {
        // Sleeps outside the lock, so the audio thread can run chunks between two deletions and
        // the two really interleave.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Held to the end of the loop body, which makes the deletion and the cache rebuild one
        // step for the audio thread. Releasing it in between would let a chunk tick with caches
        // prepared for the old lists.
        MainThreadSceneLock lock;
        current_entity = g;
        ASSERT_TRUE(delete_entity(room->scene.generators, g));
        root_scene.prepare_caches();
    }
    stop = true;
    // After the join nothing else touches the scene, so the checks below can read the lists
    // without the lock.
    audio.join();
    EXPECT_TRUE(outer->passengers.empty());
    EXPECT_TRUE(room->scene.generators.empty());
}
