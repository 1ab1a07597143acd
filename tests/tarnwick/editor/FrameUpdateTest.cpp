// The frame's locked work with a scene and no window: the hover pick (nearest,
// ties to the earlier entity, held during a drag), DRAG of a selection by the
// snapped mouse delta with attached entities left to their transporter, the
// three rectangle selections, a one-point path aborted without an undo step,
// the frame's texts, and the held keys read from the framework's key state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/InfoFrame.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/TestEntity.h"
#include "tarnwick/support/TestGenerator.h"
#include "tarnwick/view/InfoOverlay.h"
#include "tarnwick/view/SceneDrawing.h"
#include "velumo/platform/KeyMap.h"
#include "velumo/platform/PlatformEvent.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/SketchGlobals.h"

using namespace tarnwick;
using tarnwick_test::TestEntity;
using tarnwick_test::TestGenerator;
using List = std::vector<TarnwickEntity*>;

namespace {

class FrameUpdateTest : public ::testing::Test {
protected:
    velumo_test::LogCapture log;

    void SetUp() override { restore(); }
    void TearDown() override {
        restore();
        root_scene.clear();
    }
    static void restore() {
        reset_frame_update_state();
        reset_view();
        reset_editor_state();
        global_settings() = TarnwickGlobalSettings();
        current_scene     = &root_scene;
        selection.clear();
        current_entity = nullptr;
        grabbed_entity = nullptr;
        creating_path  = nullptr;
        keyboard_select = hover_suspended = false;
        rect_select_active = false;
        view_held          = false;
        held_operation_label = "-";
        velumo::width = velumo::height = 0.0f; // the scene origin sits at window (0, 0)
        velumo::mouseX = velumo::mouseY = 0.0f;
        velumo::reset_input_state(); // no key held
    }

    TestGenerator* generator_at(float x, float y) {
        root_scene.generators.push_back(std::make_unique<TestGenerator>());
        root_scene.generators.back()->set_position({x, y, 0.0f});
        root_scene.generators.back()->sync_draw_state();
        return static_cast<TestGenerator*>(root_scene.generators.back().get());
    }
    static void mouse_at(float x, float y) {
        velumo::mouseX = x;
        velumo::mouseY = y;
    }
    // one frame's locked work with the keys
    static List frame(const HeldKeys& keys) {
        List visible;
        update_frame_locked(keys, visible);
        return visible;
    }
    // the framework's key state while the key of a small letter is held, as it
    // hands the key over with SHIFT and Caps Lock (the letter's case is SHIFT xor Caps Lock)
    static void hold_letter(char letter, bool shift, bool caps_lock) {
        using namespace velumo::platform;
        const auto mods      = static_cast<uint16_t>((shift ? KEYMOD_LSHIFT : 0) | (caps_lock ? KEYMOD_CAPS : 0));
        velumo::isKeyPressed = true;
        velumo::key          = apply_key_modifiers(static_cast<unsigned char>(letter), mods);
        velumo::keyCode      = static_cast<uint32_t>(4 + (letter - 'a'));
        velumo::keyModifiers = mods;
    }
    // the held commands the keys name, "" for none
    static std::string held_commands(const HeldKeys& keys) {
        std::string names;
        for (const auto& [held, name] : {std::pair{keys.drag, "DRAG"}, std::pair{keys.copy, "COPY"},
                                         std::pair{keys.attach, "ATTACH"}, std::pair{keys.view, "VIEW"},
                                         std::pair{keys.create_path, "CREATE_PATH"}}) {
            if (held) names += (names.empty() ? "" : " ") + std::string(name);
        }
        return names;
    }
    static HeldKeys held_drag() {
        HeldKeys k;
        k.key_down = k.drag = true;
        return k;
    }
    size_t console_lines_with(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : log.console()) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(FrameUpdateTest, PickTakesTheNearestAndTheEarlierOfEquallyNearOnes) {
    TestEntity a, b, c, far;
    a.place_at(10.0f, 0.0f);
    b.place_at(10.0f, 0.0f);
    c.place_at(-7.0f, 0.0f);
    far.place_at(500.0f, 0.0f);
    c.pickable = false;

    hover_pick({nullptr, &b, &a, &c, &far}, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(current_entity, &b);
    hover_pick({&a, &b, &far}, {9.0f, 0.0f, 0.0f});
    EXPECT_EQ(current_entity, &a);
    hover_pick({&a, &b, &far}, {300.0f, 0.0f, 0.0f});
    EXPECT_EQ(current_entity, nullptr);
    hover_pick({&a, &b, &far}, {480.0f, 0.0f, 0.0f});
    EXPECT_EQ(current_entity, &far);

    drag_active = true; // a drag keeps the entity it holds even when another is nearer
    hover_pick({&a, &b, &far}, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(current_entity, &far);
    drag_active = false;

    selection = {&a};
    hover_pick({&a, &b, &far}, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(current_entity, nullptr);
}

TEST_F(FrameUpdateTest, PickUsesTheUnsnappedMouseAndDragPlacesOnTheGrid) {
    global_settings().snap = true;
    global_settings().grid = 50.0f;
    TestGenerator* g       = generator_at(30.0f, 0.0f);
    mouse_at(20.0f, 4.0f); // snaps to (0, 0), 30 from the generator; raw it is 10 away
    frame(HeldKeys{});
    EXPECT_EQ(current_entity, g);
    EXPECT_EQ(info_frame.selection_text, entity_label(*g) + " (30,0)");

    mouse_at(26.0f, 4.0f); // snapped (50, 0)
    frame(held_drag());
    EXPECT_EQ(g->position()->x, 50.0f);
    EXPECT_EQ(held_operation_label, "DRAG");
    EXPECT_EQ(pending_undo, pending_undo_always);
    EXPECT_EQ(pending_snapshot.label, "DRAG " + entity_label(*g));

    frame(HeldKeys{});
    EXPECT_EQ(pending_undo, pending_undo_none);
    EXPECT_TRUE(undo_available);
    EXPECT_EQ(undo_slot.label, "DRAG " + entity_label(*g));
    EXPECT_EQ(console_lines_with("DRAG operation finished"), 1u);
}

TEST_F(FrameUpdateTest, SelectionDragMovesByTheSnappedDeltaAndLeavesRidersToTheirTransporter) {
    global_settings().snap = true;
    global_settings().grid = 10.0f;
    TestGenerator* a       = generator_at(100.0f, 100.0f);
    TestGenerator* b       = generator_at(-3.0f, 2.0f);
    TestGenerator* rider   = generator_at(200.0f, 0.0f);
    root_scene.transporters.push_back(std::make_unique<TarnwickTransporterCircle>(48000.0f, Vec3{200.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(root_scene.transporters.back()->attach(rider, root_scene));
    const Vec3 rider_before = *rider->position();
    selection = {a, b, rider};

    mouse_at(13.0f, 7.0f); // snapped (10, 10): the drag starts here, nothing moves
    frame(held_drag());
    EXPECT_EQ(a->position()->x, 100.0f);
    mouse_at(36.0f, 22.0f); // snapped (40, 20): delta (30, 10)
    frame(held_drag());
    mouse_at(38.0f, 24.0f); // same grid point: no further move
    frame(held_drag());
    EXPECT_EQ(a->position()->x, 130.0f);
    EXPECT_EQ(a->position()->y, 110.0f);
    EXPECT_EQ(b->position()->x, 27.0f); // by the delta, not onto the grid
    EXPECT_EQ(b->position()->y, 12.0f);
    EXPECT_EQ(rider->position()->x, rider_before.x);
    EXPECT_EQ(current_entity, nullptr);
    EXPECT_EQ(info_frame.selection_text, "3 ENTITIES");

    frame(HeldKeys{});
    EXPECT_EQ(undo_slot.label, "DRAG 3 ENTITIES");
    EXPECT_FALSE(drag_active);
}

TEST_F(FrameUpdateTest, TheThreeRectangles) {
    TestGenerator* in1 = generator_at(10.0f, 10.0f);
    TestGenerator* in2 = generator_at(20.0f, 30.0f);
    TestGenerator* out = generator_at(100.0f, 10.0f);
    struct Case {
        bool add, subtract;
        List before, after;
        const char* label;
    };
    const Case cases[] = {
        {false, false, {out}, {in1, in2}, "SELECT"},
        {true, false, {out, in2}, {out, in2, in1}, "SELECT ( ADD )"},
        {false, true, {out, in2}, {out}, "SELECT ( SUBTRACT )"},
    };
    for (const Case& c : cases) {
        selection            = c.before;
        rect_select_active   = true;
        rect_select_add      = c.add;
        rect_select_subtract = c.subtract;
        rect_select_start    = {0.0f, 0.0f, 0.0f};
        mouse_at(50.0f, 50.0f);
        HeldKeys key;
        key.key_down = true;
        frame(key);
        EXPECT_EQ(held_operation_label, c.label);
        EXPECT_EQ(selection, c.before) << c.label; // the rectangle applies on release
        if (c.subtract) {
            EXPECT_EQ(highlighted_entities, List({out})) << c.label;
        } else {
            List preview = c.before;
            preview.insert(preview.end(), {in1, in2});
            EXPECT_EQ(highlighted_entities, preview) << c.label;
        }
        frame(HeldKeys{});
        EXPECT_EQ(selection, c.after) << c.label;
        EXPECT_FALSE(rect_select_active);
    }
    EXPECT_EQ(console_lines_with("SELECT 2 entities"), 1u);
    EXPECT_EQ(console_lines_with("SELECT 3 entities"), 1u);
    EXPECT_EQ(console_lines_with("SELECT 1 entities"), 1u);
}

TEST_F(FrameUpdateTest, OnePointPathIsAbortedWithoutAnUndoStep) {
    auto* path = new TarnwickTransporterPath(48000.0f);
    path->insert_handle(0, {5.0f, 5.0f, 0.0f});
    root_scene.transporters.emplace_back(path);
    creating_path = path;
    open_undo_step(pending_undo_always, "CREATE PATH");

    HeldKeys key;
    key.key_down = key.create_path = true;
    frame(key);
    EXPECT_EQ(held_operation_label, "CREATE PATH");
    EXPECT_EQ(root_scene.transporters.size(), 1u);

    const List visible = frame(HeldKeys{});
    EXPECT_TRUE(root_scene.transporters.empty());
    EXPECT_EQ(creating_path, nullptr);
    EXPECT_TRUE(visible.empty());
    EXPECT_EQ(pending_undo, pending_undo_none);
    EXPECT_FALSE(undo_available);
    EXPECT_EQ(console_lines_with("CREATE PATH aborted: a path needs at least 2 points"), 1u);

    auto* kept = new TarnwickTransporterPath(48000.0f);
    kept->insert_handle(0, {5.0f, 5.0f, 0.0f});
    kept->insert_handle(1, {50.0f, 5.0f, 0.0f});
    root_scene.transporters.emplace_back(kept);
    creating_path = kept;
    open_undo_step(pending_undo_always, "CREATE PATH");
    frame(HeldKeys{});
    EXPECT_EQ(root_scene.transporters.size(), 1u);
    EXPECT_EQ(console_lines_with("CREATE PATH finished with 2 points"), 1u);
    EXPECT_EQ(undo_slot.label, "CREATE PATH");
}

TEST_F(FrameUpdateTest, AnotherKeyStopsTheOperationsEffect) {
    global_settings().snap = false;
    TestGenerator* g       = generator_at(0.0f, 0.0f);
    frame(HeldKeys{});
    ASSERT_EQ(current_entity, g);
    mouse_at(20.0f, 0.0f);
    frame(held_drag());
    EXPECT_EQ(g->position()->x, 20.0f);
    HeldKeys other;
    other.key_down = true; // a different key is the last one pressed
    mouse_at(40.0f, 0.0f);
    frame(other);
    EXPECT_EQ(g->position()->x, 20.0f);
    EXPECT_FALSE(drag_active);
    frame(HeldKeys{});
    EXPECT_EQ(console_lines_with("DRAG operation finished"), 0u); // its effect had already stopped
    EXPECT_EQ(undo_slot.label, "DRAG " + entity_label(*g));    // its step is still committed
}

TEST_F(FrameUpdateTest, PeakHistoryOldestFirst) {
    AudioLoopState& audio = audio_loop_state();
    for (int i = 0; i < output_peak_slots; ++i) audio.output_peaks[static_cast<size_t>(i)] = static_cast<float>(i);
    audio.peak_write_index = 5;
    frame(HeldKeys{});
    ASSERT_EQ(info_frame.output_peaks.size(), static_cast<size_t>(output_peak_slots));
    EXPECT_EQ(info_frame.output_peaks.front(), 5.0f);
    EXPECT_EQ(info_frame.output_peaks.back(), 4.0f);
    audio.output_peaks.fill(0.0f);
    audio.peak_write_index = 0;
}

// A frame's held keys are the commands of the key held down, whatever Caps
// Lock says: d held with Caps Lock on (handed over as 'D') still drags, and
// SHIFT+a held with it (handed over as 'a') is DETACH's key, which holds
// nothing, not ATTACH's.
TEST_F(FrameUpdateTest, HeldKeysAreTheCommandsOfTheKeyWhateverCapsLockSays) {
    build_command_table();
    struct Case {
        char        letter;
        bool        shift;
        const char* held;
    } cases[] = {
        {'d', false, "DRAG"}, {'c', false, "COPY"}, {'a', false, "ATTACH"}, {'v', false, "VIEW"},
        {'n', false, "CREATE_PATH"}, {'a', true, ""}, {'v', true, ""},
    };
    for (const bool caps_lock : {false, true}) {
        for (const Case& c : cases) {
            hold_letter(c.letter, c.shift, caps_lock);
            const HeldKeys keys = current_held_keys();
            EXPECT_TRUE(keys.key_down);
            EXPECT_EQ(held_commands(keys), c.held)
                << (c.shift ? "SHIFT+" : "") << c.letter << (caps_lock ? " under Caps Lock" : "");
        }
    }
    velumo::isKeyPressed = false; // released: the last key event holds nothing
    EXPECT_FALSE(current_held_keys().key_down);
    EXPECT_EQ(held_commands(current_held_keys()), "");
}
