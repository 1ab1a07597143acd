// The undo slot: recording, text edits recorded only when they changed
// something, the reset after a project change, and a new scene put in place
// while the audio thread ticks without leaving a pointer into the old one.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorReset.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/Stacks.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/support/TestGenerator.h"
#include "tarnwick/view/OnScreenDisplay.h"

using namespace tarnwick;

namespace {

// The undo slot and the editor state are globals, so every test starts and ends with a reset. That
// way a failed test cannot pass its leftovers on to the next one.
class UndoSlotTest : public ::testing::Test {
protected:
    velumo_test::LogCapture log; // keeps the console quiet
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    // reset_editor_state() does the main part; the fields below are set by hand so that a pending
    // snapshot, a text edit or a parameter target from an earlier test cannot play a role.
    static void restore() {
        reset_editor_state();
        pending_snapshot    = UndoSnapshot{};
        pending_is_creation = false;
        text_before_edit.clear();
        parameter_target      = nullptr;
        global_parameter_mode = false;
        value_entry.editing   = false;
    }
};

// The id_counter key serves as a marker: the tests look for it to see whether the state was moved
// into the slot or out of the pending snapshot.
UndoSnapshot snapshot_labelled(const std::string& label) {
    UndoSnapshot s;
    s.state.setInt("id_counter", 42);
    s.selection_ids     = {3, 4};
    s.current_entity_id = 3;
    s.label             = label;
    return s;
}

// Counts the notifications, so a test can tell that the box was informed even when no undo step
// came out of the edit.
class TextChangeCounter : public TarnwickCommentBox {
public:
    int  changes = 0;
    void text_changed() override { ++changes; }
};

} // namespace

// The redo flag and the tweak key are filled with old values first, to show that installing a
// snapshot clears both. The label passed in replaces the one the snapshot brought along.
TEST_F(UndoSlotTest, SetUndoSnapshotInstallsAndShows) {
    undo_is_redo   = true;
    last_tweak_key = "7:GAIN";
    set_undo_snapshot(snapshot_labelled("ignored"), "DELETE OSC[003]");
    EXPECT_TRUE(undo_available);
    EXPECT_FALSE(undo_is_redo);
    EXPECT_TRUE(last_tweak_key.empty());
    EXPECT_EQ(undo_slot.label, "DELETE OSC[003]");
    EXPECT_TRUE(undo_slot.state.hasKey("id_counter"));
    EXPECT_EQ(undo_slot.selection_ids, (std::vector<int>{3, 4}));
    EXPECT_EQ(undo_slot.current_entity_id, 3);
    ASSERT_EQ(osd_lines.size(), 1u);
    EXPECT_EQ(osd_lines.back(), "DELETE OSC[003]");
}

// Ending the edit does all of its tidying up although the text is the same: the pending step is
// dropped, the box leaves editing and is notified once, and the parameter target is cleared. Only
// the undo slot and the screen stay untouched.
TEST_F(UndoSlotTest, UnchangedTextEditRecordsNothing) {
    TextChangeCounter box;
    box.text         = "hello";
    box.editing      = true;
    parameter_target = &box;
    text_before_edit = "hello";
    pending_undo     = pending_undo_text_edit;
    pending_snapshot = snapshot_labelled("EDIT COMMENT");

    end_text_editing();
    EXPECT_FALSE(undo_available);
    EXPECT_TRUE(osd_lines.empty());
    EXPECT_EQ(pending_undo, pending_undo_none);
    EXPECT_FALSE(box.editing);
    EXPECT_EQ(box.changes, 1);
    EXPECT_EQ(parameter_target, nullptr);
}

TEST_F(UndoSlotTest, ChangedTextAndNewBoxesAreRecorded) {
    // A step is recorded when the text differs or when the box is new. The two rows with empty
    // texts differ only in the creation flag, so they show that the flag alone decides there.
    struct Case {
        const char* before;
        const char* after;
        bool        creation;
        bool        recorded;
    } cases[] = {
        {"hello", "hello!", false, true},
        {"", "", true, true},       // a new box with its text untouched
        {"", "", false, false},     // two empty texts are equal
        {"ab", "ba", false, true},  // same length, other bytes
    };
    for (const auto& c : cases) {
        restore();
        TextChangeCounter box;
        box.text            = c.after;
        box.editing         = true;
        parameter_target    = &box;
        text_before_edit    = c.before;
        pending_undo        = pending_undo_text_edit;
        pending_is_creation = c.creation;
        pending_snapshot    = snapshot_labelled("CREATE COMMENT[009]");
        end_text_editing();
        EXPECT_EQ(undo_available, c.recorded) << c.before << " -> " << c.after;
        EXPECT_EQ(osd_lines.size(), c.recorded ? 1u : 0u) << c.before << " -> " << c.after;
        if (c.recorded) {
            EXPECT_EQ(undo_slot.label, "CREATE COMMENT[009]");
            EXPECT_FALSE(pending_snapshot.state.hasKey("id_counter")); // moved out
        }
    }
}

// The second commit finds nothing pending and must do nothing, which is why there is still a
// single message at the end.
TEST_F(UndoSlotTest, UnconditionalStepIsRecordedWithoutAText) {
    pending_undo     = pending_undo_always;
    pending_snapshot = snapshot_labelled("STEP");
    commit_pending_undo();
    EXPECT_TRUE(undo_available);
    EXPECT_EQ(pending_undo, pending_undo_none);
    // nothing pending: nothing happens
    commit_pending_undo();
    EXPECT_EQ(osd_lines.size(), 1u);
}

TEST_F(UndoSlotTest, ResetLeavesNoStepAndNoMessages) {
    set_undo_snapshot(snapshot_labelled("A"), "A");
    // Set after the snapshot was installed, because installing clears the redo flag and the tweak
    // key. Set earlier, they would already be gone before the reset under test runs.
    undo_is_redo   = true;
    pending_undo   = pending_undo_always;
    last_tweak_key = "0:BPM";
    osd_message("B");
    reset_editor_state();
    EXPECT_FALSE(undo_available);
    EXPECT_FALSE(undo_is_redo);
    EXPECT_EQ(pending_undo, pending_undo_none);
    EXPECT_TRUE(last_tweak_key.empty());
    EXPECT_TRUE(osd_lines.empty());
    EXPECT_FALSE(undo_slot.state.hasKey("id_counter"));
    EXPECT_TRUE(undo_slot.selection_ids.empty());
    EXPECT_EQ(undo_slot.label, "");
}

// NEW, OPEN and UNDO swap a new tree in while the audio thread ticks with SOLO
// on inside a room: under ASan any pointer left into the destroyed tree
// (current_scene above all, which the audio thread reads) is a hard failure.
TEST_F(UndoSlotTest, ReplacingTheSceneWhileAudioTicksLeavesNoDanglingPointer) {
    audio_loop_state().root_scene = &root_scene;
    current_scene                 = &root_scene;
    solo                          = true;
    playing                       = true;

    std::atomic<bool> stop{false};
    std::atomic<int>  buffers{0};
    std::thread       audio([&] {
        std::vector<float> l(256), r(256);
        while (!stop.load()) {
            // Gets the mutex itself, so the locking happens inside the call and the main thread
            // can come in between.
            render_in_chunks(scene_mutex, l.data(), r.data(), 256, 48000, nullptr);
            buffers.fetch_add(1);
        }
    });

    // Many rounds, because the point where an exchange falls within the audio work differs each
    // time.
    for (int round = 0; round < 60; ++round) {
        TarnwickScene loaded;
        auto          room  = std::make_unique<TarnwickGeneratorRoom>(48000.0f);
        auto          inner = std::make_unique<tarnwick_test::TestGenerator>();
        inner->raw          = 0.5f;
        // The raw pointers are taken before the unique_ptrs are moved away. The objects stay at
        // their addresses, so the pointers are still good once the tree has become the root scene.
        TarnwickEntity* in  = inner.get();
        room->scene.generators.push_back(std::move(inner));
        TarnwickGeneratorRoom* entered = room.get();
        loaded.generators.push_back(std::move(room));
        replace_root_scene(loaded); // `loaded` now holds the previous tree
        {
            // the user enters the room and works inside it
            MainThreadSceneLock lock;
            current_scene = &entered->scene;
            room_stack    = {entered};
            selection     = {in};
            current_entity      = in;
            parameter_target    = entered;
            grabbed_entity      = in;
            audition_generator  = static_cast<TarnwickGenerator*>(in);
            value_entry_owner   = in;
            pending_create      = &create_variants[0];
            explode_list        = {in};
        }
        // Two more buffers, since the first may have been started before the room was entered.
        const int seen = buffers.load();
        while (buffers.load() < seen + 2) std::this_thread::yield(); // let it play inside the room

        {
            TarnwickScene fresh;
            // The exchange puts the old tree into fresh, whose destructor frees it at the closing
            // brace. All pointers into it therefore have to be cleared by the time this call
            // returns.
            replace_root_scene(fresh);
        } // the tree with the room is destroyed here, while audio runs on
        const int after = buffers.load();
        while (buffers.load() < after + 2) std::this_thread::yield(); // SOLO reads current_scene meanwhile
        // The root scene object keeps its address and only its content is exchanged, so this
        // comparison holds in every round.
        EXPECT_EQ(current_scene, &root_scene);
        EXPECT_TRUE(selection.empty());
        EXPECT_TRUE(room_stack.empty());
        EXPECT_EQ(current_entity, nullptr);
        EXPECT_EQ(parameter_target, nullptr);
        EXPECT_EQ(grabbed_entity, nullptr);
        EXPECT_EQ(audition_generator, nullptr);
        EXPECT_EQ(value_entry_owner, nullptr);
        EXPECT_EQ(pending_create, nullptr);
        EXPECT_TRUE(explode_list.empty());
    }
    stop.store(true);
    // The thread is joined before the last exchange and before the vectors and counters it uses go
    // away.
    audio.join();
    {
        TarnwickScene empty;
        replace_root_scene(empty);
    }
    solo = false;
}
