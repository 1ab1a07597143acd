#pragma once
// Whether the running project holds work no save has written yet, and the
// rule that every command leaving or replacing the project follows (the door
// that asks it: tarnwick/editor/LeaveProject.h).
//
// Unsaved work is an edit recorded since the last save, OPEN or NEW (every
// edit passes one of the places that note a change: a recorded undo step, a
// step merged into the stored one that changed its value, an undo or cancel
// that restores a state, a mute that changed; a value set to what it is is
// no edit), or an edit still being made, which the editor reports through
// `project_context.edit_in_progress`: what the user made counts, finished or
// not.
//
// The rule. Nothing unsaved: every command goes ahead. Unsaved work: a
// command someone is there to confirm (quit, NEW, OPEN) first only warns;
// the same command again goes ahead once the warning has been read, and
// until `leave_confirm_ms` after it was first seen (or, when frames take
// longer than that, until the first frame that began after the reading
// time). Read means seen for `warning_read_ms` without a break: from the
// first to the last of an unbroken run of frames that found it in sight,
// so time after which a frame found it out of sight never counts, however
// slow that frame. A frame's sight is noted once its picture has been
// presented: the time a frame spends before its picture reaches the screen
// shows the user nothing. A request before the reading time is the first
// one again: it neither confirms nor restarts the wait. A request within a
// double click's interval of the request before it (the last one taken as
// a request) is that request still: it neither confirms, nor restarts, nor
// counts as a request too soon. One after the warning's time warns anew, and
// another command's request warns for that command. A confirmation covers
// only the work the warning named: after an edit recorded or an edit in
// progress begun or changed since, the request is a first one again. A
// request is judged by the earliest it can have come (request_time). A
// command no one is there to confirm (the frame count of
// `--quit-after-frames`, a benchmark's end) goes ahead, and the work is kept
// on the way out as a stop keeps it. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick {

// benchmark_end: every end of a benchmark (tarnwick/editor/BenchmarkEnd.h),
// its window's requests to quit among them
enum class LeaveCommand { quit, new_project, open_project, frame_count, benchmark_end };

enum class LeaveAnswer {
    go,              // nothing unsaved, or the request confirms the warning
    warned,          // a warning to show; the command waits for its confirmation
    repeated,        // the warned request again, too soon to confirm it: nothing to do
    same_request,    // within a double click's interval of the request before: that request still
    go_keeping_work, // no one to confirm: the run ends and keeps the work in the recovery copy
};

// How long a warning waits for its confirmation, from when it is first drawn.
inline constexpr int64_t leave_confirm_ms = 4000;

// How long a warning must have been on screen before a request confirms it.
// What comes sooner cannot be an answer to it: a double click (desktops take
// two clicks up to about half a second apart for one), a window manager that
// sends its close again, the close button with CTRL+q all land within about
// 300 ms of the first request, while a person needs well over a second to
// read a new line and reach for the key again.
inline constexpr int64_t warning_read_ms = 1000;

// Requests this close together are one request, as desktops take two clicks
// about this far apart for one double click: the second click of a double
// click on the close button, or a window manager's close sent again, that
// reaches the next frame is not a second request.
inline constexpr int64_t double_click_ms = 500;

void note_project_change();
// After a save, OPEN or NEW: nothing unsaved, no warning waiting, no work to
// keep, no frame noted.
void mark_project_saved();
bool has_unsaved_changes();

// The rule's answer to `command` requested at `request_ms` (request_time),
// with `edit_being_made` telling the edit in progress as it stands ("" for
// none; tarnwick/editor/EditInProgress.h).
LeaveAnswer ask_to_leave(LeaveCommand command, int64_t request_ms, const std::string& edit_being_made = "");

// The frame hook's moments. A frame begins at `now_ms`: a request handled
// from the next turn on came after it. A frame that drew a waiting warning
// has presented its picture by `now_ms`, the warning `seen` there or not
// (not under the start-up splash, nor where the window system reports it
// out of sight): a frame out of sight before the warning was read ends the
// run of frames that saw it, and its reading time starts again at the next
// one seen; a warning no one could see waits, as one not yet drawn does.
// The hook asks whether the warning waits to be read before it asks the
// window system.
void note_frame_begun(int64_t now_ms);
void note_leave_warning_frame(int64_t now_ms, bool seen);
bool leave_warning_unread();

// The time a request handled at `now_ms` is judged by: the earliest it can
// have come, the beginning of the last frame (it waited for that frame's
// turn to end), or `now_ms` before any frame; or, when the frame loop says
// when its input was last found empty (`input_came_after_ms`, 0 where it
// does not), that time if earlier: a request read after a long command
// (a reload of the library) came while it ran, not once the frame after it
// began. A request sent a moment after the warning showed, then held up by
// a slow frame or command, is not taken for one that came after the warning
// was read, nor one sent in the warning's time for one after it.
int64_t request_time(int64_t now_ms, int64_t input_came_after_ms = 0);

// The command whose warning a request judged at `request_ms` would still
// find waiting (shown or about to be), if any.
std::optional<LeaveCommand> waiting_leave_warning(int64_t request_ms);

// Whether a command no one could confirm let the run go with unsaved work,
// which the way out keeps in the recovery copy (tarnwick/app/StoppedRun.h).
bool work_to_keep_at_end();

} // namespace tarnwick
