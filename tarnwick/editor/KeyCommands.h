#pragma once
// The key-down and mouse-down hooks: which command a key press means in the
// editor's present state, and what it does at key-down.
//
// The plain keys run under `scene_mutex` in one fixed order (ABORT, text
// entry, lone modifiers, a pending create, the create keys, comment, path
// extension, keyboard selection, parameter keys, then the commands); the
// order is what gives a shared key (UP, LEFT, SPACE, r) its meaning. With
// CTRL held only the CTRL commands can match, without the lock except for
// UNGROUP and UNDO. Held operations (DRAG, ATTACH, VIEW, ...) do nothing here:
// the frame hook runs them while their key stays down.
//
// The parameter editor and text entry, the structural edits and undo are
// their own modules' (ParameterEditor.h, StructuralEdits.h, UndoRestore.h);
// this file only decides when a key reaches them.
//
// Main thread only.
#include "tarnwick/editor/CommandTable.h"

namespace tarnwick {

// Connects what the key commands share with the rest of the editor: the
// command table (built when empty), the project code's end of pending
// operations and its question whether an edit is still being made, and the
// undo step the held operations and path clicks open.
// The set-up hook calls it once.
void install_key_commands();

// The hooks for the present event (the framework's key state and the platform's modifiers).
void keyPressed();
void mousePressed();

// The same for a given event; `key_down` is whether a key is held during the click.
void key_pressed(KeyEventState event);
void mouse_pressed(const KeyEventState& held_key, bool key_down);

// The pieces, for the hooks and their tests; each expects `scene_mutex` held.
void abort_command();
bool create_pending_variant(unsigned command, int variant); // with its undo step
void start_path_extension();

} // namespace tarnwick
