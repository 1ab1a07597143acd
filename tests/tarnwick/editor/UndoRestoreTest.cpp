// Undo and redo through whole-state snapshots: the one-slot cycle with one
// label, what a restore carries over from the running scene (transporter
// phase, MUTE, room views) and what it leaves alone (view, PLAY), room
// re-entry, the SOLO rule, ids never handed out twice and a failed restore
// that changes nothing. Plus the cancel order of the UNDO key.
#include <functional>

#include "EditingFixture.h"
#include "tarnwick/editor/CommandHandlers.h"
#include "tarnwick/editor/EntityDeletion.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/StructuralEdits.h"
#include "tarnwick/editor/UndoRestore.h"
#include "tarnwick/scene/EntityLabel.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;
using tarnwick_test::EditingFixture;

namespace {

class UndoRestoreTest : public EditingFixture {
protected:
    // Takes the snapshot before the edit runs, since that is the state an undo has to bring back,
    // and installs it under the label only afterwards. The caches are prepared in between because
    // the edit may have changed the tree.
    static void record(const std::string& label, const std::function<void()>& edit) {
        UndoSnapshot s = take_undo_snapshot();
        edit();
        root_scene.prepare_caches();
        set_undo_snapshot(std::move(s), label);
    }
    // Returns the ids in the order collect_entities() delivers them, so comparing two lists also
    // compares that order.
    static std::vector<int> ids_of(const TarnwickScene& scene) {
        std::vector<TarnwickEntity*> all;
        scene.collect_entities(all);
        std::vector<int> ids;
        for (auto* e : all) ids.push_back(e->id);
        return ids;
    }
    // The stack holds the path of rooms and current_scene the plane at its end. The two must
    // change together or they describe different places.
    static void enter(TarnwickGeneratorRoom* room) {
        room_stack.push_back(room);
        current_scene = &room->scene;
    }
};

} // namespace

TEST_F(UndoRestoreTest, NothingToUndoAtStart) {
    undo_command();
    ASSERT_FALSE(osd_lines.empty());
    EXPECT_EQ(osd_lines.back(), "NOTHING TO UNDO");
}

// There is one slot, and each press exchanges it with the running state: the first undoes, the
// second redoes, the third undoes again. The label never changes, only the word before it.
TEST_F(UndoRestoreTest, PressesAlternateUnderOneLabelAndKeepTheId) {
    int id = 0;
    record("CREATE Oscillator[001]", [&] { id = add_oscillator(root_scene, {10, 20, 0})->id; });
    const std::vector<std::string> expected_messages{"UNDO CREATE Oscillator[001]", "REDO CREATE Oscillator[001]",
                                                     "UNDO CREATE Oscillator[001]"};
    // The redo must bring the oscillator back under the id it had at first, not under a new one.
    const std::vector<std::vector<int>> expected_ids{{}, {id}, {}};
    for (size_t press = 0; press < 3; ++press) {
        undo_command();
        EXPECT_EQ(osd_lines.back(), expected_messages[press]) << "press " << press;
        EXPECT_EQ(ids_of(root_scene), expected_ids[press]) << "press " << press;
    }
}

// The view, the phase and PLAY all differ between the recorded moment and the undo, so each check
// can tell which side won. The deleted listener gives the undo something real to bring back.
TEST_F(UndoRestoreTest, RestoreCarriesTheLiveStateOver) {
    auto* circle = add_circle(root_scene, {0, 0, 0});
    auto* osc    = add_oscillator(root_scene, {5, 5, 0});
    auto* doomed = add_listener(root_scene, {50, 50, 0});
    root_scene.prepare_caches();
    view_pan  = {3, 4, 0};
    view_zoom = 2.0f;
    record("DELETE Listener[003]", [&] { delete_entity(root_scene.listeners, doomed); });

    // time passes and the user mutes, pans and stops after the step
    circle->phase     = 0.625;
    circle->travelled = 0.25;
    osc->mute         = true;
    view_pan          = {-7, 8, 0};
    view_zoom         = 0.5f;
    playing           = false;
    // The ids are copied out now because a restore builds new objects. From here on circle and osc
    // must not be read, and the entities are looked up in root_scene.
    const int circle_id = circle->id;
    const int osc_id    = osc->id;

    undo_command();
    ASSERT_EQ(root_scene.listeners.size(), 1u);
    ASSERT_EQ(root_scene.transporters.size(), 1u);
    auto* t = root_scene.transporters[0].get();
    EXPECT_EQ(t->id, circle_id);
    // 0.625 and 0.25 are exact in binary, so plain equality holds if the values are carried over
    // unchanged.
    EXPECT_EQ(t->phase, 0.625);
    EXPECT_EQ(t->travelled, 0.25);
    EXPECT_TRUE(t->jumped);
    auto* g = root_scene.generators[0].get();
    EXPECT_EQ(g->id, osc_id);
    EXPECT_TRUE(g->mute);
    EXPECT_EQ(view_pan.x, -7.0f);
    EXPECT_EQ(view_pan.y, 8.0f);
    EXPECT_EQ(view_zoom, 0.5f);
    EXPECT_FALSE(playing);
}

// The step is recorded inside the room, then the user walks back to the root. Both the undo and
// the redo must lead into the room again, which is recognised by its id because the object may be
// a new one.
TEST_F(UndoRestoreTest, UndoReentersTheRoomTheStepWasRecordedIn) {
    auto* room = add_room(root_scene, {100, 100, 0});
    root_scene.prepare_caches();
    const int room_id = room->id;
    enter(room);
    record("CREATE Listener[002]", [&] { add_listener(room->scene, {1, 1, 0}); });
    room_stack.clear();
    current_scene = &root_scene;

    for (const char* expected : {"UNDO CREATE Listener[002]", "REDO CREATE Listener[002]"}) {
        undo_command();
        EXPECT_EQ(osd_lines.back(), expected);
        ASSERT_EQ(room_stack.size(), 1u);
        EXPECT_EQ(room_stack[0]->id, room_id);
        EXPECT_EQ(current_scene, &room_stack[0]->scene);
    }
    EXPECT_EQ(current_scene->listeners.size(), 1u);
}

// Recorded and undone inside the same room, the path stays the same and SOLO stays on. Recorded at
// the root and undone from inside the room, the undo leads back to the root, and SOLO goes off
// because the path changed.
TEST_F(UndoRestoreTest, SoloStaysOnlyWhenTheRoomPathIsUnchanged) {
    struct Case {
        bool recorded_inside;
        bool solo_after;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        restore();
        auto* room = add_room(root_scene, {0, 0, 0});
        root_scene.prepare_caches();
        if (c.recorded_inside) enter(room);
        record("STEP", [&] { add_listener(*current_scene, {1, 1, 0}); });
        if (!c.recorded_inside) enter(room);
        solo = true;
        undo_command();
        EXPECT_EQ(solo, c.solo_after) << "recorded inside: " << c.recorded_inside;
    }
}

// The two listeners take 5 and 6 and vanish with the undo. If the counter went back with them, the
// next entity would get 5 again, an id that the redo state still uses. It has to go on with 7.
TEST_F(UndoRestoreTest, IdsAreNeverHandedOutTwice) {
    next_entity_id = 5;
    record("CREATE TWO", [&] {
        add_listener(root_scene, {0, 0, 0}); // 5
        add_listener(root_scene, {1, 0, 0}); // 6
    });
    undo_command();
    EXPECT_TRUE(root_scene.listeners.empty());
    // Constructing an entity is enough to draw an id; it needs no scene.
    TarnwickListener fresh;
    EXPECT_EQ(fresh.id, 7);
}

TEST_F(UndoRestoreTest, AFailedRestoreChangesNothing) {
    auto* kept = add_listener(root_scene, {0, 0, 0});
    root_scene.prepare_caches();
    UndoSnapshot broken = take_undo_snapshot();
    velumo::JSONArray generators;
    velumo::JSONObject bad;
    // No generator goes by this type name, so loading the snapshot fails on this entry.
    bad.setString("type", "no_such_generator");
    generators.append(bad);
    broken.state.setJSONArray("generators", generators);
    set_undo_snapshot(std::move(broken), "BROKEN");
    selection      = {kept};
    const int32_t counter = next_entity_id;

    undo_command();
    EXPECT_TRUE(log.contains("could not restore 'BROKEN'. nothing changes."));
    ASSERT_EQ(root_scene.listeners.size(), 1u);
    // Compares the pointer, not the content: an equal listener built anew would also count as a
    // change.
    EXPECT_EQ(root_scene.listeners[0].get(), kept);
    EXPECT_EQ(selection, std::vector<TarnwickEntity*>{kept});
    EXPECT_EQ(next_entity_id, counter);
    EXPECT_TRUE(undo_available);
    // A failed restore must not turn the slot into a redo. The last message is still the label
    // shown when the snapshot was installed, with no UNDO in front of it.
    EXPECT_FALSE(undo_is_redo);
    EXPECT_EQ(undo_slot.label, "BROKEN");
    EXPECT_EQ(osd_lines.back(), "BROKEN");
}

TEST_F(UndoRestoreTest, SelectionAndCurrentEntityComeBackById) {
    auto* a = add_listener(root_scene, {0, 0, 0});
    auto* b = add_listener(root_scene, {9, 0, 0});
    root_scene.prepare_caches();
    // Selected as b, a on purpose: the restore finds the entities by id while walking the scene,
    // so they come back as a, b.
    selection      = {b, a};
    current_entity = b;
    const int a_id = a->id, b_id = b->id;
    record("DELETE 2 ENTITIES", [&] {
        // The pointers are dropped before the listeners are destroyed, so that nothing refers to
        // freed entities.
        current_entity = nullptr;
        selection.clear();
        root_scene.listeners.clear();
    });
    undo_command();
    ASSERT_EQ(selection.size(), 2u);
    EXPECT_EQ(selection[0]->id, a_id); // collection order
    EXPECT_EQ(selection[1]->id, b_id);
    ASSERT_NE(current_entity, nullptr);
    EXPECT_EQ(current_entity->id, b_id);
}

TEST_F(UndoRestoreTest, UndoDuringAHeldOperationCancelsItAndLeavesTheSlot) {
    // An empty edit, there only to fill the slot, so the test can see that the cancel leaves it as
    // it was.
    record("STORED", [] {});
    auto* l = add_listener(root_scene, {0, 0, 0});
    root_scene.prepare_caches();
    // Opens the pending step before the move, so its snapshot still has the listener at x = 0. The
    // cancel goes back to that snapshot.
    begin_undo_step(pending_undo_always, "DRAG Listener[001]");
    l->set_position({300, 300, 0});
    undo_command();
    EXPECT_EQ(osd_lines.back(), "CANCEL DRAG Listener[001]");
    ASSERT_EQ(root_scene.listeners.size(), 1u);
    EXPECT_EQ(root_scene.listeners[0]->position()->x, 0.0f);
    EXPECT_EQ(pending_undo, pending_undo_none);
    EXPECT_EQ(undo_slot.label, "STORED");
    EXPECT_TRUE(undo_available);
    EXPECT_FALSE(undo_is_redo);
}

// ATTACH held, then CTRL+z and every key up before the next frame: the
// cancel takes the held operation with it, so the next frame finishes
// nothing on the entity the restore selected again.
TEST_F(UndoRestoreTest, CancellingAHeldAttachLeavesNothingForTheNextFrame) {
    // The held-operation state outlives a single test, so it is reset here and once more at the
    // end.
    reset_frame_update_state();
    add_circle(root_scene, {0, 0, 0});
    current_entity = add_oscillator(root_scene, {300, 300, 0});
    root_scene.prepare_caches();
    mouse_scene_snapped = {60, 0, 0}; // within reach of the circle
    HeldKeys attach;
    attach.key_down = attach.attach = true;
    std::vector<TarnwickEntity*> visible;
    run_held_operations(attach, visible);
    ASSERT_TRUE(attach_active);
    ASSERT_EQ(pending_undo, pending_undo_always);

    undo_command();
    EXPECT_EQ(osd_lines.back(), "CANCEL ATTACH " + entity_label(*root_scene.generators[0]));
    ASSERT_EQ(current_entity, root_scene.generators[0].get()); // selected again after the restore
    // A frame with every key up is what finishes a held operation. If ATTACH were still active, it
    // would now act on the oscillator that the restore made current.
    run_held_operations(HeldKeys{}, visible);
    EXPECT_TRUE(root_scene.transporters[0]->passengers.empty());
    EXPECT_EQ(root_scene.generators[0]->position()->x, 300.0f);
    for (const std::string& line : log.console()) EXPECT_EQ(line.find("operation finished"), std::string::npos) << line;
    EXPECT_FALSE(undo_available);
    reset_frame_update_state();
}

TEST_F(UndoRestoreTest, CtrlZReachesTheUndoThroughItsCommandSlot) {
    register_editing_commands();
    KeyEventState k;
    k.key           = 'z';
    k.unshifted_key = 'z';
    k.ctrl          = true;
    // Control is set both in the event and in the global flag, as it would be while the key is
    // held down, and the flag is cleared again before the last check.
    ctrl_held       = true;
    EXPECT_EQ(run_key_command(k, CommandMode{}), static_cast<int>(cmd::UNDO));
    ctrl_held = false;
    clear_command_handlers();
    EXPECT_EQ(osd_lines.back(), "NOTHING TO UNDO");
}
