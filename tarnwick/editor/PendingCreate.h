#pragma once
// The "( + NUMBER )" create commands: a create key only arms `pending_create`,
// and the next key that is not a modifier decides: a digit within the
// keyword's variants creates that variant (a digit past them is ignored and
// the create keeps waiting), the same create key again cancels,
// anything else ends the wait and is handled as usual. Creating the entity
// (and recording its undo step) is the caller's; this decides what the key
// means. Main thread only.
#include <string>

#include "tarnwick/editor/CommandTable.h"

namespace tarnwick {

struct PendingCreateStep {
    enum Kind {
        not_pending, // no create waits: handle the key as usual
        kept,        // a modifier key alone, or a digit past the variants: still waiting
        create,      // create `variant` (0-based) of `keyword`; the wait is over
        cancelled,   // the create key again: logged, the key is used up
        ended,       // the wait is over silently: handle the key as usual
    };
    Kind                  kind     = not_pending;
    const CreateVariants* variants = nullptr; // the record that was pending
    int                   variant  = -1;
};

// Arms the create command when `command` is one of the four create commands;
// false (nothing armed) otherwise.
bool arm_pending_create(unsigned command);

// What the key event means for a pending create (see above).
PendingCreateStep step_pending_create(const KeyEventState& event);

// ABORT: ends a pending create with the console line
// "CREATE " + keyword + " cancelled"; false when none was pending.
bool cancel_pending_create();
// UNDO: ends a pending create with the on-screen message
// "CANCEL CREATE " + keyword instead of undoing; false when none was pending.
bool cancel_pending_create_for_undo();

} // namespace tarnwick
