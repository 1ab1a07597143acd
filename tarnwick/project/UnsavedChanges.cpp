// Unsaved edits and the quit rule: see UnsavedChanges.h.
#include "tarnwick/project/UnsavedChanges.h"

namespace tarnwick {

namespace {

bool    unsaved          = false;
bool    quit_warned      = false;
int64_t quit_warned_at_ms = 0;

} // namespace

void note_project_change() { unsaved = true; }

void mark_project_saved() {
    unsaved     = false;
    quit_warned = false;
}

bool has_unsaved_changes() { return unsaved; }

bool confirm_quit(int64_t now_ms) {
    if (!unsaved) return true;
    if (quit_warned && now_ms >= quit_warned_at_ms && now_ms - quit_warned_at_ms <= quit_confirm_ms) return true;
    quit_warned       = true;
    quit_warned_at_ms = now_ms;
    return false;
}

} // namespace tarnwick
