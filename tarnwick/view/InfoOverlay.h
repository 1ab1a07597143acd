#pragma once
// The INFO overlay: the status panel in the top-left corner, one fact per
// line (a label padded to 8 code points, a blank, the value), with a level
// meter two lines high, the on-screen messages and the parameter editor's list.
// Every line stays left of the OPS overlay (inside the window with OPS
// hidden), at any window size: a message longer than that room goes on over
// more lines, any other text (a project name, a selection, a parameter row)
// is cut and ends in "...". Messages and a parameter list that would run
// past the window's bottom edge end, on the last line that fits, in a line
// that counts the lines hidden below it ("... 7 MORE").
// The messages and the parameter list are each one block of equal boxes
// (OnScreenDisplay.h).
//
// The overlay keeps no state and reads the frame as the draw hook saw it:
// besides the editor's globals it reads `info_frame`, which the draw hook
// fills while it holds `scene_mutex` (the peak copy, the counts and texts it
// prepared) together with what it copied from the recorder, OSC control and
// the project. So the overlay never touches state that the audio or OSC
// threads change. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/editor/InfoFrame.h"
#include "tarnwick/view/OnScreenDisplay.h"

namespace velumo {
class PGraphics;
}

namespace tarnwick {

// The overlay into g with the first line's baseline at y; the pass (boxes or
// text) is `osd_background_pass`'s. Fits `InfoOverlayDrawer`.
void draw_info_overlay(velumo::PGraphics& g, float x, float y);

// The warning a command that would leave the project waits on
// (tarnwick/editor/LeaveProject.h), as one message block with its first
// baseline at y, wrapped like the messages; y moves below it. Nothing when no
// warning waits. The overlays draw it first, INFO shown or not and whatever
// the messages hold, so that a warning that can be confirmed is on screen.
// The note said after a request too soon (leave_warning_note) follows in the
// same block on lines of its own, so the warning's own lines stay where
// they were. Returns where the warning's own lines lie as drawn (in either
// pass), each one line high and as long as its own text, the note's left
// out: the place whose sight says whether the warning was read, which the
// note neither grows nor moves. Each line's own length, not the block's
// width: the end of a short last line is empty, and a window over it hides
// nothing the user reads.
std::vector<OverlayArea> draw_leave_warning(velumo::PGraphics& g, float x, float& y);

// The RECORD value: "ON " and hh:mm:ss of the recorded frames while recording, else "OFF".
std::string recording_text(bool recording, uint64_t frames, uint32_t rate);

} // namespace tarnwick
