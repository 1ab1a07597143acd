#pragma once
// The application's `arguments` and `shutdown` hooks and the start-up
// globals the command line fills.
//
// `arguments` runs once, before `settings`, before any window, audio device
// or other thread exists: it answers --help and --list-midi-ports, parses the
// options, ends a benchmark or render the options refused (one error line,
// status 1), chooses the resource folder, hands --render-offline to the
// offline render, and otherwise reads `app-state.json` and lets the options
// override it (option, then file, then built-in default). It returns the
// process exit status when the run ends there, so it can be tested without
// ending the test; the program's sketch callback does the exit.
//
// `shutdown` runs once after the framework's subsystems (the audio device
// first) have shut down: recording, MIDI clock out and OSC stop (each joins
// its thread), the state file is written (not in a benchmark), a run that a
// stop signal ended says what it left (StoppedRun.h), then the reverb, the
// scene and the samples those threads used are freed.
//
// Parts built in other places reach the hooks through `lifecycle_seams`; an
// empty seam is skipped (or, for the two that end the run, reported).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/app/CommandLine.h"

namespace tarnwick {

// Start-up globals of the command line that no other unit owns (the window
// sizes, the fullscreen request and the second window's size and display are
// WindowSizes.h's, the audio sizes AudioDeviceSettings.h's, the colours
// ViewState.h's).
extern bool        profile_frames;         // --profile-frames
extern bool        swap_stereo;            // --swap-stereo, read by the audio hook
extern bool        background_from_option; // current_background came from --background-color=
extern bool        foreground_from_option; // current_foreground came from --foreground-color=
extern bool        second_window_enabled;
extern std::string theme_name;      // empty: the built-in theme
extern std::string startup_project; // empty: untitled; the benchmark's project in a benchmark
extern int         quit_after_frames; // 0: off
extern int         frame_rate_cap;    // 0: the display's refresh rate
extern int         scene_density;     // 0: native

// the command line as parsed; its benchmark request is copied into the
// benchmark record (`benchmark`, Benchmark.h), whose `enabled` flag the
// rest of the run reads
extern StartupOptions startup_options;

// What the hooks call in parts that live elsewhere; tests fill the slots
// with recorders. Empty in a fresh process: the program's `arguments`
// callback fills them with `default_lifecycle_seams()` (SeamWiring.h), the
// real ones: the offline render (which opens its project through
// `open_project` and checks its seams first), the MIDI listing, the
// recorder, MIDI clock out, OSC and opening a project.
struct LifecycleSeams {
    std::function<void()> list_midi_ports;      // print the MIDI ports (the MIDI library's own listing)
    std::function<int()>  render_offline;       // render the `benchmark` project; the exit status
    std::function<bool(const std::string&)> open_project; // open a project folder into the running state
    std::function<void()> stop_recording;       // end a running recording, file finished
    std::function<void()> close_midi_clock_out; // clock thread joined, MIDI stop sent, port closed
    std::function<void()> close_osc;            // receiver closed, its queue emptied
};
extern LifecycleSeams lifecycle_seams;
LifecycleSeams        default_lifecycle_seams();

// The arguments hook: nothing when start-up goes on, else the exit status.
std::optional<int> arguments_hook(const std::vector<std::string>& args);

// The shutdown hook.
void shutdown_hook();

// Test support: every start-up global, the benchmark record, the app state
// and the resource folder back to their values before `arguments`.
void reset_startup_globals();

} // namespace tarnwick
