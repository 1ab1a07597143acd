// The actions behind the key commands: see CommandHandlers.h.
#include "tarnwick/editor/CommandHandlers.h"

#include <array>

namespace tarnwick {

namespace {

// The slots are a function static, so they exist from the first call on, whichever module
// registers first. They start null, which run_key_command takes as no action.
std::array<CommandHandler, command_count>& handlers() {
    static std::array<CommandHandler, command_count> slots{};
    return slots;
}

} // namespace

void set_command_handler(unsigned index, CommandHandler handler) {
    if (index < command_count) handlers()[index] = handler;
}

CommandHandler command_handler(unsigned index) { return index < command_count ? handlers()[index] : nullptr; }

void clear_command_handlers() { handlers().fill(nullptr); }

int run_key_command(const KeyEventState& event, const CommandMode& mode) {
    const int index = resolve_key_command(event, mode);
    if (index >= 0) {
        // A null slot is passed over, but the index is still returned, so the caller can tell an
        // entry without an action from a key that means none.
        if (CommandHandler h = command_handler(static_cast<unsigned>(index))) h();
    }
    return index;
}

} // namespace tarnwick
