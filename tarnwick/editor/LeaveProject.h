#pragma once
// The one door of every command that leaves or replaces the running
// project: a request to quit (the framework's velumo::request_quit, whose
// guard this is: CTRL+q, the window's close button, the platform's quit
// event from any source), NEW, OPEN, the end `--quit-after-frames` sets and
// every end of a benchmark (BenchmarkEnd.h), a request to quit in its window
// among them.
// Each asks `may_leave_project` before it changes anything, and the rule of
// unsaved work answers (tarnwick/project/UnsavedChanges.h): with unsaved
// work the first request only warns, in one log line and on screen (the
// overlays draw `leave_warning_text` for as long as it can be confirmed), and
// the same command confirms it only once the warning has been on screen
// long enough to be read. A request too soon to confirm it is said on
// screen, in a note of its own under the warning, until the warning is read:
// the note tells the user to press again in a moment. The second click of a
// double click is no request of its own, and puts up no note.
//
// A benchmark measures the project it names: NEW and OPEN in its window end
// the benchmark (BenchmarkEnd.h) and replace nothing.
//
// OPEN asks when its dialog answers, not at CTRL+o: the program goes on
// while the dialog is open, and an edit made meanwhile would be lost to a
// question asked before it. The folder chosen waits with the warning, and
// CTRL+o while the warning can be confirmed opens it without a second
// dialog. A folder that is no project replaces nothing and is not asked
// about. Main thread.
#include <string>

#include "tarnwick/project/UnsavedChanges.h"

namespace tarnwick {

// True: go ahead now. False: do nothing now; the warning is shown (or
// already was, for a request too soon to confirm it). The frame count's end
// and a benchmark's end always go ahead: with unsaved work they leave that
// work to the recovery copy the way out writes (work_to_keep_at_end).
bool may_leave_project(LeaveCommand command);

// Makes every request to quit pass the door (the settings hook).
void guard_quit_requests();

// CTRL+o: the folder dialog, or the folder its answer left waiting when the
// warning about it can be confirmed now.
void open_project_command();
// The folder dialog's answer; empty when it was cancelled.
void on_open_dialog_result(const std::string& path);

// The warning that waits for its confirmation now, "" when none does.
std::string leave_warning_text();
// The note under that warning after a request too soon to confirm it,
// until the warning is read; "" otherwise.
std::string leave_warning_note();

} // namespace tarnwick
