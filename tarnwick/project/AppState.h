#pragma once
// AppState: the settings remembered between runs in "app-state.json", with
// their built-in defaults as the values at program start. Reading and
// writing the file belong to the start-up and quit hooks; this is only the
// record and its one instance. Main thread only.
#include <string>

namespace tarnwick {

struct AppState {
    bool        snap           = true;
    float       grid           = 32.0f;
    bool        show_info      = true;
    bool        show_ops       = true;
    bool        fullscreen     = false;
    bool        midi_clock_out = false;
    std::string midi_port; // empty: the virtual output
    float       midi_offset = 0.0f; // milliseconds
    bool        osc         = false;
    int         osc_port    = 7000;
    std::string osc_host    = "127.0.0.1";
};

extern AppState app_state;

// The live overlay switches (OPS and INFO); `show_ops` and `show_info` of the
// record above keep their values for the state file. Both true at start.
extern bool show_ops;
extern bool show_info;

} // namespace tarnwick
