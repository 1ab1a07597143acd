// The structural commands: GROUP and UNGROUP geometry and passengers (links
// across the room's wall cut), COPY's fresh ids and dropped passengers,
// DELETE_ALL recording nothing on an empty plane, and group / delete inside
// the room / undo / redo while an audio thread ticks the tree.
#include <atomic>
#include <thread>

#include "EditingFixture.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/Rooms.h"
#include "tarnwick/editor/StructuralEdits.h"
#include "tarnwick/editor/UndoRestore.h"
#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/TransporterAB.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;
using tarnwick_test::EditingFixture;

namespace {

class StructuralEditsTest : public EditingFixture {};

// Reads through the pointer without a check, so it may only be called on an entity whose
// position() is not null.
Vec3 pos(TarnwickEntity* e) { return *e->position(); }

} // namespace

// A lone listener is its own centre, so the room should land on (50, 70), or on the nearest grid
// point when snapping. The listener's place inside is its old position minus the room's, and
// UNGROUP adds the two together again. The test reads the listener through the same pointer l
// throughout, so both commands have to move the object between the scenes instead of rebuilding
// it.
TEST_F(StructuralEditsTest, GroupPlacesTheRoomAtTheCentreAndUngroupPutsThingsBack) {
    struct Case {
        bool  snap;
        Vec3  room;
        Vec3  inside;
    };
    // With a grid of 32, 50 snaps to 64 and 70 snaps to 64, which leaves 50 - 64 = -14 and 70 - 64
    // = 6 inside the room. Without snap the room sits exactly on the listener and the inside
    // position is zero.
    for (const Case c : {Case{true, {64, 64, 0}, {-14, 6, 0}}, Case{false, {50, 70, 0}, {0, 0, 0}}}) {
        // Each round needs an empty plane again, because the checks below expect exactly one
        // generator and look it up at index 0.
        restore();
        global_settings().snap = c.snap;
        global_settings().grid = 32.0f;
        auto* l                = add_listener(root_scene, {50, 70, 0});
        root_scene.prepare_caches();
        selection = {l};
        group_selection();
        ASSERT_EQ(root_scene.generators.size(), 1u);
        auto* room = dynamic_cast<TarnwickGeneratorRoom*>(root_scene.generators[0].get());
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(pos(room).x, c.room.x);
        EXPECT_EQ(pos(room).y, c.room.y);
        ASSERT_EQ(room->scene.listeners.size(), 1u);
        EXPECT_EQ(pos(l).x, c.inside.x);
        EXPECT_EQ(pos(l).y, c.inside.y);
        EXPECT_TRUE(root_scene.listeners.empty());
        EXPECT_EQ(current_entity, room);
        EXPECT_TRUE(selection.empty());
        EXPECT_EQ(osd_lines.back(), "GROUP 1 ENTITY");

        // GROUP should have left the room current already. It is set once more so that UNGROUP has
        // its target even when the EXPECT above failed, since an EXPECT does not stop the test.
        current_entity = room;
        ungroup_room();
        EXPECT_TRUE(root_scene.generators.empty());
        ASSERT_EQ(root_scene.listeners.size(), 1u);
        // -14 + 64 = 50 and 6 + 64 = 70 in the snapped round, so snapping the room must not shift
        // what it held.
        EXPECT_EQ(pos(l).x, 50.0f);
        EXPECT_EQ(pos(l).y, 70.0f);
        EXPECT_EQ(selection, std::vector<TarnwickEntity*>{l});
        EXPECT_EQ(current_entity, nullptr);
    }
}

// Three entities are selected but four are moved: the rider follows its carrier although it was
// never selected. The link between carrier and rider ends up wholly inside the room and survives.
// The circle called outside stays on the root plane while its passenger a goes in, so that one
// link crosses the wall and is cut.
TEST_F(StructuralEditsTest, GroupTakesPassengersAlongAndCutsLinksAcrossTheWall) {
    auto* a       = add_listener(root_scene, {0, 0, 0});
    auto* b       = add_listener(root_scene, {10, 0, 0});
    auto* carrier = add_circle(root_scene, {20, 0, 0});
    auto* rider   = add_oscillator(root_scene, {30, 0, 0});
    auto* outside = add_circle(root_scene, {200, 0, 0});
    root_scene.prepare_caches();
    ASSERT_TRUE(carrier->attach(rider, root_scene));
    ASSERT_TRUE(outside->attach(a, root_scene));
    selection = {a, b, carrier};
    group_selection();

    auto* room = dynamic_cast<TarnwickGeneratorRoom*>(current_entity);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->scene.listeners.size(), 2u);
    EXPECT_EQ(room->scene.transporters.size(), 1u);
    EXPECT_EQ(room->scene.generators.size(), 1u); // the rider came along
    EXPECT_TRUE(carrier->is_attached(rider));
    EXPECT_FALSE(outside->is_attached(a));
    // Kept in one variable so that begin() and end() below belong to the same container, whatever
    // console() returns.
    const auto console = log.console();
    // The count in the log includes the rider, hence 4 for a selection of 3.
    const std::string line = "GROUP 4 entities into " + room->label();
    EXPECT_TRUE(std::any_of(console.begin(), console.end(),
                            [&](const std::string& c) { return c.find(line) != std::string::npos; }));
    EXPECT_EQ(osd_lines.back(), "GROUP 4 ENTITIES");
    // The wall message has to come before the group label, so that the label stays the newest line
    // on the screen.
    EXPECT_EQ(osd_lines[osd_lines.size() - 2], "DETACHED 1 PASSENGER LINK AT THE ROOM WALL");
}

// With nothing inside there is nothing to put back, so the command only removes the room and
// leaves an empty selection.
TEST_F(StructuralEditsTest, UngroupOfAnEmptyRoomDeletesIt) {
    auto* room = add_room(root_scene, {5, 5, 0});
    root_scene.prepare_caches();
    current_entity = room;
    // The label is built before the command runs, because afterwards the room is gone from the
    // scene and its pointer must not be read any more.
    const std::string label = "UNGROUP " + entity_label(*room);
    ungroup_room();
    EXPECT_TRUE(root_scene.generators.empty());
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(osd_lines.back(), label);
}

// Two copies show the rule for passenger links. When carrier and passenger are both copied, as
// inside the room, the link is kept between the copies. When the carrier is copied alone, the copy
// carries nothing and the original keeps its rider.
TEST_F(StructuralEditsTest, CopyGivesConsecutiveFreshIdsAndDropsPassengers) {
    auto* room  = add_room(root_scene, {0, 0, 0});
    auto* inner = add_listener(room->scene, {1, 1, 0});
    auto* inner_circle = add_circle(room->scene, {2, 2, 0});
    ASSERT_TRUE(inner_circle->attach(inner, room->scene));
    auto* carrier = add_circle(root_scene, {50, 0, 0});
    auto* rider   = add_listener(root_scene, {60, 0, 0});
    ASSERT_TRUE(carrier->attach(rider, root_scene));
    root_scene.prepare_caches();
    // Set after the originals took their ids, so the copies are told apart by number: the room
    // copy gets 40, its two nested entities 41 and 42, and the counter stops at 43.
    next_entity_id = 40;

    current_entity = room;
    duplicate_current_entity();
    ASSERT_EQ(root_scene.generators.size(), 2u);
    auto* copy = dynamic_cast<TarnwickGeneratorRoom*>(root_scene.generators[1].get());
    ASSERT_NE(copy, nullptr);
    std::vector<TarnwickEntity*> nested;
    copy->collect_nested(nested);
    // The room's own id goes first and the nested ones follow in collection order, so the
    // comparison also fixes the order in which ids are handed out.
    std::vector<int> ids{copy->id};
    for (auto* e : nested) ids.push_back(e->id);
    EXPECT_EQ(ids, (std::vector<int>{40, 41, 42}));
    EXPECT_EQ(next_entity_id, 43);
    EXPECT_EQ(copy->scene.transporters[0]->passengers.size(), 1u); // links inside the copy stay
    EXPECT_EQ(current_entity, copy);
    // The copy is left grabbed with its undo step still pending; the step reaches the undo slot
    // only when it is committed.
    EXPECT_EQ(grabbed_entity, copy);
    EXPECT_EQ(pending_undo, pending_undo_always);
    EXPECT_EQ(pending_snapshot.label, "COPY " + entity_label(*room));

    // Ends the first copy by hand, both the pending step and the grab, so that the second copy
    // does not start in the middle of a held operation.
    commit_pending_undo();
    grabbed_entity = nullptr;
    current_entity = carrier;
    duplicate_current_entity();
    ASSERT_EQ(root_scene.transporters.size(), 2u);
    EXPECT_TRUE(root_scene.transporters[1]->passengers.empty());
    EXPECT_TRUE(carrier->is_attached(rider));
}

// The log line is written in both situations. Only the undo step and its on-screen label depend on
// whether the plane held anything.
TEST_F(StructuralEditsTest, DeleteAllRecordsAStepOnlyWhenThereWasSomething) {
    delete_all_entities();
    EXPECT_FALSE(undo_available);
    EXPECT_TRUE(osd_lines.empty());
    EXPECT_NE(log.console().back().find("deleted all entities of the current room"), std::string::npos);

    add_listener(root_scene, {0, 0, 0});
    root_scene.prepare_caches();
    delete_all_entities();
    EXPECT_TRUE(undo_available);
    EXPECT_EQ(osd_lines.back(), "DELETE ALL");
    EXPECT_TRUE(root_scene.listeners.empty());
}

// The loose listener is tried first: nothing carries it, so no step may be recorded. The rider
// then shows the same command cutting a real link and showing its label.
TEST_F(StructuralEditsTest, DetachOnlyLetsGoOfWhatIsCarried) {
    auto* carrier = add_circle(root_scene, {0, 0, 0});
    auto* rider   = add_listener(root_scene, {5, 0, 0});
    auto* loose   = add_listener(root_scene, {9, 0, 0});
    root_scene.prepare_caches();
    ASSERT_TRUE(carrier->attach(rider, root_scene));
    current_entity = loose;
    detach_current_entity();
    EXPECT_FALSE(undo_available);
    current_entity = rider;
    detach_current_entity();
    EXPECT_FALSE(carrier->is_attached(rider));
    EXPECT_EQ(osd_lines.back(), "DETACH " + entity_label(*rider));
}

// Group, delete inside the room, undo, redo while an audio thread ticks the
// tree under the scene lock: any pointer left into a freed scene shows under ASan.
TEST_F(StructuralEditsTest, EditsAndUndoWhileAudioTicks) {
    auto* circle = add_circle(root_scene, {0, 0, 0});
    auto* l      = add_listener(root_scene, {10, 0, 0});
    auto* osc    = add_oscillator(root_scene, {20, 0, 0});
    root_scene.prepare_caches();
    ASSERT_TRUE(circle->attach(osc, root_scene));

    std::atomic<bool> running{true};
    std::atomic<int>  ticks{0};
    std::thread       audio([&] {
        while (running.load()) {
            // One lock covers the whole batch of 64 ticks and the read of current_scene, so an
            // edit can only fall between batches.
            std::lock_guard<SceneLock> lock(scene_lock());
            float left = 0, right = 0, mono = 0;
            for (int i = 0; i < 64; ++i) root_scene.tick(playing, left, right, mono);
            // The value is thrown away. The read is there to dereference current_scene, so that a
            // stale pointer is touched here.
            if (current_scene != nullptr) (void)current_scene->generators.size();
            ticks.fetch_add(1);
        }
    });
    // Waits for two more batches because the first may have begun before the call. If 5 is seen,
    // the batch that makes it 6 could already be running, while the one that makes it 7 must have
    // started afterwards and so works on the edited tree.
    auto wait_ticks = [&] {
        const int seen = ticks.load();
        while (ticks.load() < seen + 2) std::this_thread::yield();
    };

    selection = {circle, l};
    group_selection();
    wait_ticks();
    auto* room = dynamic_cast<TarnwickGeneratorRoom*>(current_entity);
    ASSERT_NE(room, nullptr);
    {
        // Entering the room writes current_scene, which the audio thread reads under the scene
        // lock, so the change is made under the lock as well.
        MainThreadSceneLock lock;
        room_stack.push_back(room);
        current_scene  = &room->scene;
        current_entity = room->scene.transporters[0].get();
    }
    delete_current_entity(); // the circle with its passenger link
    wait_ticks();
    // The slot holds only the newest step, the delete. Three presses therefore give undo, redo,
    // undo, and the last message is an UNDO again.
    for (int press = 0; press < 3; ++press) {
        undo_command();
        wait_ticks();
    }
    running = false;
    audio.join();
    ASSERT_EQ(room_stack.size(), 1u);
    // The comparison goes through room_stack because the restores may have replaced the room that
    // the local pointer named.
    EXPECT_EQ(current_scene, &room_stack[0]->scene);
    EXPECT_EQ(osd_lines.back(), "UNDO DELETE TransporterCircle[001]");
}

// A handle is part of its transporter, so copying one copies the whole transporter. The same
// handle of the copy, here handle_b, then becomes the current and grabbed entity. The ids run from
// the transporter to handle_a to handle_b: 20, 21, 22.
TEST_F(StructuralEditsTest, CopyOfAHandleLeavesTheCopiedHandleUnderTheMouse) {
    auto  ab  = std::make_unique<TarnwickTransporterAB>(48000.0f, Vec3{0, 0, 0}, Vec3{100, 0, 0});
    // Taken before the move, which empties ab. The transporter itself stays where it is, so the
    // pointer remains good for as long as the scene owns it.
    auto* raw = ab.get();
    root_scene.transporters.push_back(std::move(ab));
    root_scene.prepare_caches();
    next_entity_id = 20;
    current_entity = &raw->handle_b;
    duplicate_current_entity();
    ASSERT_EQ(root_scene.transporters.size(), 2u);
    auto* copy = dynamic_cast<TarnwickTransporterAB*>(root_scene.transporters[1].get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(current_entity, &copy->handle_b);
    EXPECT_EQ(grabbed_entity, &copy->handle_b);
    EXPECT_EQ(copy->id, 20);
    EXPECT_EQ(copy->handle_a.id, 21);
    EXPECT_EQ(copy->handle_b.id, 22);
}

// Audition sends a one-shot transporter back to its start and holds a triggered generator. A
// looping transporter and a steady generator are left alone. None of the four calls may record an
// undo step.
TEST_F(StructuralEditsTest, AuditionOnlyForOneShotsAndTriggeredGenerators) {
    auto* looping = add_circle(root_scene, {0, 0, 0});
    auto* once    = add_circle(root_scene, {0, 0, 0});
    once->set_loop(false);
    once->phase = 0.5;
    auto* steady    = add_oscillator(root_scene, {0, 0, 0});
    auto* triggered = add_oscillator(root_scene, {0, 0, 0});
    triggered->set_playback(PLAYBACK_TRIGGERED, true);
    root_scene.prepare_caches();
    looping->phase = 0.5;

    current_entity = looping;
    audition_current_entity();
    EXPECT_EQ(looping->phase, 0.5);
    current_entity = once;
    audition_current_entity();
    EXPECT_EQ(once->phase, static_cast<double>(once->start));
    current_entity = steady;
    audition_current_entity();
    EXPECT_EQ(audition_generator, nullptr);
    current_entity = triggered;
    audition_current_entity();
    EXPECT_EQ(audition_generator, triggered);
    EXPECT_EQ(held_operation_label, "AUDITION");
    EXPECT_FALSE(undo_available);
}

// A project file keeps rooms max_loaded_room_depth levels deep: GROUP and
// CREATE ROOM refuse to nest deeper, so every room made can be saved and
// opened again.
TEST_F(StructuralEditsTest, RoomsNestNoDeeperThanAProjectFileKeeps) {
    // the rooms entered, `levels` deep, with a listener in the innermost one
    const auto nest = [](int levels) {
        restore();
        for (int i = 0; i < levels; ++i) {
            auto* room = add_room(*current_scene, {0, 0, 0});
            room_stack.push_back(room);
            current_scene = &room->scene;
        }
        auto* l = add_listener(*current_scene, {10, 10, 0});
        root_scene.prepare_caches();
        selection = {l};
        return l;
    };
    // Follows the first generator of each plane only. That is enough for the single chain built by
    // nest(), but it expects every first generator to be a room. An empty plane gives 0.
    const auto deepest = [](const TarnwickScene& top) {
        int                  levels = 0;
        const TarnwickScene* plane  = &top;
        while (!plane->generators.empty()) {
            plane = plane->generators[0]->nested_scene();
            ++levels;
        }
        return levels;
    };

    // One level short of the limit, so the room made by GROUP becomes the last one allowed. Saving
    // and loading it again must bring back the same depth.
    nest(max_loaded_room_depth - 1);
    group_selection();
    ASSERT_EQ(deepest(root_scene), max_loaded_room_depth) << "the last level a file keeps";
    velumo::JSONObject saved;
    root_scene.save(saved);
    TarnwickScene reopened;
    ASSERT_TRUE(reopened.load(saved, TarnwickLoadContext{}));
    EXPECT_EQ(deepest(reopened), max_loaded_room_depth);
    EXPECT_FALSE(log.contains("dropped"));

    auto* l = nest(max_loaded_room_depth);
    log.clear();
    group_selection();
    EXPECT_TRUE(current_scene->generators.empty());
    EXPECT_EQ(current_scene->listeners[0].get(), l);
    EXPECT_EQ(selection, std::vector<TarnwickEntity*>{l});
    EXPECT_FALSE(undo_available);
    ASSERT_FALSE(osd_lines.empty());
    // The 32 is written out here while the nesting uses max_loaded_room_depth, so a change of that
    // limit has to be followed in these expected texts.
    EXPECT_EQ(osd_lines.back(), "GROUP REFUSED ( ROOMS NEST AT MOST 32 LEVELS )");
    create_room();
    EXPECT_TRUE(current_scene->generators.empty());
    EXPECT_EQ(osd_lines.back(), "CREATE ROOM REFUSED ( ROOMS NEST AT MOST 32 LEVELS )");

    // grouping a room that holds rooms counts the levels it brings along
    nest(max_loaded_room_depth);
    // From the root plane the depth of the current scene alone would allow another room. The
    // selected room already starts a chain of 32 levels, though, and one more around it would make
    // 33.
    room_stack.clear();
    current_scene = &root_scene;
    selection     = {root_scene.generators[0].get()};
    group_selection();
    EXPECT_EQ(root_scene.generators.size(), 1u);
    EXPECT_EQ(deepest(root_scene), max_loaded_room_depth);
    EXPECT_EQ(osd_lines.back(), "GROUP REFUSED ( ROOMS NEST AT MOST 32 LEVELS )");
}
