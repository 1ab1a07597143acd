// The "( + NUMBER )" create commands: see PendingCreate.h.
#include "tarnwick/editor/PendingCreate.h"

#include "tarnwick/editor/OnScreenText.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

// Keeps the wait between key events in one shared pointer, `pending_create`: null means no create
// waits, otherwise it points to the armed record. Arming sets it and leaves an earlier wait alone
// when the command has no variants. Each following key event then goes through
// step_pending_create, which either keeps the pointer or clears it, and the two cancel functions
// clear it from outside the key path.
bool arm_pending_create(unsigned command) {
    const CreateVariants* v = find_create_variants(command);
    if (v == nullptr) return false;
    pending_create = v;
    return true;
}

PendingCreateStep step_pending_create(const KeyEventState& event) {
    PendingCreateStep step;
    const CreateVariants* pending = pending_create;
    if (pending == nullptr) return step;
    step.variants = pending;
    const int  count = static_cast<int>(pending->variants.size());
    const bool digit = event.key >= '1' && event.key <= '9';
    // a digit past the variants is a slip of the finger: the create keeps waiting
    if (is_modifier_scancode(event.scancode) || (digit && static_cast<int>(event.key - '0') > count)) {
        step.kind = PendingCreateStep::kept;
        return step;
    }
    // Cleared before the key is sorted, so all three outcomes below end the wait; `pending` still
    // reaches the record.
    pending_create = nullptr;
    if (digit) {
        step.kind    = PendingCreateStep::create;
        // '1' gives 0 and '3' gives 2; the test above has already held back digits beyond the
        // count.
        step.variant = static_cast<int>(event.key - '1');
    } else if (command_key_matches(static_cast<unsigned>(pending->command), event)) {
        velumo::console("CREATE ", pending->keyword, " cancelled");
        step.kind = PendingCreateStep::cancelled;
    } else {
        step.kind = PendingCreateStep::ended;
    }
    return step;
}

bool cancel_pending_create() {
    if (pending_create == nullptr) return false;
    velumo::console("CREATE ", pending_create->keyword, " cancelled");
    pending_create = nullptr;
    return true;
}

bool cancel_pending_create_for_undo() {
    if (pending_create == nullptr) return false;
    // Copied first, because the next line nulls the pointer the keyword is read through.
    const std::string keyword = pending_create->keyword;
    pending_create            = nullptr;
    osd_message("CANCEL CREATE " + keyword);
    return true;
}

} // namespace tarnwick
