#pragma once
// The INFO overlay: the status panel in the top-left corner, one fact per
// line (a label padded to 8 code points, a blank, the value), with a level
// meter two lines high, the on-screen messages and the parameter editor's list.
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

#include "tarnwick/shell/CommandLine.h" // tarnwick_version

namespace velumo {
class PGraphics;
}

namespace tarnwick {


// what the draw hook hands to the overlay each frame
struct InfoFrame {
    std::vector<float>       output_peaks;   // oldest first
    int                      entity_count = 0;
    std::string              selection_text; // "3 ENTITIES", or the current entity's label and position
    std::string              cluster_note;   // empty: no CLUSTER line
    std::string              parameter_header;
    std::vector<std::string> parameter_lines;
    int                      parameter_selected = -1; // index into parameter_lines, -1 none
    int                      parameter_cursor   = -1; // typing position in the selected value, -1 none
    int64_t                  osc_activity_until_ms = 0; // millis(): " *" shows until then
    std::string              project_name;              // of project_path; empty: untitled
    bool                     unsaved = false;           // edits no save has written
    bool                     osc_open = false;
    std::string              osc_address; // host ":" port
    bool                     recording        = false;
    uint64_t                 frames_recorded  = 0;
    uint32_t                 recording_rate   = 0; // 0 before the first recording
};

extern InfoFrame info_frame;

// The overlay into g with the first line's baseline at y; the pass (boxes or
// text) is `osd_background_pass`'s. Fits `InfoOverlayDrawer`.
void draw_info_overlay(velumo::PGraphics& g, float x, float y);

// The RECORD value: "ON " and hh:mm:ss of the recorded frames while recording, else "OFF".
std::string recording_text(bool recording, uint64_t frames, uint32_t rate);

// The project NAME entry's value text in the parameter editor: the typed name
// while it is edited or whenever it is not empty, else "-".
std::string project_name_value_text();

} // namespace tarnwick
