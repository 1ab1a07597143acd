#pragma once
// The program's seams: slots through which a part built in one file reaches
// a part built in another (the frame hook's, the start-up and shutdown
// hooks', the project code's and the sample library's records, the stack
// explosion's question about a drag, keyboard selection's first step, the
// icon drawer). A fresh process holds every one empty: each start-up path
// fills what it uses and then asks which are still empty, so a part that is
// built but never connected shows in that path's log instead of as a key
// that does nothing or a render that silently skips a step.
//
// The start-up paths: the program with its window (a benchmark run too),
// which fills the lifecycle seams in `arguments` and the rest in set-up and
// checks at the end of set-up; and the offline render, which fills the
// lifecycle and project seams and checks before it renders.
//
// The slots that fall back to the application's own state when unset (the
// sample library's project folder, render rate and sampler list) are not
// listed: an empty one is their normal state. Main thread only.
#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick {

enum class StartupPath {
    window,         // the program with its window, a benchmark run included
    offline_render, // --render-offline
};

// The start-up and shutdown hooks' parts (`lifecycle_seams`): the MIDI
// listing, the offline render, opening a project, ending a recording, MIDI
// clock out and OSC. The program's `arguments` callback calls it first.
void connect_lifecycle_seams();

// The frame hook's OSC requests, stack explosion, stack marks and parameter
// editor display, the drag answer the stack explosion asks for, and
// keyboard selection's first step. Set-up calls it.
void connect_frame_seams();

// Every listed seam empty again, as in a fresh process.
void clear_seams();

// "frame_update_seams.refresh_parameter_editor", ...: every slot the path
// uses that is empty now, in the order of the list.
std::vector<std::string> empty_seams(StartupPath path);

// How many slots the path uses.
size_t listed_seam_count(StartupPath path);

// Logs each empty slot of the path as an error, or "<path>: all <n> seams connected".
void report_empty_seams(StartupPath path);

} // namespace tarnwick
