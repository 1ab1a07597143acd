#pragma once
// The actions behind the key commands, one slot per table entry. The key
// hook resolves a key press to an entry (`resolve_key_command`) and runs its
// slot; the modules that carry the commands out register their actions at
// set-up, and an entry without one does nothing. Main thread only.
#include "tarnwick/editor/CommandTable.h"

namespace tarnwick {

using CommandHandler = void (*)();

// null clears the slot; an index past the table is ignored
void set_command_handler(unsigned index, CommandHandler handler);
CommandHandler command_handler(unsigned index);
void           clear_command_handlers();

// Resolves the key press in the mode and runs that entry's action when it has
// one. Returns the entry's index, or -1 when the key means no entry.
int run_key_command(const KeyEventState& event, const CommandMode& mode);

} // namespace tarnwick
