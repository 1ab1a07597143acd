#pragma once
// Whether the running project holds edits no save has written yet, and the
// quit rule that follows from it: a request to quit (CTRL+q, the window's
// close button, the platform's quit event) ends the program at once when
// nothing is unsaved, and otherwise only when a second request comes within
// `quit_confirm_ms` of the first, which only warns.
//
// Every edit the user makes passes one of the places that note a change (a
// recorded undo step, a step merged into the stored one, an undo or cancel
// that restores a state, a mute); a successful save, an open and NEW mark
// the project saved. Main thread only.
#include <cstdint>

namespace tarnwick {

constexpr int64_t quit_confirm_ms = 4000;

void note_project_change();
void mark_project_saved();
bool has_unsaved_changes();

// A request to quit at `now_ms` (millis()): true when the program should quit now.
// False leaves a warned request that a second call within quit_confirm_ms answers.
bool confirm_quit(int64_t now_ms);

} // namespace tarnwick
