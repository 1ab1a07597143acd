// Unsaved work and the rule of leaving the project: see UnsavedChanges.h.
#include "tarnwick/project/UnsavedChanges.h"

#include "tarnwick/project/ProjectContext.h"

namespace tarnwick {

namespace {

bool                        unsaved = false;
std::optional<LeaveCommand> warned;                   // the command whose warning waits
std::optional<int64_t>      warning_drawn_at_ms;      // none: not on screen yet
bool                        keep_at_end         = false;

bool someone_confirms(LeaveCommand command) { return command != LeaveCommand::frame_count; }

} // namespace

void note_project_change() { unsaved = true; }

void mark_project_saved() {
    unsaved = false;
    warned.reset();
    keep_at_end = false;
}

bool has_unsaved_changes() {
    return unsaved || (project_context.edit_in_progress && project_context.edit_in_progress());
}

LeaveAnswer ask_to_leave(LeaveCommand command, int64_t now_ms) {
    if (!has_unsaved_changes()) {
        warned.reset();
        return LeaveAnswer::go;
    }
    if (!someone_confirms(command)) {
        keep_at_end = true;
        return LeaveAnswer::go_keeping_work;
    }
    if (warned == command) {
        if (!warning_drawn_at_ms || now_ms - *warning_drawn_at_ms < warning_read_ms) return LeaveAnswer::repeated;
        if (now_ms - *warning_drawn_at_ms <= leave_confirm_ms) {
            warned.reset();
            return LeaveAnswer::go;
        }
    }
    warned = command;
    warning_drawn_at_ms.reset();
    return LeaveAnswer::warned;
}

void note_leave_warning_drawn(int64_t now_ms) {
    if (warned && !warning_drawn_at_ms) warning_drawn_at_ms = now_ms;
}

std::optional<LeaveCommand> waiting_leave_warning(int64_t now_ms) {
    if (!warned || !has_unsaved_changes()) return std::nullopt;
    if (warning_drawn_at_ms && now_ms - *warning_drawn_at_ms > leave_confirm_ms) return std::nullopt;
    return warned;
}

bool work_to_keep_at_end() { return keep_at_end; }

} // namespace tarnwick
