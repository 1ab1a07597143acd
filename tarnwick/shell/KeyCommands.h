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
// The parameter editor, the structural edits and the undo restore live in
// modules of their own. The key hook reaches the structural commands through
// their `CommandHandlers` slots (COPY, DETACH, DELETE of the current entity,
// DELETE_ALL, GROUP, UNGROUP, AUDITION, CREATE_COMMENT, PARAM, UNSTACK) and
// the rest through `key_command_seams`; an empty slot or seam does nothing.
//
// Main thread only.
#include <functional>
#include <string>

#include "tarnwick/shell/CommandTable.h"
#include "tarnwick/shell/UndoSlot.h"

namespace tarnwick {

class TarnwickEntity;

struct KeyCommandSeams {
    // a key for the text being edited (number entry, comment, name)
    std::function<void()> text_entry_key;
    // UP/DOWN/LEFT/RIGHT/RETURN while the parameter editor is open
    std::function<void()> parameter_keys;
    // PARAM_GLOBAL opening the global parameters at the remembered line
    std::function<void()> restore_parameter_index;
    // the parameter the number entry edits, for "CANCEL TWEAK " + name
    std::function<std::string()> value_entry_parameter;
    // ABORT sets it, UNSTACK clears it: whether the hover explode may start
    std::function<void(bool)> set_explode_suppressed;
    // the project state now; starts as `capture_undo_snapshot`
    std::function<UndoSnapshot()> take_undo_snapshot;
    // puts a snapshot's state in place (takes the scene lock itself); false
    // when it could not, with nothing changed
    std::function<bool(UndoSnapshot&)> restore_undo_snapshot;
    // deletes an entity of the current room with every editor reference to it
    std::function<void(TarnwickEntity*)> delete_room_entity;
};
extern KeyCommandSeams key_command_seams;

// The project state with the rooms entered, the selection and the current entity.
UndoSnapshot capture_undo_snapshot();

// The hooks for the present event (the framework's key state and the platform's modifiers).
void keyPressed();
void mousePressed();

// The same for a given event; `key_down` is whether a key is held during the click.
void key_pressed(KeyEventState event);
void mouse_pressed(const KeyEventState& held_key, bool key_down);

// The pieces, for the hooks and their tests; each expects `scene_mutex` held.
void abort_command();
void undo_command(); // releases the lock around a restore and takes it back
bool create_pending_variant(unsigned command, int variant); // with its undo step
void start_path_extension();
void delete_selection();

} // namespace tarnwick
