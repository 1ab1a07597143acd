#pragma once
// The framework's process-wide settings, chosen in `settings()` (or
// `arguments()`), and the plain globals beside them.
//
// Settings lock once start-up has passed the settings phase; a later write is
// refused with a warning and the value stays (Setting.h). The plain globals
// have no lock: whoever writes them writes them directly. Main thread data,
// written before any framework thread exists and only read afterwards.
#include "velumo/runtime/Setting.h"

namespace velumo {

extern bool settings_locked; // set once by start-up after `settings()`; never cleared
extern bool initialized;     // true from just before setup_pre until quit

bool is_initialized();

extern Setting<bool>   enable_graphics;
extern Setting<bool>   enable_audio;
extern Setting<bool>   enable_events;
extern Setting<bool>   enable_libraries;
extern Setting<bool>   fullscreen;
extern Setting<bool>   borderless;
extern Setting<bool>   resizable;
extern Setting<bool>   high_pixel_density;
extern Setting<bool>   always_on_top;
extern Setting<bool>   shaped_window;
extern Setting<bool>   vsync;
extern Setting<int>    antialiasing;
extern Setting<int>    display_index;
extern Setting<bool>   render_to_buffer;
extern Setting<int>    jpeg_quality;
extern Setting<int>    png_compression_level;
extern Setting<bool>   texture_implies_transparency;
extern Setting<bool>   stroke_weight_sets_point_size;
extern Setting<bool>   update_in_thread;
extern Setting<bool>   ignore_key_repeat;
extern Setting<bool>   window_close_quits;
extern Setting<double> idle_sleep_cap;
extern Setting<int>    audio_per_sample_mode;

// Plain globals (`width` and `height` live with the sketch globals,
// `random_kind` with the random generators).
extern int    renderer;
extern int    display_width;
extern int    display_height;
extern bool   escape_quits;
extern bool   verbose;
extern bool   defer_subsystem_init;
extern double frame_interval; // seconds

// Puts every setting, plain global, phase flag, the audio request and the
// once-only messages back to their load state. The runtime never calls it;
// it exists for embedding and for tests that need a fresh settings phase.
void reset_settings_to_defaults();

} // namespace velumo
