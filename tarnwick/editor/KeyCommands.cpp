// The key-down and mouse-down hooks: see KeyCommands.h.
//
// The plain branch holds the scene lock from its first test to its last; the
// commands it calls take the same lock again, which nests (MainThreadSceneLock).
#include "tarnwick/editor/KeyCommands.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/EntityLabel.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "tarnwick/editor/EditInProgress.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/EntityCreation.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/editor/PendingCreate.h"
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/editor/Rooms.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/Selection.h"
#include "tarnwick/editor/StackExplosion.h"
#include "tarnwick/editor/Stacks.h"
#include "tarnwick/editor/StructuralEdits.h"
#include "tarnwick/editor/UndoRestore.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/Recorder.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/RunState.h"

namespace tarnwick {

namespace {

// Turns key and mouse presses into editor commands. key_pressed tracks Ctrl and sends the event to
// ctrl_branch or plain_branch; the plain branch offers it in turn to abort, text entry, a pending
// create and the create keys before the remaining commands see it. Creating takes two keys: the
// first sets pending_create, a later one picks the variant that create_pending_variant makes and
// records for undo. Rectangles and path extensions are only started here and are finished by the
// frame update on release. The command table must be built first, since key_pressed ignores events
// while it is empty.
bool parameter_editor_on() { return parameter_target != nullptr || global_parameter_mode; }

// Takes no scene lock for the branch as a whole, unlike plain_branch. Apart from the exclusive
// chain at the end, the tests are independent, so each matching command runs.
void ctrl_branch(const KeyEventState& e) {
    if (command_key_matches(cmd::OSD_INFO, e)) toggle_info();
    if (command_key_matches(cmd::OSD_OPS, e)) toggle_ops();
    if (command_key_matches(cmd::FULLSCREEN, e)) toggle_fullscreen();
    // The match is tested first, so may_leave_project is asked only for this command, and its
    // refusal leaves the project open.
    if (command_key_matches(cmd::NEW_PROJECT, e) && may_leave_project(LeaveCommand::new_project)) new_project();
    if (command_key_matches(cmd::SAVE_PROJECT, e)) rename_project();
    if (command_key_matches(cmd::SAVE_AS_NEW_PROJECT, e)) save_as_new_project();
    if (command_key_matches(cmd::OPEN_PROJECT, e)) open_project_command(); // asks the door at the dialog's answer
    if (command_key_matches(cmd::RELOAD_SAMPLES, e)) reload_samples();
    if (command_key_matches(cmd::RECORD, e)) {
        if (recorder.is_recording()) {
            stop_recording();
        } else {
            start_recording();
        }
    }
    if (command_key_matches(cmd::GROUP, e)) group_selection();
    if (command_key_matches(cmd::UNGROUP, e)) {
        // Held for this block only, so it is released before any other command runs.
        MainThreadSceneLock lock;
        ungroup_room();
    } else if (command_key_matches(cmd::UNDO, e)) {
        undo_command(); // takes the lock itself and lets go of it around a restore
    } else if (command_key_matches(cmd::QUIT, e)) {
        velumo::request_quit(); // the framework's door of every request to quit, guarded by LeaveProject.h
    }
}

// step 10 of the plain branch: every command that matches runs
void plain_commands(const KeyEventState& e) {
    if (command_key_matches(cmd::PARAM, e)) toggle_parameter_mode();
    if (command_key_matches(cmd::PARAM_GLOBAL, e)) toggle_global_parameter_mode();
    // The press makes the copy; while the key stays down, run_held_step moves grabbed_entity with
    // the mouse.
    if (command_key_matches(cmd::COPY, e)) duplicate_current_entity();
    if (command_key_matches(cmd::DETACH, e)) detach_current_entity();
    if (command_key_matches(cmd::MUTE, e)) toggle_mute();
    if (command_key_matches(cmd::AUDITION, e)) audition_current_entity();
    if (command_key_matches(cmd::ALIGN, e)) {
        // In a room the transporters are restarted right here, under the lock plain_branch holds.
        // For the root scene only a request is left behind.
        if (current_scene == &root_scene) {
            audio_loop_state().align_requested = true; // the audio thread restarts at its next sample
        } else {
            current_scene->restart_transporters();
        }
    }
    // If both commands match one event, PLAY wins and the keyboard selection is not toggled.
    if (command_key_matches(cmd::PLAY, e)) {
        toggle_play();
    } else if (command_key_matches(cmd::SELECT, e)) {
        toggle_keyboard_select();
    }
    if (command_key_matches(cmd::VIEW_RESET, e)) reset_view();
    if (command_key_matches(cmd::UNSTACK, e)) explode_suppressed = false; // the frame hook spreads the stack
    if (command_key_matches(cmd::ENTER_ROOM, e)) enter_room();
    if (command_key_matches(cmd::LEAVE_ROOM, e)) leave_room();
    if (command_key_matches(cmd::SOLO, e)) toggle_solo();
    // Both are read before the test, because either of them also starts a rectangle. Subtract
    // wins: if both match, rect_select_add is false, so the two modes are never set together.
    const bool subtract = command_key_matches(cmd::SELECT_RECT_SUBTRACT, e);
    const bool add      = command_key_matches(cmd::SELECT_RECT_ADD, e);
    if (subtract || add || command_key_matches(cmd::SELECT_RECT, e)) {
        rect_select_active   = true;
        rect_select_subtract = subtract;
        rect_select_add      = !subtract && add;
        rect_select_start    = mouse_scene; // unsnapped: a rectangle selects what the user sees
    }
    if (command_key_matches(cmd::DELETE, e)) delete_command(); // the selection, else the current entity
    if (command_key_matches(cmd::DELETE_ALL, e)) delete_all_entities();
}

void plain_branch(const KeyEventState& e) {
    MainThreadSceneLock lock;
    // Tested before text entry, so that the abort key also works while a text is being edited.
    if (command_key_matches(cmd::ABORT, e)) {
        abort_command();
        return;
    }
    // An edited text takes every other key, so typing a letter does not run the command bound to
    // it.
    if (editing_text() != nullptr) {
        handle_text_entry_key(e);
        return;
    }
    if (is_modifier_scancode(e.scancode)) return; // a lone modifier keeps a pending create
    const PendingCreateStep step = step_pending_create(e);
    switch (step.kind) {
    case PendingCreateStep::kept:
    // The key was used up by the pending create and must not run as a command too. After
    // not_pending or ended it goes on as an ordinary key.
    case PendingCreateStep::cancelled: return;
    case PendingCreateStep::create:
        create_pending_variant(static_cast<unsigned>(step.variants->command), step.variant);
        return;
    case PendingCreateStep::not_pending:
    case PendingCreateStep::ended: break;
    }
    // Only remembers which entry was asked for; nothing is created until a later key picks the
    // variant. The pointer refers into create_variants, so its entries must stay in place while a
    // create is pending.
    for (const CreateVariants& v : create_variants) {
        if (command_key_matches(static_cast<unsigned>(v.command), e)) {
            pending_create = &v;
            return;
        }
    }
    if (command_key_matches(cmd::CREATE_COMMENT, e)) {
        create_comment();
        return;
    }
    // The null test keeps a repeated key-down from starting over on a path already being extended.
    // There is no return, so the key still reaches the commands below.
    if (command_key_matches(cmd::CREATE_PATH, e) && creating_path == nullptr) start_path_extension();
    // The parameter editor has precedence: while it is on, these keys do not step through the
    // entities.
    if (keyboard_select && !parameter_editor_on()) {
        if (command_key_matches(cmd::SELECT_PREVIOUS, e)) cycle_current_entity(-1);
        if (command_key_matches(cmd::SELECT_NEXT, e)) cycle_current_entity(+1);
    }
    if (parameter_editor_on()) handle_parameter_keys(e);
    plain_commands(e);
}

bool modifier_down(const KeyEventState& e, uint16_t bits) { return (e.modifiers & bits) != 0; }

} // namespace

void install_key_commands() {
    // A second call keeps the table already built and just sets the hooks again.
    if (command_table.empty()) build_command_table();
    project_context.end_pending_operations = &end_pending_operations;
    project_context.edit_in_progress       = &edit_in_progress;
    // While this slot is empty, begin_held_undo_step opens nothing and held operations leave no
    // undo step.
    frame_update_seams.begin_undo_step     = &begin_undo_step;
}

void keyPressed() { key_pressed(current_key_event()); }

void key_pressed(KeyEventState event) {
    if (command_table.empty()) return;
    // The press of Ctrl itself already goes to the Ctrl branch. This function sets the flag but
    // does not clear it.
    if (is_ctrl_scancode(event.scancode)) ctrl_held = true;
    // The tracked state replaces whatever the event carried, so command matching and the choice of
    // branch agree.
    event.ctrl = ctrl_held;
    if (ctrl_held) {
        ctrl_branch(event);
    } else {
        plain_branch(event);
    }
}

void abort_command() {
    // While such a text is edited, the first abort ends the edit and leaves selection and modes
    // alone; the next one reaches the steps below.
    if (abort_text_edit()) return; // a text other than a comment box: only its edit ends
    cancel_pending_create();
    end_running_text_edit(); // a comment box: it ends like any other text
    leave_parameter_mode();
    // The call is a toggle, so without the test an abort would switch the mode on.
    if (keyboard_select) toggle_keyboard_select();
    selection.clear();
    explode_list.clear();
    // Stays set until the UNSTACK command clears it.
    explode_suppressed = true;
}

// Finds out what was created by comparing the scene's entities before and after. With A and B
// before and A, B, C after, C names the step: "CREATE " and its label.
bool create_pending_variant(unsigned command, int variant) {
    // An earlier pending step is closed first, so that the snapshot below belongs to this creation
    // alone.
    commit_pending_undo();
    UndoSnapshot                 before_state = take_undo_snapshot();
    std::vector<TarnwickEntity*> before;
    current_scene->collect_entities(before);
    const bool ran = create_variant(command, variant);
    // Cleared before the result is looked at, so a refused creation does not stay pending.
    pending_create = nullptr;
    if (!ran) return false;
    std::vector<TarnwickEntity*> after;
    current_scene->collect_entities(after);
    for (TarnwickEntity* e : after) {
        if (std::find(before.begin(), before.end(), e) == before.end()) {
            set_undo_snapshot(std::move(before_state), "CREATE " + entity_label(*e));
            return true;
        }
    }
    return false; // refused (no samples): no undo step
}

void start_path_extension() {
    if (current_entity == nullptr) return;
    auto* path = dynamic_cast<TarnwickTransporterPath*>(current_entity->owner());
    // Also covers an entity without an owner, since casting a null pointer gives null.
    if (path == nullptr) return;
    for (size_t i = 0; i < path->handles.size(); ++i) {
        if (path->handles[i].get() != current_entity) continue;
        creating_path              = path;
        creating_path_handle_index = static_cast<int>(i);
        // New points go in front only when the first point of an open path is current. With three
        // points, index 0 extends the front and index 2 does not. A single point is both first and
        // last and counts as the end.
        path_insert_front          = i == 0 && !path->closed && path->handles.size() > 1;
        velumo::console("extending path transporter at point ", i + 1);
        return;
    }
}

void mousePressed() { mouse_pressed(current_key_event(), velumo::isKeyPressed); }

void mouse_pressed(const KeyEventState& held_key, bool key_down) {
    // Adding a path point does not end the click; the tests below still run.
    if (key_down && editing_text() == nullptr) {
        MainThreadSceneLock lock;
        KeyEventState held = held_key;
        held.ctrl          = ctrl_held;
        if (command_key_matches(cmd::CREATE_PATH, held)) add_path_point();
    }
    if (editing_text() == nullptr) {
        MainThreadSceneLock lock;
        if (ctrl_held) {
            if (current_entity != nullptr || parameter_editor_on()) toggle_parameter_mode();
            return;
        }
        const bool shift = modifier_down(held_key, key_modifier_shift);
        const bool alt   = modifier_down(held_key, key_modifier_alt);
        if (shift || alt) {
            std::vector<TarnwickEntity*> entities;
            current_scene->collect_entities(entities);
            const Vec3      point{mouse_scene.x, mouse_scene.y, 0.0f}; // picking uses the unsnapped point
            float           best = FLT_MAX;
            // Picks for itself rather than using current_entity, which hover_pick holds at null as
            // soon as anything is selected.
            TarnwickEntity* hit  = nullptr;
            for (TarnwickEntity* e : entities) {
                if (e == nullptr || !e->pickable) continue;
                if (TarnwickEntity* h = e->pick(point, best)) hit = h;
            }
            if (hit == nullptr) return;
            // Clicking a part selects its owner, so the whole is selected rather than one handle.
            if (TarnwickEntity* o = hit->owner()) hit = o;
            // A path still being drawn cannot be added to the selection or taken out of it here.
            if (hit == creating_path) return;
            if (shift) {
                // Keeps the selection free of duplicates; removing an entity that is not selected
                // changes nothing.
                if (std::find(selection.begin(), selection.end(), hit) == selection.end()) selection.push_back(hit);
            } else {
                std::erase(selection, hit);
            }
            velumo::console("SELECT ", selection.size(), " entities");
            return;
        }
    }
    // Reached by a click without Ctrl, Shift or Alt, and by any click while a text is edited. A
    // circle that is current starts again at phase 0; for null or another type the cast gives null
    // and nothing happens.
    MainThreadSceneLock lock;
    if (auto* circle = dynamic_cast<TarnwickTransporterCircle*>(current_entity)) circle->phase = 0.0;
}

} // namespace tarnwick
