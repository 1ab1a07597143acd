// The commands behind the keys, with a scene and no window: keys shared by
// several commands and their modifier rules, the undo forms of CTRL+z,
// Caps Lock, ESC while a name is edited, UP and DOWN in each mode, ALIGN, a chord
// pressed and released within one frame, and CTRL+q with unsaved edits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KeyCommandsFixture.h"
#include "tarnwick/app/InputHooks.h"
#include "tarnwick/editor/EntityCreation.h"
#include "tarnwick/editor/InfoFrame.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/support/WarningInSight.h"
#include "tarnwick/view/InfoOverlay.h"
#include "tarnwick/view/OnScreenDisplay.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/runtime/FrameworkEvent.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SubsystemHIDEvents.h"

using namespace tarnwick;
using tarnwick_test::KeyCommandsTest;
using tarnwick_test::typed;
using tarnwick_test::under_caps_lock;
using tarnwick_test::press;
using tarnwick_test::press_ctrl;
using tarnwick_test::keys;

// ---- commands -------------------------------------------------------------------------

TEST_F(KeyCommandsTest, SharedKeysFollowTheModifierRules) {
    press(' ', 44, key_modifier_shift);
    EXPECT_FALSE(playing);
    EXPECT_FALSE(keyboard_select);
    press(' ', 44);
    EXPECT_TRUE(keyboard_select);

    struct Case {
        KeyEventState event;
        bool          add, subtract;
    } cases[] = {{typed('r'), false, false}, {typed('R', 21, key_modifier_shift), true, false},
                 {typed(0x00ae, 21, key_modifier_alt), false, true}};
    cases[2].event.unshifted_key = 'r';
    for (const auto& c : cases) {
        rect_select_active = false;
        mouse_scene        = Vec3{7.0f, 9.0f, 0.0f};
        mouse_scene_snapped = Vec3{0.0f, 0.0f, 0.0f};
        key_pressed(c.event);
        EXPECT_TRUE(rect_select_active);
        EXPECT_EQ(rect_select_add, c.add);
        EXPECT_EQ(rect_select_subtract, c.subtract);
        EXPECT_EQ(rect_select_start.x, 7.0f) << "the rectangle starts at the raw point";
    }
}

TEST_F(KeyCommandsTest, UndoForms) {
    press_ctrl('z');
    EXPECT_EQ(osd_lines.back(), "NOTHING TO UNDO");
    press('g');
    press_ctrl('z');
    EXPECT_EQ(osd_lines.back(), "CANCEL CREATE GENERATOR");
    EXPECT_EQ(pending_create, nullptr);
    press('r');
    press_ctrl('z');
    EXPECT_EQ(osd_lines.back(), "CANCEL SELECT");
    EXPECT_FALSE(rect_select_active);

    keys("t1");
    const std::string label = undo_slot.label;
    press_ctrl('z');
    EXPECT_EQ(osd_lines.back(), "UNDO " + label);
    EXPECT_TRUE(undo_is_redo);
    EXPECT_TRUE(root_scene.transporters.empty());
    press_ctrl('z');
    EXPECT_EQ(osd_lines.back(), "REDO " + label);
    EXPECT_FALSE(undo_is_redo);
    EXPECT_EQ(root_scene.transporters.size(), 1u) << "back in the state after the creation";
}

// Caps Lock left on runs the commands of the letters as typed, while the
// text being edited still gets its capitals.
TEST_F(KeyCommandsTest, CapsLockRunsTheCommandsOfTheLettersAsTyped) {
    key_pressed(under_caps_lock('g'));
    key_pressed(under_caps_lock('1'));
    mouse_scene_snapped = Vec3{200.0f, 0.0f, 0.0f};
    key_pressed(under_caps_lock('g'));
    key_pressed(under_caps_lock('1'));
    ASSERT_EQ(root_scene.generators.size(), 2u) << "g 1 creates";
    EXPECT_FALSE(global_parameter_mode);

    current_entity = root_scene.generators[1].get();
    key_pressed(under_caps_lock('x'));
    ASSERT_EQ(root_scene.generators.size(), 1u) << "x deletes the one under the mouse, not all";
    ctrl_held = true;
    key_pressed(under_caps_lock('z'));
    ctrl_held = false;
    EXPECT_EQ(root_scene.generators.size(), 2u) << "CTRL+z brings it back";
    key_pressed(under_caps_lock('g', true));
    EXPECT_TRUE(global_parameter_mode) << "SHIFT+g";
    key_pressed(under_caps_lock('g', true));

    auto* room = new TarnwickGeneratorRoom(48000.0f);
    root_scene.generators.emplace_back(room);
    room->text = "drums";
    room->begin_edit(5);
    parameter_target = room;
    key_pressed(under_caps_lock('x'));
    key_pressed(under_caps_lock('x', true));
    EXPECT_EQ(room->text, "drumsXx") << "typed text keeps Caps Lock";
    EXPECT_EQ(root_scene.generators.size(), 3u);
}

TEST_F(KeyCommandsTest, EscapeWhileEditingARoomNameKeepsTheEditor) {
    auto* room = new TarnwickGeneratorRoom(48000.0f);
    root_scene.generators.emplace_back(room);
    room->text       = "drums";
    room->begin_edit(5);
    parameter_target = room;
    // every plain key goes to the text: x types, it deletes nothing
    press('x');
    EXPECT_EQ(room->text, "drumsx");
    EXPECT_EQ(root_scene.generators.size(), 1u);
    press(8, 42); // BACKSPACE
    press(27, 41);
    EXPECT_TRUE(logged("EDIT finished: 'drums'"));
    EXPECT_FALSE(room->editing);
    EXPECT_EQ(parameter_target, room);

    // ESC again: nothing is edited, so the editor closes and keyboard selection ends
    keyboard_select = true;
    selection.push_back(room);
    press(27, 41);
    EXPECT_EQ(parameter_target, nullptr);
    EXPECT_FALSE(keyboard_select);
    EXPECT_TRUE(selection.empty());
}

TEST_F(KeyCommandsTest, UpAndDownFollowTheMode) {
    create_listener(false);
    mouse_scene_snapped = Vec3{200.0f, 0.0f, 0.0f};
    create_listener(false);
    TarnwickEntity* first  = root_scene.listeners[0].get();
    TarnwickEntity* second = root_scene.listeners[1].get();
    press(' ', 44);
    ASSERT_TRUE(keyboard_select);
    EXPECT_EQ(current_entity, first);
    press(0, scancode_down);
    EXPECT_EQ(current_entity, second);
    press(0, scancode_up);
    EXPECT_EQ(current_entity, first);

    // with the editor open UP/DOWN choose parameters instead
    parameter_target = first;
    press(0, scancode_down);
    EXPECT_EQ(current_entity, first);
    EXPECT_EQ(parameter_index, 1);
}

TEST_F(KeyCommandsTest, AlignWaitsForTheAudioOnlyInTheRootScene) {
    audio_loop_state().align_requested = false;
    press('L');
    EXPECT_TRUE(audio_loop_state().align_requested);
    audio_loop_state().align_requested = false;

    auto* room = new TarnwickGeneratorRoom(48000.0f);
    root_scene.generators.emplace_back(room);
    current_entity = room;
    press('e');
    mouse_scene_snapped = Vec3{};
    create_circle_transporter();
    auto* circle  = dynamic_cast<TarnwickTransporterCircle*>(room->scene.transporters.back().get());
    circle->phase = 0.5;
    press('L');
    EXPECT_FALSE(audio_loop_state().align_requested);
    EXPECT_EQ(circle->phase, circle->start);
}

// SHIFT+SPACE pressed and released inside one frame: the four key events
// reach the key hook at the next frame, when SHIFT is up again, and the
// chord must still read as SHIFT+SPACE (PLAY), not SPACE (keyboard selection).
TEST_F(KeyCommandsTest, AChordPressedAndReleasedWithinOneFrameKeepsItsModifier) {
    struct Key {
        uint16_t type;
        uint32_t scancode, key_code;
        uint16_t modifiers;
    };
    const uint32_t scancode_left_shift = 225, scancode_space = 44, keycode_left_shift = 0x400000e1;
    velumo::set_key_pressed_callback(&tarnwick::keyPressed);
    velumo::set_key_released_callback(&tarnwick::keyReleased);
    std::unique_ptr<velumo::Subsystem> hid(velumo::create_subsystem_hid_events());
    for (const Key& k : {Key{velumo::EVENT_KEY_DOWN, scancode_left_shift, keycode_left_shift, 0x0001},
                         Key{velumo::EVENT_KEY_DOWN, scancode_space, ' ', 0x0001},
                         Key{velumo::EVENT_KEY_UP, scancode_space, ' ', 0x0001},
                         Key{velumo::EVENT_KEY_UP, scancode_left_shift, keycode_left_shift, 0x0000}}) {
        velumo::FrameworkEvent e;
        e.type          = k.type;
        e.key.scancode  = k.scancode;
        e.key.key_code  = k.key_code;
        e.key.modifiers = k.modifiers;
        hid->event_in_update_loop(e);
    }
    velumo::set_key_pressed_callback(nullptr);
    velumo::set_key_released_callback(nullptr);
    velumo::reset_input_state();
    EXPECT_FALSE(playing);
    EXPECT_FALSE(keyboard_select);
    EXPECT_TRUE(logged("PLAY off ( transporters hold )"));
}

// Edits after the last save show in the title and INFO, and CTRL+q then
// only warns; a second CTRL+q once the warning has been read (within a few
// seconds) quits, as does the first when nothing is unsaved.
TEST_F(KeyCommandsTest, QuitWithUnsavedEditsWantsASecondCtrlQ) {
    guard_quit_requests(); // CTRL+q asks the framework's door, guarded as the settings hook guards it
    velumo::running = true;
    press_ctrl('q');
    EXPECT_FALSE(velumo::running) << "nothing unsaved: quits at once";

    velumo::running = true;
    keys("g1");
    ASSERT_EQ(root_scene.generators.size(), 1u);
    EXPECT_TRUE(has_unsaved_changes());
    EXPECT_EQ(window_title_text(), "tarnwick - untitled *");
    std::vector<TarnwickEntity*> visible;
    update_frame_locked(HeldKeys{}, visible);
    EXPECT_TRUE(info_frame.unsaved);

    log.clear();
    press_ctrl('q');
    EXPECT_TRUE(velumo::running);
    // one line, which says how long "again" may wait
    const std::string warning = "UNSAVED CHANGES: CTRL+q OR THE CLOSE BUTTON AGAIN TO QUIT ( WITHIN 4 SECONDS )";
    EXPECT_EQ(log.console().size() + log.problems().size(), 1u);
    EXPECT_TRUE(logged(warning));
    EXPECT_EQ(leave_warning_text(), warning);
    tarnwick_test::warning_seen_for_a_reading(); // frames show it for a reading from now
    press_ctrl('q');
    EXPECT_FALSE(velumo::running) << "the second CTRL+q quits";

    // an undo is an edit too; a save clears the mark
    velumo::running = true;
    mark_project_saved();
    press_ctrl('z');
    EXPECT_TRUE(has_unsaved_changes());
    mark_project_saved();
    update_frame_locked(HeldKeys{}, visible);
    EXPECT_FALSE(info_frame.unsaved);
    EXPECT_EQ(window_title_text(), "tarnwick - untitled");
    velumo::running = false;
    velumo::set_quit_guard(nullptr);
}
