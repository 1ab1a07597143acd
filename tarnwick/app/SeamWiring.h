#pragma once
// The program's slots for parts built in other files (the frame hook's, the
// start-up and shutdown hooks', the project code's and the sample library's,
// the stack explosion's question about a drag, keyboard selection's first
// step): set-up fills them here and in the hooks that own them, and asks at
// its end which are still empty, so a part that is built but never connected
// shows in the start-up log instead of as a key that does nothing.
//
// The slots that fall back to the application's own state when unset (the
// sample library's project folder, render rate and sampler list) are not
// listed: an empty one is their normal state. Main thread only.
#include <string>
#include <vector>

namespace tarnwick {

// The frame hook's stack explosion, stack marks and parameter editor display,
// and the drag answer the stack explosion asks for.
void connect_frame_seams();

// "frame_update_seams.refresh_parameter_editor", ...: every listed slot that
// is empty now, in declaration order.
std::vector<std::string> empty_seams();

// How many slots `empty_seams` looks at.
size_t listed_seam_count();

// Logs each empty slot as an error, or "set-up: all <n> seams connected".
void report_empty_seams();

} // namespace tarnwick
