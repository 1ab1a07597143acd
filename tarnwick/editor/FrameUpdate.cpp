// The frame's locked work: see FrameUpdate.h.
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/scene/EntityLabel.h"

#include <algorithm>
#include <cfloat>

#include "tarnwick/editor/AttachTarget.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/EntityDeletion.h"
#include "tarnwick/editor/InfoFrame.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/Selection.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/OSCControl.h"
#include "tarnwick/project/ProjectName.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ProjectState.h"
#include "tarnwick/project/Recorder.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/Transporter.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/runtime/InputState.h"

namespace tarnwick {

// Does one frame's locked work on the scene. update_frame_locked refills the visible list, lets
// hover_pick choose current_entity, and then either runs the held operation or finishes it once no
// key is down. Everything after that (draw state, highlight, attach preview, info_frame) reads the
// result, so it has to follow the held step. The flags below carry over between frames: hover_pick
// and the release step both see the values left by the frame before. A held operation opens its
// undo step before it moves anything, and the step is committed on release.
bool                         drag_active   = false;
bool                         attach_active = false;
Vec3                         drag_last_position;
bool                         rect_select_add      = false;
bool                         rect_select_subtract = false;
std::vector<TarnwickEntity*> highlighted_entities;

FrameUpdateSeams frame_update_seams;

namespace {

bool in_list(const std::vector<TarnwickEntity*>& list, const TarnwickEntity* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

// Called on every frame of a held DRAG or ATTACH. A pending step of this kind means the operation
// already has its starting snapshot; opening another would replace it with a state from the middle
// of the drag.
void begin_held_undo_step(const std::string& label) {
    if (pending_undo == pending_undo_always) return;
    if (frame_update_seams.begin_undo_step) frame_update_seams.begin_undo_step(pending_undo_always, label);
}

void translate_entity(TarnwickEntity* e, const Vec3& delta) { shift_group_by(e, delta.x, delta.y, delta.z); }

Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The flags are tested one after another, so several operations may run in one frame and the last
// one to write held_operation_label decides the text. was_dragging is drag_active as the previous
// frame left it.
void run_held_step(const HeldKeys& keys, bool was_dragging) {
    if (keys.drag) {
        if (selection.empty()) {
            // An entity that rides a transporter is not moved here. drag_active stays false for it
            // and no undo step is opened; only the label tells the user why nothing happens.
            if (rides_transporter(current_entity)) {
                held_operation_label = "DRAG ( ATTACHED )";
            } else if (current_entity != nullptr) {
                // Must come before set_position, so that the snapshot still holds the old
                // position.
                begin_held_undo_step("DRAG " + entity_label(*current_entity));
                drag_active = true;
                current_entity->set_position(mouse_scene_snapped);
                held_operation_label = "DRAG";
            }
        } else {
            const size_t n = selection.size();
            begin_held_undo_step("DRAG " + std::to_string(n) + (n == 1 ? " ENTITY" : " ENTITIES"));
            // The first frame only sets the reference point, so the selection does not jump to the
            // mouse. With the mouse at x 10 the first delta is 0; at x 14 on the next frame it is
            // 4, and 14 becomes the new reference.
            if (!was_dragging) drag_last_position = mouse_scene_snapped;
            const Vec3 delta   = mouse_scene_snapped - drag_last_position;
            drag_last_position = mouse_scene_snapped;
            for (TarnwickEntity* e : selection) {
                // Null entries and entities riding a transporter stay where they are, while the
                // rest of the selection still moves.
                if (e != nullptr && !rides_transporter(e)) translate_entity(e, delta);
            }
            drag_active          = true;
            held_operation_label = "DRAG";
        }
    }
    // The shift is measured from the grabbed entity but applied to its owner when it has one, so
    // the whole group follows. With the grabbed entity at x 30 and the snapped mouse at x 50, the
    // owner is shifted by 20, not placed at 50. Because the distance is measured anew each frame,
    // drag_last_position is not needed.
    if (keys.copy && grabbed_entity != nullptr) {
        current_entity         = grabbed_entity;
        drag_active            = true;
        TarnwickEntity* mover  = grabbed_entity->owner() != nullptr ? grabbed_entity->owner() : grabbed_entity;
        translate_entity(mover, mouse_scene_snapped - *grabbed_entity->position());
        held_operation_label = "COPY";
    }
    if (keys.attach) {
        if (rides_transporter(current_entity)) {
            held_operation_label = "ATTACH ( ATTACHED )";
        } else if (current_entity != nullptr) {
            begin_held_undo_step("ATTACH " + entity_label(*current_entity));
            drag_active   = true;
            // Moves the entity as DRAG does, but this flag also turns on the preview and tells
            // finish_held_operations to look for a transporter on release.
            attach_active = true;
            current_entity->set_position(mouse_scene_snapped);
            held_operation_label = "ATTACH";
        }
    }
    if (keys.view) {
        view_held            = true;
        held_operation_label = "VIEW";
    }
    if (keys.create_path) held_operation_label = "CREATE PATH";
    if (rect_select_active) {
        held_operation_label = rect_select_subtract ? "SELECT ( SUBTRACT )"
                               : rect_select_add    ? "SELECT ( ADD )"
                                                    : "SELECT";
    }
}

// Runs on every frame without a key down, not just the first. Each block is therefore guarded by a
// flag or pointer that is cleared afterwards, so its effect and its log line come once per
// operation.
void finish_held_operations(std::vector<TarnwickEntity*>& visible) {
    if (attach_active) {
        velumo::console("ATTACH operation finished");
        // Without a target in reach the entity simply keeps the position it was dragged to.
        if (TarnwickTransporter* t = find_attach_target(current_entity)) {
            t->attach(current_entity, *current_scene);
            velumo::console("Added entity to transporter");
        }
    }
    if (creating_path != nullptr) {
        const size_t n = creating_path->handles.size();
        if (n > 1) {
            velumo::console("CREATE PATH finished with ", n, " points");
        } else {
            velumo::console("CREATE PATH aborted: a path needs at least 2 points");
            // The pointer is kept locally so that creating_path is already null when the path is
            // deleted. Dropping the pending step first also keeps the commit further down from
            // recording an undo step for a path that no longer exists.
            TarnwickEntity* path = creating_path;
            creating_path        = nullptr;
            pending_undo         = pending_undo_none;
            pending_snapshot     = UndoSnapshot{};
            if (delete_entity(current_scene->transporters, path)) {
                // The rest of the frame walks this list, so it must not go on holding the deleted
                // path.
                current_scene->prepare_caches();
                visible.clear();
                current_scene->collect_entities(visible);
            }
        }
        creating_path = nullptr;
    }
    if (grabbed_entity != nullptr) {
        velumo::console("COPY operation finished");
        grabbed_entity = nullptr;
    }
    if (drag_active) velumo::console("DRAG operation finished");
    if (view_held) velumo::console("VIEW operation finished");
    if (rect_select_active) {
        std::vector<TarnwickEntity*> inside;
        collect_in_rectangle(inside);
        // With A and B selected and a rectangle around B and C, subtracting leaves A, adding gives
        // A, B, C, and a plain rectangle gives B, C. The in_list test keeps an entity from being
        // selected twice.
        if (rect_select_subtract) {
            std::erase_if(selection, [&](TarnwickEntity* e) { return in_list(inside, e); });
        } else {
            if (!rect_select_add) selection.clear();
            for (TarnwickEntity* e : inside) {
                if (!in_list(selection, e)) selection.push_back(e);
            }
        }
        velumo::console("SELECT ", selection.size(), " entities");
        rect_select_active = false;
    }
    // Comes after the attach above, so that the attach falls inside the same undo step as the
    // move. Pending steps of another kind are left alone.
    if (pending_undo == pending_undo_always) commit_pending_undo();
    view_held     = false;
    drag_active   = false;
    attach_active = false;
}

// Goes one level deep: the visible entities and their direct children. The children vector is
// reused and must be cleared for each entity.
void take_frame_snapshot(const std::vector<TarnwickEntity*>& visible) {
    std::vector<TarnwickEntity*> children;
    for (TarnwickEntity* e : visible) {
        if (e == nullptr) continue;
        e->sync_draw_state();
        children.clear();
        e->append_children(children);
        for (TarnwickEntity* c : children) {
            if (c != nullptr) c->sync_draw_state();
        }
    }
}

void update_highlight() {
    // Starts from a fresh copy each frame, so an entity that leaves the rectangle loses its
    // highlight again. The selection itself changes only on release, in finish_held_operations.
    highlighted_entities = selection;
    if (!rect_select_active) return;
    std::vector<TarnwickEntity*> inside;
    collect_in_rectangle(inside);
    if (rect_select_subtract) {
        std::erase_if(highlighted_entities, [&](TarnwickEntity* e) { return in_list(inside, e); });
    } else {
        highlighted_entities.insert(highlighted_entities.end(), inside.begin(), inside.end());
    }
}

void update_attach_preview() {
    // Cleared first, so that each early way out leaves the preview off.
    attach_preview_active = false;
    if (!attach_active || current_entity == nullptr) return;
    if (TarnwickTransporter* t = find_attach_target(current_entity)) {
        attach_preview_active = true;
        attach_preview_from   = *current_entity->position();
        attach_preview_to     = t->nearest_anchor(attach_preview_from);
    }
}

// what the INFO overlay shows of the OSC receiver, the recorder and the project
void copy_status() {
    info_frame.osc_activity_until_ms = osc_flash_until;
    info_frame.osc_open              = osc_control.is_open();
    info_frame.osc_address           = osc_control.listening;
    info_frame.recording             = recorder.is_recording();
    info_frame.frames_recorded       = recorder.frames_written();
    info_frame.recording_rate        = recorder.sample_rate;
    info_frame.project_name          = project_path.empty() ? std::string() : project_name_from_path(project_path);
    info_frame.unsaved               = has_unsaved_changes();
    follow_unsaved_mark();
}

void copy_peak_history() {
    const AudioLoopState& audio = audio_loop_state();
    const size_t          n     = audio.output_peaks.size();
    info_frame.output_peaks.resize(n);
    // Unrolls the ring from its write index, which is the oldest slot. With n = 4 and the index at
    // 2, slots 2, 3, 0, 1 are copied in that order. When n is 0 the loop does not run, so there is
    // no modulo by zero.
    for (size_t i = 0; i < n; ++i) info_frame.output_peaks[i] = audio.output_peaks[(audio.peak_write_index + i) % n];
}

} // namespace

HeldKeys current_held_keys() {
    HeldKeys keys;
    keys.key_down = velumo::isKeyPressed;
    // With no key down all commands stay false, even if the last key event would still match one
    // of them.
    if (!keys.key_down) return keys;
    const KeyEventState event = current_key_event();
    keys.drag                 = command_key_matches(cmd::DRAG, event);
    keys.copy                 = command_key_matches(cmd::COPY, event);
    keys.attach               = command_key_matches(cmd::ATTACH, event);
    keys.view                 = command_key_matches(cmd::VIEW, event);
    keys.create_path          = command_key_matches(cmd::CREATE_PATH, event);
    return keys;
}

void open_undo_step(int kind, const std::string& label) {
    UndoSnapshot snapshot;
    TarnwickView view = root_scene.view;
    // view_pan and view_zoom belong to the scene being shown. Inside a room they are not the
    // root's, so the root's stored view is kept. Only the local copy is changed, not
    // root_scene.view.
    if (current_scene == &root_scene) {
        view.pan   = Vec3{view_pan.x, view_pan.y, view_pan.z};
        view.scale = view_zoom;
    }
    view.play = playing;
    save_state_json(snapshot.state, global_settings(), view, root_scene);
    for (const TarnwickGeneratorRoom* room : room_stack) snapshot.room_ids.push_back(room->id);
    for (const TarnwickEntity* e : selection) {
        if (e != nullptr) snapshot.selection_ids.push_back(e->id);
    }
    // An id of 0 stands for no current entity.
    snapshot.current_entity_id = current_entity != nullptr ? current_entity->id : 0;
    snapshot.label             = label;
    pending_snapshot           = std::move(snapshot);
    pending_undo               = kind;
    pending_is_creation        = false;
}

void hover_pick(const std::vector<TarnwickEntity*>& visible, const Vec3& point) {
    if (!selection.empty()) {
        current_entity = nullptr;
        return;
    }
    // drag_active is still last frame's value here, because the held step runs later. That keeps
    // the dragged entity current while the mouse passes over others.
    if (drag_active || keyboard_select || hover_suspended) return;
    current_entity = nullptr;
    float best     = FLT_MAX;
    for (TarnwickEntity* e : visible) {
        if (e == nullptr || !e->pickable) continue;
        // best is handed from one pick to the next, so each entity competes with the nearest hit
        // so far. The hit returned, not necessarily e itself, becomes current.
        if (TarnwickEntity* hit = e->pick(point, best)) current_entity = hit;
    }
}

void run_held_operations(const HeldKeys& keys, std::vector<TarnwickEntity*>& visible) {
    if (keys.key_down) {
        // Has to be read before the reset below, or each frame of a selection drag would look like
        // the first and the delta would stay 0.
        const bool was_dragging = drag_active;
        view_held               = false;
        drag_active             = false;
        attach_active           = false;
        // A key pressed while typing starts no operation. The flags are already cleared by then,
        // so one that was running stops as well.
        if (editing_text() != nullptr) return;
        run_held_step(keys, was_dragging);
    } else {
        finish_held_operations(visible);
    }
}

std::string selection_text() {
    if (!selection.empty()) {
        return std::to_string(selection.size()) + (selection.size() == 1 ? " ENTITY" : " ENTITIES");
    }
    if (current_entity != nullptr) {
        const Vec3 p = *current_entity->position();
        return entity_label(*current_entity) + " (" + velumo::nf(p.x, 0) + "," + velumo::nf(p.y, 0) + ")";
    }
    return "-";
}

void update_frame_locked(const HeldKeys& keys, std::vector<TarnwickEntity*>& visible) {
    // Comes before the list is collected, so that entities added or removed by a request are
    // already accounted for in this frame.
    if (frame_update_seams.apply_osc_requests) frame_update_seams.apply_osc_requests();

    visible.clear();
    current_scene->collect_entities(visible);
    mouse_scene_position();

    // Hovering resumes once the mouse leaves the window position stored at suspension. Changes in
    // the scene under a resting mouse do not end it.
    if (hover_suspended &&
        (velumo::mouseX != hover_suspend_position.x || velumo::mouseY != hover_suspend_position.y)) {
        hover_suspended = false;
    }
    if (frame_update_seams.update_stack_explosion) frame_update_seams.update_stack_explosion(visible);
    hover_pick(visible, Vec3{mouse_scene.x, mouse_scene.y, 0.0f});
    run_held_operations(keys, visible);

    // Counted after the held step, which may have collected the list again without an aborted
    // path.
    info_frame.entity_count = static_cast<int>(visible.size());
    take_frame_snapshot(visible);
    update_highlight();
    update_attach_preview();
    info_frame.selection_text = selection_text();
    if (frame_update_seams.refresh_parameter_editor) frame_update_seams.refresh_parameter_editor();
    if (frame_update_seams.update_stack_markers) frame_update_seams.update_stack_markers(visible);
    copy_peak_history();
    copy_status();
}

// Leaves frame_update_seams as they were filled.
void reset_frame_update_state() {
    drag_active          = false;
    attach_active        = false;
    drag_last_position   = Vec3{};
    rect_select_add      = false;
    rect_select_subtract = false;
    highlighted_entities.clear();
}

} // namespace tarnwick
