#pragma once
// The application's command line: the usage text and the option loop that
// turns the arguments into `StartupOptions`.
//
// Every argument is outside input. The options and what their values are
// stand in one table (OptionTable.h), and one reader reads every value: it
// follows its option after a blank or an `=`; after a blank, an argument
// that begins with "--" is the next option, never a value. A value that is
// missing, empty (or blanks alone), not of its kind or out of a range that is not cut gives
// one warning naming the option, what it expected, what was typed and what
// is used instead: the value the option had before it (an earlier valid
// one, or its default), which it keeps, so the line and the run agree and no
// remembered setting changes for a refused value. Every number is read the
// same way (ArgumentParsers.h: signs, points and exponents alike) and
// compared in the option's own type; out of the option's range it is cut,
// with a line naming the value used, where the range is what the audio
// device, a window or the MIDI clock honours, and refused where a number out
// of it means nothing (an OSC port, a display, a negative frame count).
// A `--project` that names no project is refused, so the project that opens
// is the one its line names. After a blank, an argument that begins with
// "--" but is no option (`--fps --1`) is that option's refused value, said
// once; a flag given a value (`--fullscreen=1`) says it takes none and is
// ignored.
//
// A benchmark or an offline render that lacks a value it needs (its project,
// a file for `--out` or `--report`) is not warned about here: its one line
// is kept in `BenchmarkRequest::refusal`, and the arguments hook ends the run
// with it and a failing status. Quoted values are cut in the lines
// (`velumo::excerpt`), so a huge argument cannot blow up the log. Nothing
// here writes a file, starts a program or ends the process: the arguments
// hook (StartupHooks.h) acts on the result.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/scene/Version.h"
#include "velumo/audio/AudioSettings.h"
#include "velumo/core/Color.h"

namespace tarnwick {

// the limits of the clamped options; the audio device's own for rate and
// buffer, which the offline render keeps too
inline constexpr int    min_sample_rate       = velumo::MIN_SAMPLE_RATE;
inline constexpr int    max_sample_rate       = velumo::MAX_SAMPLE_RATE;
inline constexpr int    min_buffer_size       = velumo::MIN_BUFFER_SIZE;
inline constexpr int    max_buffer_size       = velumo::MAX_BUFFER_SIZE;
inline constexpr int    min_scene_density     = 1;
inline constexpr int    max_scene_density     = 8;
inline constexpr int    max_frame_rate_cap    = 1000;
inline constexpr int    max_quit_after_frames = 999999999; // 0 is off
inline constexpr float  min_seconds           = 0.001f;
inline constexpr float  max_seconds           = 86400.0f;
inline constexpr float  max_midi_offset_ms    = 100.0f; // either way
inline constexpr int    max_window_side       = 16384;
inline constexpr size_t max_theme_name        = 250; // with ".json", the longest file name
inline constexpr size_t max_host_name         = 253; // the longest name DNS resolves

// What `--benchmark`, `--render-offline`, `--seconds`, `--report` and `--out`
// ask for; the benchmark and the offline render read it from `startup_options`.
struct BenchmarkRequest {
    bool        enabled = false; // --benchmark or --render-offline given, with or without a project
    bool        offline = false; // ... and it was --render-offline
    std::string project;
    std::string report;
    std::string out;
    float       seconds = 10.0f;
    // why the benchmark or render cannot run as asked, as its one line;
    // empty when it can. Set only when `enabled`.
    std::string refusal;
};

struct StartupOptions {
    bool start_fullscreen = false;
    bool profile_frames   = false;
    bool swap_stereo      = false;
    int  window_width     = 1920;
    int  window_height    = 1080;

    velumo::PackedColor scene_background       = 0;
    bool                background_from_option = false;
    velumo::PackedColor scene_foreground       = 0;
    bool                foreground_from_option = false;

    bool second_window_enabled = false;
    int  second_window_width   = 960;
    int  second_window_height  = 540;
    int  second_window_display = -1; // -1: windowed

    std::string theme_name;      // empty: the built-in theme
    std::string startup_project; // empty: untitled
    int         quit_after_frames = 0;  // 0: off
    int         audio_buffer_size = -1; // -1: the device's default
    int         audio_sample_rate = -1; // -1: the device's default
    int         frame_rate_cap    = 0;  // 0: the display's refresh rate
    int         scene_density     = 0;  // 0: native
    std::string resource_folder;        // empty: chosen after the loop

    // overrides of the remembered state, applied after it is read
    std::optional<std::string> midi_clock_out_option; // "" = virtual output, "off", or a port
    float                      midi_offset_option = NAN;
    bool                       osc_option_given   = false;
    bool                       osc_option_on      = false;
    int                        osc_port_option    = 0; // 0: none usable given
    std::optional<std::string> osc_host_option;

    BenchmarkRequest benchmark;

    // --list-midi-ports was met; the loop stopped there
    bool list_midi_ports = false;
};

// "--help" or "-h" anywhere in the arguments, also as another option's value
bool help_requested(const std::vector<std::string>& args);

// "Tarnwick 0.5.1", an empty line and the 47 lines of usage, each ending in "\n"
std::string help_text();

// The option loop, first argument to last; logs its warnings as it goes.
StartupOptions parse_command_line(const std::vector<std::string>& args);

} // namespace tarnwick
