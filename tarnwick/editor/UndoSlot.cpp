// One step of undo: see UndoSlot.h.
#include "tarnwick/editor/UndoSlot.h"

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/TextEditable.h"

namespace tarnwick {

UndoSnapshot undo_slot;
bool         undo_available = false;
bool         undo_is_redo   = false;
UndoSnapshot pending_snapshot;
int          pending_undo        = pending_undo_none;
bool         pending_is_creation = false;
std::string  text_before_edit;
std::string  last_tweak_key;

void reset_editor_state() {
    undo_slot      = UndoSnapshot{};
    undo_available = false;
    undo_is_redo   = false;
    pending_undo   = pending_undo_none;
    last_tweak_key.clear();
    osd_lines.clear();
    mark_project_saved(); // what is open now is what is on disk
}

void set_undo_snapshot(UndoSnapshot&& snapshot, const std::string& label) {
    undo_slot       = std::move(snapshot);
    // Set after the move, which brings along the snapshot's own label.
    undo_slot.label = label;
    undo_available  = true;
    undo_is_redo    = false;
    // Ends the run of merged parameter steps, so a caller that wants the next step merged must set
    // the key after this call.
    last_tweak_key.clear();
    note_project_change();
    osd_message(label);
}

void commit_pending_undo() {
    if (pending_undo == pending_undo_none) return;
    // An unchanged text drops the step and leaves the undo slot and the unsaved state alone. A new
    // comment box skips this test and is recorded even when empty.
    if (pending_undo == pending_undo_text_edit && !pending_is_creation) {
        const TarnwickTextEditable* text = editing_text();
        if (text == nullptr || text->text == text_before_edit) {
            pending_undo = pending_undo_none;
            return;
        }
    }
    pending_undo          = pending_undo_none;
    UndoSnapshot snapshot = std::move(pending_snapshot);
    pending_snapshot      = UndoSnapshot{};
    // A copy, because the snapshot and the label inside it are moved away during the call.
    const std::string label = snapshot.label;
    set_undo_snapshot(std::move(snapshot), label);
}

void end_text_editing() {
    if (TarnwickTextEditable* text = editing_text()) {
        // Must precede `end_edit`, since the commit finds the text to compare through
        // `editing_text()`.
        if (pending_undo == pending_undo_text_edit) commit_pending_undo();
        text->end_edit();
    }
    parameter_target      = nullptr;
    global_parameter_mode = false;
}

} // namespace tarnwick
