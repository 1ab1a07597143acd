#pragma once
// One step of undo: the project state before the last recorded edit. UNDO
// exchanges it with the present, so pressing UNDO again redoes.
//
// A step is prepared when an edit begins (`pending_snapshot`) and becomes
// the slot only once the edit is done; a text edit is recorded only when the
// text really changed, except for a new comment box, whose creation is the
// edit. Snapshots hold whole project states and are moved, never copied.
// Main thread only.
#include <string>
#include <vector>

#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

struct UndoSnapshot {
    velumo::JSONObject state;     // as save_state_json writes it
    std::vector<int>   room_ids;  // the rooms entered, outermost first
    std::vector<int>   selection_ids;
    int                current_entity_id = 0; // 0 when none
    std::string        label;

    UndoSnapshot()                               = default;
    UndoSnapshot(UndoSnapshot&&)                 = default;
    UndoSnapshot& operator=(UndoSnapshot&&)      = default;
    UndoSnapshot(const UndoSnapshot&)            = delete;
    UndoSnapshot& operator=(const UndoSnapshot&) = delete;
};

enum PendingUndo : int {
    pending_undo_none      = 0,
    pending_undo_always    = 1, // record unconditionally
    pending_undo_text_edit = 2, // record only when the text changed
};

extern UndoSnapshot undo_slot;
extern bool         undo_available;
extern bool         undo_is_redo; // the slot holds what the last UNDO undid
extern UndoSnapshot pending_snapshot;
extern int          pending_undo;        // a PendingUndo
extern bool         pending_is_creation; // the edited text is a new comment box
extern std::string  text_before_edit;
// "<entity id or 0 in global mode>:<parameter name>" of the last parameter step,
// so repeated steps of one parameter make one undo step
extern std::string last_tweak_key;

// After a new or opened project: no undo step, no pending step, no messages,
// nothing unsaved.
void reset_editor_state();
// Installs a recorded edit as the undo slot and shows its label.
void set_undo_snapshot(UndoSnapshot&& snapshot, const std::string& label);
// Turns the pending step into the undo slot when it is due.
void commit_pending_undo();
// Finishes the text being edited (recording it when due) and leaves parameter mode.
void end_text_editing();

} // namespace tarnwick
