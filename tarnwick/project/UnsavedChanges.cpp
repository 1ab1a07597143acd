// Unsaved work and the rule of leaving the project: see UnsavedChanges.h.
#include "tarnwick/project/UnsavedChanges.h"

#include <string>

#include "tarnwick/project/ProjectContext.h"

namespace tarnwick {

namespace {

bool                        unsaved = false;
uint64_t                    changes = 0;              // edits recorded since the start
std::optional<LeaveCommand> warned;                   // the command whose warning waits
uint64_t                    changes_warned = 0;       // the work the warning named: the edits recorded then,
std::string                 edit_warned;              // and the edit being made then
std::optional<int64_t>      seen_since_ms;            // the first of the unbroken run of frames that saw it
int64_t                     seen_until_ms       = 0;  // the last of them
bool                        keep_at_end         = false;
std::optional<int64_t>      frame_begun_at_ms;        // the last frame's beginning
int                         frames_after_reading = 0; // frames begun a reading time after the run began
int64_t                     request_taken_ms     = 0; // the last request of the warned command taken as one

// Read: the frames that saw the warning, one after another with none out of
// sight between them, span the reading time. Only time between two
// observations in sight counts, so no gap that ended out of sight does.
bool warning_read() { return seen_since_ms && seen_until_ms - *seen_since_ms >= warning_read_ms; }

// Whether a request judged at `request_ms` may still confirm the warning,
// once it has been read: within its time, or at the first frame that began
// after the reading time, however late (a frame longer than the time).
bool within_warning_time(int64_t request_ms) {
    return request_ms - *seen_since_ms <= leave_confirm_ms || frames_after_reading <= 1;
}

bool someone_confirms(LeaveCommand command) {
    return command != LeaveCommand::frame_count && command != LeaveCommand::benchmark_end;
}

} // namespace

void note_project_change() {
    unsaved = true;
    ++changes;
}

void mark_project_saved() {
    unsaved = false;
    warned.reset();
    keep_at_end = false;
    frame_begun_at_ms.reset();
    frames_after_reading = 0;
}

bool has_unsaved_changes() {
    return unsaved || (project_context.edit_in_progress && project_context.edit_in_progress());
}

LeaveAnswer ask_to_leave(LeaveCommand command, int64_t request_ms, const std::string& edit_being_made) {
    if (!has_unsaved_changes()) {
        warned.reset();
        return LeaveAnswer::go;
    }
    if (!someone_confirms(command)) {
        keep_at_end = true;
        return LeaveAnswer::go_keeping_work;
    }
    // a confirmation covers only the work the warning named
    if (warned == command && changes == changes_warned && edit_being_made == edit_warned) {
        // the second click of a double click, however the frames fell between the two
        if (request_ms - request_taken_ms < double_click_ms) return LeaveAnswer::same_request;
        request_taken_ms = request_ms;
        // read, and asked no sooner than a reading time after it first showed
        if (!warning_read() || request_ms - *seen_since_ms < warning_read_ms) return LeaveAnswer::repeated;
        if (within_warning_time(request_ms)) {
            warned.reset();
            return LeaveAnswer::go;
        }
    }
    warned           = command;
    changes_warned   = changes;
    edit_warned      = edit_being_made;
    request_taken_ms = request_ms;
    seen_since_ms.reset();
    frames_after_reading = 0;
    return LeaveAnswer::warned;
}

void note_frame_begun(int64_t now_ms) {
    frame_begun_at_ms = now_ms;
    if (warned && seen_since_ms && now_ms - *seen_since_ms >= warning_read_ms) ++frames_after_reading;
}

int64_t request_time(int64_t now_ms, int64_t input_came_after_ms) {
    const int64_t frame = frame_begun_at_ms.value_or(now_ms);
    return input_came_after_ms > 0 && input_came_after_ms < frame ? input_came_after_ms : frame;
}

void note_leave_warning_frame(int64_t now_ms, bool seen) {
    if (!warned || warning_read()) return;
    if (!seen) {
        // out of sight before it could be read: its time starts again once it shows
        seen_since_ms.reset();
        frames_after_reading = 0;
        return;
    }
    if (!seen_since_ms) seen_since_ms = now_ms;
    seen_until_ms = now_ms;
}

bool leave_warning_unread() { return warned && !warning_read(); }

std::optional<LeaveCommand> waiting_leave_warning(int64_t request_ms) {
    if (!warned || !has_unsaved_changes()) return std::nullopt;
    if (warning_read() && !within_warning_time(request_ms)) return std::nullopt;
    return warned;
}

bool work_to_keep_at_end() { return keep_at_end; }

} // namespace tarnwick
