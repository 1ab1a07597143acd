#pragma once
// The transport clock and the accessors of the one clock and the one global
// settings object.
//
// The clock is written by the audio thread inside `render_audio_block` and by
// the new and open project commands on the main thread; every writer and
// reader holds `scene_mutex`. Nothing here is atomic.
#include <cstdint>

namespace tarnwick {

struct TarnwickGlobalSettings;

struct TransportClock {
    int32_t  restart_count      = 0; // one more on every transport restart
    double   beat               = 0.0; // beat position of the current sample
    double   previous_beat      = 0.0; // beat position of the sample before
    double   base_beat          = 0.0; // beat at the last rebase
    uint64_t samples_since_base = 0;
    float    last_bpm           = 0.0f; // tempo at the last rebase
    float    last_rate          = 0.0f; // sample rate at the last rebase

    // What NEW and OPEN do: restart_count + 1, beat and base 0,
    // samples 0, previous_beat -1, so the next sample counts as a new 1/24 step.
    // restart_count wraps from the int32 maximum to its minimum instead of overflowing.
    void restart_for_new_project();
};

// the one clock of the process
TransportClock& transport_clock();

// the one live settings object, constructed with its defaults before first use
TarnwickGlobalSettings& global_settings();

} // namespace tarnwick
