// Taking and restoring undo steps: see UndoRestore.h.
#include "tarnwick/editor/UndoRestore.h"

#include <map>
#include <memory>
#include <optional>

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorReset.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/editor/PendingCreate.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/StructuralEdits.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectState.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/Transporter.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

namespace {

// While a plane is shown, its pan and zoom live in `view_pan` and `view_zoom`. They must be copied
// back here before the scene's view is saved or carried over. The other fields of `scene.view`
// stay as they are.
void store_live_view(TarnwickScene& scene) {
    scene.view.pan   = Vec3{view_pan.x, view_pan.y, view_pan.z};
    scene.view.scale = view_zoom;
}

std::vector<int> room_path_ids() {
    // A null room still takes a place, as 0, so the ids keep their depth in the path.
    std::vector<int> ids;
    for (const TarnwickGeneratorRoom* room : room_stack) ids.push_back(room != nullptr ? room->id : 0);
    return ids;
}

// The live part of the old scene goes onto the new entities of the same id.
void carry_over(const TarnwickScene& old_scene, const TarnwickScene& new_scene) {
    std::vector<TarnwickEntity*> old_entities;
    old_scene.collect_all_entities(old_entities);
    std::map<unsigned, TarnwickEntity*> by_id; // the later of two equal ids wins
    for (TarnwickEntity* e : old_entities) {
        if (e != nullptr) by_id[static_cast<unsigned>(e->id)] = e;
    }
    std::vector<TarnwickEntity*> new_entities;
    new_scene.collect_all_entities(new_entities);
    for (TarnwickEntity* e : new_entities) {
        if (e == nullptr) continue;
        // An entity without a twin, such as one the undo brings back after a deletion, keeps the
        // values it was loaded with.
        auto twin = by_id.find(static_cast<unsigned>(e->id));
        if (twin == by_id.end()) continue;
        TarnwickEntity* old = twin->second;
        auto*           t_new = dynamic_cast<TarnwickTransporter*>(e);
        auto*           t_old = dynamic_cast<TarnwickTransporter*>(old);
        if (t_new != nullptr && t_old != nullptr) {
            t_new->phase                = t_old->phase;
            t_new->travelled            = t_old->travelled;
            t_new->scheduled_start_beat = t_old->scheduled_start_beat;
            t_new->last_cycle           = t_old->last_cycle;
            t_new->jumped               = true; // passengers follow to the carried-over place
        }
        auto* r_new = dynamic_cast<TarnwickGeneratorRoom*>(e);
        auto* r_old = dynamic_cast<TarnwickGeneratorRoom*>(old);
        // Covers the views of rooms only. The root plane belongs to no entity, so
        // `restore_undo_snapshot` copies its view itself.
        if (r_new != nullptr && r_old != nullptr) r_new->scene.view = r_old->scene.view;
        bool muted = false;
        if (entity_mute(old, muted)) entity_set_mute(e, muted);
    }
}

// Walks down from `current_scene` and appends to `room_stack`, so the editor must stand on the
// root plane with an empty stack. The walk ends at the first id that is not a room there: with {4,
// 9, 12} and no 9 inside room 4, the editor stays in room 4.
void enter_room_path(const std::vector<int>& ids) {
    for (int id : ids) {
        TarnwickGeneratorRoom* found = nullptr;
        for (const auto& g : current_scene->generators) {
            if (g != nullptr && g->id == id) {
                found = dynamic_cast<TarnwickGeneratorRoom*>(g.get());
                break;
            }
        }
        if (found == nullptr) return;
        room_stack.push_back(found);
        current_scene = &found->scene;
    }
}

// Needs the room path entered already, because it searches only the plane shown. The selection
// comes out in the order of the scene, not that of the snapshot.
void reselect(const UndoSnapshot& snapshot) {
    std::vector<TarnwickEntity*> entities;
    current_scene->collect_entities(entities);
    for (TarnwickEntity* e : entities) {
        if (e == nullptr) continue;
        for (int id : snapshot.selection_ids) {
            if (e->id == id) {
                selection.push_back(e);
                break;
            }
        }
    }
    if (snapshot.current_entity_id == 0) return;
    // The count is fixed before children are appended to the same vector, so children are not
    // asked for their own. With 3 entities and 2 children the loop runs 3 times, and the search
    // below covers 5. Indexing stays valid when the vector reallocates.
    const size_t own = entities.size();
    for (size_t i = 0; i < own; ++i) {
        if (entities[i] != nullptr) entities[i]->append_children(entities);
    }
    for (TarnwickEntity* e : entities) {
        if (e != nullptr && e->id == snapshot.current_entity_id) current_entity = e;
    }
}

} // namespace

TarnwickLoadContext editor_load_context() {
    TarnwickLoadContext context;
    const float rate = project_context.device_sample_rate ? project_context.device_sample_rate() : 0.0f;
    if (rate > 0.0f) context.sample_rate = rate;
    context.find_sample = [](const std::string& name) { return find_sample(name); };
    return context;
}

UndoSnapshot take_undo_snapshot() {
    UndoSnapshot snapshot;
    store_live_view(*current_scene);
    // A copy, so that the play state goes into the saved data without changing the scene's own
    // view. It is taken after the live view is stored, which matters when the root plane is the
    // one shown.
    TarnwickView view = root_scene.view;
    view.play         = playing;
    save_state_json(snapshot.state, global_settings(), view, root_scene);
    snapshot.room_ids = room_path_ids();
    // Ids rather than pointers, because a restore replaces every entity.
    for (const TarnwickEntity* e : selection) {
        if (e != nullptr) snapshot.selection_ids.push_back(e->id);
    }
    snapshot.current_entity_id = current_entity != nullptr ? current_entity->id : 0;
    return snapshot;
}

void begin_undo_step(int kind, const std::string& label) {
    // Comes first because the next line overwrites `pending_snapshot`, and a step still waiting
    // there would be lost.
    commit_pending_undo();
    pending_snapshot       = take_undo_snapshot();
    pending_snapshot.label = label;
    pending_undo           = kind;
    // Cleared for each new step, so code that opens a step for a creation has to set the flag
    // after this call.
    pending_is_creation    = false;
}

bool restore_undo_snapshot(const UndoSnapshot& snapshot) {
    const TarnwickLoadContext context     = editor_load_context();
    const int32_t             old_counter = next_entity_id;
    auto                      state       = std::make_unique<ProjectState>();
    // built while the audio thread keeps playing the present scene
    if (!load_state_json(snapshot.state, context, *state)) {
        next_entity_id = old_counter;
        velumo::warning("could not restore '", snapshot.label, "'. nothing changes.");
        return false;
    }
    {
        MainThreadSceneLock lock;
        if (project_context.end_pending_operations) project_context.end_pending_operations();
        store_live_view(*current_scene);
        // Read before the editor's references are cleared, and compared further down with the path
        // really entered.
        const std::vector<int> old_path = room_path_ids();
        clear_editor_references(); // nothing may point into the scene about to go
        carry_over(root_scene, state->scene);
        state->scene.view = root_scene.view;
        global_settings() = state->settings;
        // The swap leaves `root_scene` at its address, so pointers to the root plane stay valid.
        // The old entities end up in `state->scene` and are cleared while the lock is still held.
        root_scene.swap(state->scene);
        state->scene.clear();

        enter_room_path(snapshot.room_ids);
        // Solo survives only when the same rooms are entered again: going from {4, 9} to {4} ends
        // it.
        if (solo && room_path_ids() != old_path) solo = false;
        view_pan  = ViewPan{current_scene->view.pan.x, current_scene->view.pan.y, current_scene->view.pan.z};
        view_zoom = current_scene->view.scale;
        reselect(snapshot);
        // The counter never moves back. With 120 now and 100 in the snapshot it stays 120, so new
        // entities cannot take ids that the redo state still uses. The unsigned comparison keeps
        // the order right past the largest positive int.
        if (static_cast<uint32_t>(state->id_counter) > static_cast<uint32_t>(old_counter)) {
            next_entity_id = state->id_counter;
        } else {
            next_entity_id = old_counter;
        }
        root_scene.prepare_caches();
        last_tweak_key.clear();
    }
    note_project_change();
    return true;
}

void undo_command() {
    // Optional, so that the lock can be released before a restore and the rebuild runs without it.
    std::optional<MainThreadSceneLock> lock(std::in_place);

    if (TarnwickTextEditable* t = editing_text(); t != nullptr && t == &value_entry) {
        value_entry.editing = false;
        osd_message("CANCEL TWEAK " + value_entry_parameter);
        return;
    }
    if (pending_undo == pending_undo_text_edit) {
        TarnwickTextEditable* t     = editing_text();
        const std::string     label = pending_snapshot.label;
        pending_undo                = pending_undo_none;
        if (t != nullptr) {
            if (!pending_is_creation) {
                // The old text is put back in place, so the scene need not be rebuilt from the
                // snapshot.
                t->text   = text_before_edit;
                t->cursor = t->text.size();
                t->end_edit();
                if (dynamic_cast<TarnwickCommentBox*>(parameter_target) != nullptr) parameter_target = nullptr;
            } else {
                t->end_edit();
                // Kept in a local because the deletion clears the references to the entity. It
                // does not prepare the caches either, hence the call after it.
                TarnwickEntity* created = parameter_target;
                delete_room_entity(created);
                root_scene.prepare_caches();
            }
        }
        pending_is_creation = false;
        pending_snapshot    = UndoSnapshot{};
        osd_message("CANCEL " + label);
        return;
    }
    if (pending_undo == pending_undo_always) {
        // Moved out so that no step is pending during the restore. The undo slot is not touched,
        // and the step recorded earlier can still be undone.
        UndoSnapshot pending = std::move(pending_snapshot);
        pending_snapshot     = UndoSnapshot{};
        pending_undo         = pending_undo_none;
        creating_path        = nullptr;
        lock.reset();
        if (restore_undo_snapshot(pending)) osd_message("CANCEL " + pending.label);
        return;
    }
    if (rect_select_active) {
        rect_select_active = false;
        osd_message("CANCEL SELECT");
        return;
    }
    if (cancel_pending_create_for_undo()) return;
    if (!undo_available) {
        osd_message("NOTHING TO UNDO");
        return;
    }
    UndoSnapshot now = take_undo_snapshot();
    // The present state takes over the label and room path of the step, so a redo returns to the
    // room of the edit even if UNDO was pressed elsewhere.
    now.label        = undo_slot.label;
    now.room_ids     = undo_slot.room_ids;
    lock.reset();
    // On failure the slot and its direction stay unchanged, so the command can be repeated.
    if (!restore_undo_snapshot(undo_slot)) return;
    const bool        was_redo = undo_is_redo;
    const std::string label    = undo_slot.label;
    // Replaced only now, since the restore read from the slot by reference. After DELETE, the
    // first press shows "UNDO DELETE" and sets `undo_is_redo`; the second shows "REDO DELETE" and
    // clears it.
    undo_slot                  = std::move(now);
    undo_is_redo               = !was_redo;
    osd_message((was_redo ? "REDO " : "UNDO ") + label);
}

} // namespace tarnwick
