#pragma once
// Taking and restoring undo steps, and the UNDO command that swaps the
// stored step with the present so that a second press redoes.
//
// The decision a reader would not guess: a restore builds every entity of
// the snapshot before it takes the scene lock, and then carries the live
// part of the old scene over onto its twins (same id): a transporter's
// phase and run, a room's view and every MUTE flag. So UNDO takes back an
// edit, never the passage of time or a mute; the view, PLAY and the
// transport clock are not touched either. Under the lock the editor lets go
// of every pointer into the old scene before its entities are deleted.
//
// Main thread only. `take_undo_snapshot` and `begin_undo_step` expect the
// scene lock held; `restore_undo_snapshot` and `undo_command` take it
// themselves (called with it held they still work, only the rebuild then
// runs under the lock).
#include <string>

#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/scene/LoadContext.h"

namespace tarnwick {

// What new entities are built with in the editor: the device's sample rate
// (the loader's default without a device) and the samples loaded now.
TarnwickLoadContext editor_load_context();

// The project state now, with the rooms entered, the selection and the
// current entity; the label empty. Stores the live view into the plane shown.
UndoSnapshot take_undo_snapshot();

// Closes any pending step, then opens one of the kind (PendingUndo) under the
// label with the present state.
void begin_undo_step(int kind, const std::string& label);

// Puts the snapshot's state in place; false, with a warning and nothing
// changed, when its entities cannot be built.
bool restore_undo_snapshot(const UndoSnapshot& snapshot);

// CTRL+z: cancels the running number entry, text edit, held operation,
// selection rectangle or pending create, in that order; otherwise undoes or
// redoes the stored step ("UNDO " / "REDO " + its label), or shows
// "NOTHING TO UNDO".
void undo_command();

} // namespace tarnwick
