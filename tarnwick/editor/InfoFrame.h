#pragma once
// What the frame hook hands to the INFO overlay each frame: it fills
// `info_frame` while it holds `scene_mutex` (the peak copy, the counts and
// texts it prepared) together with what it copied from the recorder, OSC
// control and the project, so the overlay never touches state that the audio
// or OSC threads change. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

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

// The project NAME entry's value text in the parameter editor: the typed name
// while it is edited or whenever it is not empty, else "-".
std::string project_name_value_text();

} // namespace tarnwick
