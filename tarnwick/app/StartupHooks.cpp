// The arguments and shutdown hooks. The order of the steps is the contract:
// the resource folder is chosen in every mode (the offline render loads from
// it), a benchmark returns before the state file is read so it starts from
// the built-in state, and shutdown frees nothing before the threads that use
// it are joined.
#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/WindowSizes.h"
#include "tarnwick/engine/AudioDeviceSettings.h"

#include <cmath>
#include <cstdio>

#include "tarnwick/app/RunOutputs.h"
#include "tarnwick/app/SeamWiring.h"
#include "tarnwick/app/SetupHook.h"
#include "tarnwick/app/StandardOutput.h"
#include "tarnwick/app/StoppedRun.h"
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/engine/MasterEffect.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/AppStateFile.h"
#include "tarnwick/project/LeftoverTemporaries.h"
#include "tarnwick/project/MIDI.h"
#include "tarnwick/project/MIDIClockOut.h"
#include "tarnwick/project/OSCControl.h"
#include "tarnwick/project/OfflineRender.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ResourceFolder.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

bool        profile_frames         = false;
bool        swap_stereo            = false;
bool        background_from_option = false;
bool        foreground_from_option = false;
bool        second_window_enabled  = false;
std::string theme_name;
std::string startup_project;
int         quit_after_frames = 0;
int         frame_rate_cap    = 0;
int         scene_density     = 0;

StartupOptions startup_options;

LifecycleSeams default_lifecycle_seams() {
    LifecycleSeams seams;
    seams.render_offline = [] {
        connect_project_contexts(); // the project's samples come from the library folder too
        report_empty_seams(StartupPath::offline_render);
        // a path that is no project is said once, by the render's own line
        const ProjectOpener open = [](const std::string& path) {
            return !resolve_project_folder(path).empty() && lifecycle_seams.open_project &&
                   lifecycle_seams.open_project(path);
        };
        return render_offline(audio_sample_rate, audio_buffer_size, open);
    };
    seams.open_project         = [](const std::string& path) { return tarnwick::open_project(path); };
    seams.list_midi_ports      = print_midi_ports;
    seams.stop_recording       = stop_recording;
    seams.close_midi_clock_out = [] { clock_out.close(); };
    seams.close_osc            = [] { osc_control.close(); };
    return seams;
}

LifecycleSeams lifecycle_seams;

namespace {

void apply_to_globals(const StartupOptions& o) {
    fullscreen_request    = o.start_fullscreen;
    profile_frames        = o.profile_frames;
    swap_stereo           = o.swap_stereo;
    window_width          = o.window_width;
    window_height         = o.window_height;
    if (o.background_from_option) current_background = o.scene_background;
    if (o.foreground_from_option) current_foreground = o.scene_foreground;
    background_from_option = o.background_from_option;
    foreground_from_option = o.foreground_from_option;
    second_window_enabled  = o.second_window_enabled;
    second_window_width    = o.second_window_width;
    second_window_height   = o.second_window_height;
    second_window_display  = o.second_window_display;
    theme_name             = o.theme_name;
    startup_project        = o.startup_project;
    quit_after_frames      = o.quit_after_frames;
    audio_buffer_size      = o.audio_buffer_size;
    audio_sample_rate      = o.audio_sample_rate;
    frame_rate_cap         = o.frame_rate_cap;
    scene_density          = o.scene_density;
    if (!o.resource_folder.empty()) resource_folder = o.resource_folder;
    benchmark.enabled = o.benchmark.enabled;
    benchmark.offline = o.benchmark.offline;
    benchmark.project = o.benchmark.project;
    benchmark.report  = o.benchmark.report;
    benchmark.out     = o.benchmark.out;
    benchmark.seconds = o.benchmark.seconds;
}

// the options rank above the remembered state
void override_remembered_state(const StartupOptions& o) {
    if (o.midi_clock_out_option) {
        const bool off           = *o.midi_clock_out_option == "off";
        app_state.midi_clock_out = !off;
        app_state.midi_port      = off ? std::string() : *o.midi_clock_out_option;
    }
    if (!std::isnan(o.midi_offset_option))
        app_state.midi_offset = std::clamp(o.midi_offset_option, -max_midi_offset_ms, max_midi_offset_ms);
    if (o.osc_option_given) app_state.osc = o.osc_option_on;
    if (o.osc_port_option > 0) app_state.osc_port = o.osc_port_option;
    if (o.osc_host_option) {
        std::string why;
        if (!TarnwickOSC::can_listen_on(*o.osc_host_option, &why)) {
            velumo::warning("'--osc-host' '", *o.osc_host_option, "' cannot be listened on ( ", why,
                            " ): the address is not used or remembered. OSC listens on '", app_state.osc_host, "'.");
        } else if (is_loopback_host(*o.osc_host_option)) {
            app_state.osc_host = *o.osc_host_option;
        } else if (!app_state.osc) {
            // nothing listens, so nothing is open: the line says so rather than warn of the network
            osc_run_host = *o.osc_host_option;
            velumo::warning("'--osc-host' '", osc_run_host,
                            "' is not a loopback address, but OSC is off: nothing listens on it. "
                            "the address is not remembered.");
        } else {
            osc_run_host = *o.osc_host_option;
            velumo::warning("'--osc-host' '", osc_run_host,
                            "' is not a loopback address: OSC play and mute are open to the network for this run. "
                            "the address is not remembered.");
        }
    }
    fullscreen_request   = fullscreen_request || app_state.fullscreen;
    app_state.fullscreen = fullscreen_request;
}

// Here rather than in set-up: shutdown saves these back, and a stop may end
// the run before set-up is reached or done.
void take_remembered_view() {
    show_info              = app_state.show_info;
    show_ops               = app_state.show_ops;
    global_settings().grid = app_state.grid;
    global_settings().snap = app_state.snap;
}

template <class Step>
void run_seam(const Step& step) {
    if (step) step();
}

} // namespace

std::optional<int> arguments_hook(const std::vector<std::string>& args) {
    if (help_requested(args)) {
        std::fputs(help_text().c_str(), stdout);
        std::fflush(stdout);
        return 0;
    }
    // Where the console goes depends on the options, on the resource folder
    // they give and on the files the run reads: the lines wait until it is
    // known, and go out at the latest on the way out.
    velumo::hold_console_lines();
    struct HeldLines {
        bool held = true;
        void release() {
            if (held) velumo::release_console_lines();
            held = false;
        }
        ~HeldLines() { release(); }
    } lines;
    startup_options = parse_command_line(args);
    if (startup_options.list_midi_ports) {
        lines.release();
        if (lifecycle_seams.list_midi_ports) {
            lifecycle_seams.list_midi_ports();
        } else {
            velumo::warning("'--list-midi-ports' :: this build has no MIDI ports to list");
        }
        std::fflush(stdout);
        return 0;
    }
    // a benchmark or render that cannot do its work ends here, before any
    // folder, window or device is touched, with its one line
    if (startup_options.benchmark.enabled && !startup_options.benchmark.refusal.empty()) {
        velumo::error(startup_options.benchmark.refusal);
        return 1;
    }
    apply_to_globals(startup_options);

    choose_resource_folder();
    make_resource_folder_absolute();
    const RunInputs inputs = run_inputs(
        startup_options.benchmark.enabled ? startup_options.benchmark.project : startup_options.startup_project,
        samples_path());
    const std::optional<std::string> stream_refusal = route_console_for_outputs(startup_options.benchmark, inputs);
    lines.release();
    if (stream_refusal) {
        velumo::error(*stream_refusal);
        return 1;
    }
    // an output over what the run reads, or into what ships, ends the run before anything is written
    if (const std::optional<std::string> refusal = refuse_outputs_over_inputs(startup_options.benchmark, inputs)) {
        velumo::error(*refusal);
        return 1;
    }
    // what a process that died here left (the opened project's own go when it opens)
    remove_leftover_temporaries(resource_folder, "");

    if (benchmark.offline) {
        if (!lifecycle_seams.render_offline) {
            velumo::error("'--render-offline' :: this build has no offline render");
            return 1;
        }
        return lifecycle_seams.render_offline();
    }
    if (benchmark.enabled) {
        startup_project = benchmark.project;
        take_remembered_view();
        return std::nullopt;
    }
    load_app_state();
    override_remembered_state(startup_options);
    take_remembered_view();
    return std::nullopt;
}

void shutdown_hook() {
    run_seam(lifecycle_seams.stop_recording);
    run_seam(lifecycle_seams.close_midi_clock_out);
    run_seam(lifecycle_seams.close_osc);
    if (!benchmark.enabled) save_app_state();
    report_stopped_run(); // while the scene, whose unsaved edits it keeps, still exists

    // The audio device is closed by now, or, when the run ends in place
    // (velumo/runtime/EndInPlace.h), only silenced: a callback left waiting
    // for the scene lock may still play the scene once it is let go. So the
    // scene is emptied under the lock, into what that callback can play.
    MainThreadSceneLock hold;
    AudioLoopState& audio = audio_loop_state();
    delete audio.master_reverb;
    audio.master_reverb = nullptr;
    // no pointer may be left into a room's plane that the clear frees
    current_scene = &root_scene;
    room_stack.clear();
    root_scene.clear();
    free_samples(sample_list);
}

void reset_startup_globals() {
    benchmark.reset();
    startup_options = StartupOptions{};
    apply_to_globals(startup_options);
    current_background = default_background();
    current_foreground = default_foreground();
    resource_folder.clear();
    reset_app_state();
}

} // namespace tarnwick
