// Start-up: see Startup.h. Each step of AppInit is one function below, in
// the order AppInit calls them.
#include "velumo/runtime/Startup.h"

#include <csignal>
#include <string>
#include <vector>

#include "velumo/audio/PAudio.h"
#include "velumo/core/AllocatorThresholds.h"
#include "velumo/core/Logging.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/runtime/ApplicationName.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/DestroyedWindow.h"
#include "velumo/runtime/LostDisplay.h"
#include "velumo/runtime/MainAudioSettings.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/SettingChecks.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchSettings.h"
#include "velumo/runtime/StartupReport.h"
#include "velumo/runtime/SubsystemHIDEvents.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/SubsystemRegistry.h"
#include "velumo/runtime/SubsystemWalk.h"
#include "velumo/shapes/VideoHooks.h"

namespace velumo {

std::string executable_path;

SubsystemGraphics* (*create_subsystem_graphics_callback)() = nullptr;
SubsystemAudio* (*create_subsystem_audio_callback)()       = nullptr;

SubsystemOwnership subsystem_ownership;

namespace {

constexpr const char* APPLICATION_VERSION    = "1.0";
constexpr const char* APPLICATION_IDENTIFIER = "org.velumo.sketch";

// ---- settings phase --------------------------------------------------------

// Under a file-size limit (`ulimit -f`) the kernel ends a process at its
// first write past the limit, losing everything not yet saved. Ignored, that
// write fails with EFBIG instead, and every writer reports it and keeps what
// it had, as on a full disk. First of all, so that a sketch's `arguments`
// (which may already write files) is covered too.
void ignore_file_size_signal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

// The stop signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM) only set a flag (see StopSignals.h) from here
// on, also for a sketch's `arguments`, which may render or wait for a FIFO's
// reader; the frame loop ends the run on it. Before any other thread exists,
// so that this (the main) thread is the one each stop is sent on to.
void take_stop_signals() { install_stop_signal_handlers(); }

void remember_executable_path(int argc, char** argv) {
    if (argc > 0 && argv != nullptr && argv[0] != nullptr) executable_path = argv[0];
}

std::vector<std::string> argument_list(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; argv != nullptr && i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
    return arguments;
}

// A shaped window's title bar would be drawn around the shape's bounds.
void apply_shaped_window() {
    if (!is_set_true(shaped_window)) return;
    if (!borderless.is_set()) {
        borderless = true;
    } else if (!borderless.get()) {
        warning("shaped_window + explicit borderless(false): titlebar on a shaped window is degenerate");
    }
}

// ---- creating the subsystems -------------------------------------------------

void dispatch_renderer_id() {
    switch (renderer) {
    case RENDERER_OPENGL_3_3_CORE:
        subsystem_graphics           = create_subsystem_graphics_opengl();
        subsystem_ownership.graphics = subsystem_graphics != nullptr;
        break;
    case RENDERER_OPENGL_2_0:
    case RENDERER_OPENGL_ES_3_0:
    case RENDERER_OPENGL_ES_2_0: {
        const char* version = renderer == RENDERER_OPENGL_2_0      ? "OPENGL_2_0"
                              : renderer == RENDERER_OPENGL_ES_3_0 ? "OPENGL_ES_3_0"
                                                                   : "OPENGL_ES_2_0";
        error("RENDERER_", version, " requires `", version, "` to be defined e.g `-D", version,
              "` in CLI or `set(VELUMO_OPENGL_VERSION \"", version,
              "\")` in `CMakeLists.txt`; falling back to the compiled-in default renderer.");
        break;
    }
    case RENDERER_SDL_2D:
        // the main graphics draws straight into the window; only a sketch that asked for a buffer is told so
        if (render_to_buffer.is_set() && render_to_buffer.get()) {
            warning("RENDERER_SDL_2D: rendering main graphics to buffer is not supported, disabling.");
        }
        render_to_buffer.force(false);
        subsystem_graphics           = create_subsystem_graphics_sdl2d();
        subsystem_ownership.graphics = subsystem_graphics != nullptr;
        break;
    default: warning("using custom renderer: ", renderer); break;
    }
}

void create_graphics_subsystem() {
    if (!is_set_true(enable_graphics)) {
        report("graphics disabled.");
        return;
    }
    if (renderer > OBJ) {
        report("setting renderer from parameter `size()` ( or `velumo::renderer` ).");
        dispatch_renderer_id();
    }
    if (subsystem_graphics == nullptr) {
        if (create_subsystem_graphics_callback) {
            report("creating graphics subsystem with callback.");
            subsystem_graphics = create_subsystem_graphics_callback();
        } else {
            report("using default graphics subsystem ( no custom graphics subsystem provided ).");
            subsystem_graphics = create_subsystem_graphics_opengl();
        }
        subsystem_ownership.graphics = true;
        if (subsystem_graphics == nullptr) {
            report("did not create graphics subsystem.");
            return;
        }
    } else {
        report("client provided graphics subsystem ( including `size()` ).");
    }
    report_created_subsystem("graphics", *subsystem_graphics);
    add_subsystem(subsystem_graphics);
}

void create_audio_subsystem() {
    if (!is_set_true(enable_audio)) {
        report("audio disabled.");
        return;
    }
    if (subsystem_audio == nullptr) {
        if (create_subsystem_audio_callback) {
            report("creating audio subsystem via callback.");
            subsystem_audio = create_subsystem_audio_callback();
        } else {
            report("no audio subsystem provided, using default ( SDL ).");
            subsystem_audio = create_subsystem_audio_sdl();
        }
        subsystem_ownership.audio = true;
        if (subsystem_audio == nullptr) report("did not create audio subsystem.");
    } else {
        report("client provided audio subsystem.");
    }
    report("adding audio subsystem.");
    if (subsystem_audio == nullptr) return;
    report_created_subsystem("audio", *subsystem_audio);
    add_subsystem(subsystem_audio);
}

void create_libraries_subsystem() {
    if (is_set_false(enable_libraries)) {
        report("libraries disabled.");
        return;
    }
    if (subsystem_libraries != nullptr) {
        report("client provided library subsystem.");
    } else {
        subsystem_libraries           = create_subsystem_libraries();
        subsystem_ownership.libraries = true;
    }
    report_created_subsystem("libraries", *subsystem_libraries);
    add_subsystem(subsystem_libraries);
}

void create_hid_events_subsystem() {
    if (is_set_false(enable_events)) {
        report("HID events disabled.");
        return;
    }
    if (subsystem_hid_events != nullptr) {
        report("client provided HID events subsystem.");
    } else {
        subsystem_hid_events           = create_subsystem_hid_events();
        subsystem_ownership.hid_events = true;
    }
    report_created_subsystem("HID events", *subsystem_hid_events);
    add_subsystem(subsystem_hid_events);
}

// ---- platform ----------------------------------------------------------------

// The line a user reads when the platform's video or audio will not start:
// what cannot work, the reason SDL gave, and what to do about it. Without a
// reachable display SDL's video fails, and "couldn't initialize platform
// backend" told no one that a display was missing.
void report_platform_failure(const SubsystemFlags& flags, const std::string& what) {
    std::string reason = platform::platform_error();
    if (reason.empty()) reason = "it gave no reason";
    if (flags.video) {
        // a driver the user named is what failed, whatever DISPLAY says
        if (const std::string driver = platform::requested_video_driver(); !driver.empty()) {
            error("no window can be opened ( ", what, " ): SDL's video would not start: ", reason,
                  ". SDL_VIDEODRIVER='", one_line_name(driver),
                  "' chose the driver: unset it, or name one that shows windows here (x11, wayland).");
            return;
        }
        error("no window can be opened ( ", what, " ): SDL's video would not start: ", reason,
              ". Run it on a desktop, or set DISPLAY to a running X server (Xvfb will do).");
    } else if (flags.audio) {
        error("no sound can be played ( ", what, " ): SDL's audio would not start: ", reason,
              ". SDL_AUDIODRIVER=dummy runs it without sound.");
    } else {
        error("cannot start ", what, ": SDL would not start: ", reason, ".");
    }
}

// Starts the platform parts one record needs; false (with the error line)
// when they cannot start.
bool initialize_platform_part(const Subsystem& subsystem) {
    const SubsystemFlags flags = subsystem.get_flags();
    if (sdl_init_subsystems(flags)) {
        report_initialized_subsystem(subsystem);
        return true;
    }
    report_platform_failure(flags, name_or_unknown(subsystem));
    return false;
}

bool initialize_platform_deferred() {
    report(format_label("init subsystems"), "deferred initialization of client-side subsystems.");
    if (subsystem_graphics && subsystem_graphics->get_flags && !initialize_platform_part(*subsystem_graphics)) {
        return false;
    }
    for (const Subsystem* subsystem : {static_cast<Subsystem*>(subsystem_audio), subsystem_hid_events}) {
        if (subsystem && subsystem->get_flags) initialize_platform_part(*subsystem);
    }
    report(format_label(""), "(client-side subsystems)");
    for_each_registered([](Subsystem& subsystem) {
        if (subsystem.get_flags && is_client_side(&subsystem)) initialize_platform_part(subsystem);
    });
    return true;
}

bool initialize_platform_at_once() {
    report(format_label("init subsystems"), "initializing all subsystems at once.");
    SubsystemFlags all;
    for_each_registered([&all](Subsystem& s) {
        if (s.get_flags == nullptr) return;
        const SubsystemFlags flags = s.get_flags();
        all.video |= flags.video;
        all.audio |= flags.audio;
        all.events |= flags.events;
        all.gamepad |= flags.gamepad;
        all.camera |= flags.camera;
    });
    if (sdl_init(all)) return true;
    report_platform_failure(all, "the sketch");
    return false;
}

void measure_display() {
    if (subsystem_graphics == nullptr) return;
    report_video_header();
    int measured_width  = 0;
    int measured_height = 0;
    get_display_size(measured_width, measured_height);
    if (measured_width < 1 || measured_height < 1) {
        warning(format_label("setting display size to window size"), width, " x ", height, " px");
        display_width  = static_cast<int>(width);
        display_height = static_cast<int>(height);
    } else {
        display_width  = measured_width;
        display_height = measured_height;
        report_display_resolution(display_width, display_height);
    }
    print_video_capabilities();
    if (width == -1) width = static_cast<float>(display_width);
    if (height == -1) height = static_cast<float>(display_height);
}

// ---- bringing the subsystems up -------------------------------------------------

// Whether the graphics subsystem's init failed: it then has no window or
// context, and the run would go on unseen, drawing into nothing, until
// killed (a video driver the user named can start and still make no
// window, as SDL's `dummy` makes no OpenGL one).
bool graphics_init_failed = false;

void init_subsystems() {
    graphics_init_failed = false;
    for_each_registered([](Subsystem& s) {
        if (s.init == nullptr || s.init()) return;
        if (&s == subsystem_graphics) {
            graphics_init_failed = true;
            return;
        }
        warning("couldn't initialize subsystem.");
    });
}

// The one line of a run whose window could not be made, with the reason
// the graphics subsystem left in SDL's error.
void report_window_failure() {
    std::string reason = platform::platform_error();
    if (reason.empty()) reason = "it gave no reason";
    error("no window can be opened ( ", name_or_unknown(*subsystem_graphics), " ): ", reason, ".");
}

void create_main_graphics() {
    if (!is_set_true(enable_graphics) || subsystem_graphics == nullptr) return;
    if (subsystem_graphics->create_graphics) {
        g = subsystem_graphics->create_graphics(render_to_buffer.is_set() ? render_to_buffer.get() : true);
    }
    if (renderer == RENDERER_2D) profile(PROFILE_2D);
    if (renderer == RENDERER_3D) profile(PROFILE_3D);
    sdl_set_window_title(application_name(executable_path));
}

void create_main_audio_device() {
    if (!is_set_true(enable_audio)) return;
    if (!is_set_true(enable_graphics) && !audio_settings.threaded) {
        warning("headless mode forces audio onto a dedicated thread ( non-threaded audio cannot be pumped "
                "without a frame loop ).");
        audio_settings.threaded = true;
    }
    if (subsystem_audio && subsystem_audio->create_audio_device) {
        a = subsystem_audio->create_audio_device(audio_settings);
    }
}

void run_setup_pre() {
    initialized = true;
    for_each_registered([](Subsystem& s) {
        if (s.setup_pre) s.setup_pre();
    });
}

void adopt_main_graphics_size() {
    PGraphics* graphics = g.get();
    if (graphics == nullptr || !is_set_true(enable_graphics)) return;
    width  = graphics->width;
    height = graphics->height;
    allocate_pixel_buffer();
}

// Opening the window, its GL context and the audio device each take seconds
// on a loaded machine, and nothing looks at a stop while one runs. A stop
// that came during a step is taken at the look after it and ends the run
// there, as it would end the frame loop (the sketch's shutdown still runs
// and says what the stop left; run_sketch gives the stop's status), but only
// when that look comes within the stop's grace (StopWatchdog.h): a step that
// outlasts it, as the making of the window and its GL context often does,
// leaves the stop to the watch, which ends the program by the signal, with
// no shutdown. setup() is not called either way.
platform::AppResult stopped_during_start_up() { return platform::AppResult::Success; }

} // namespace

platform::AppResult AppInit(void**, int argc, char** argv) {
    ignore_file_size_signal();
    fix_allocator_thresholds(); // before the GL driver's first allocation
    take_stop_signals();
    remember_executable_path(argc, argv);
    install_sketch_callbacks();
    call_arguments(argument_list(argc, argv));
    call_settings();
    apply_shaped_window();
    report_version_block();
    settings_locked = true;

    create_graphics_subsystem();
    create_audio_subsystem();
    create_libraries_subsystem();
    create_hid_events_subsystem();
    const bool platform_ready = defer_subsystem_init ? initialize_platform_deferred() : initialize_platform_at_once();
    if (!platform_ready) return platform::AppResult::Failure;
    end_run_on_display_loss();
    stop_run_on_destroyed_window();
    if (take_stop_signal() != 0) return stopped_during_start_up();

    measure_display();
    const std::string name = application_name(executable_path);
    sdl_set_app_metadata(name.c_str(), APPLICATION_VERSION, APPLICATION_IDENTIFIER);
    init_subsystems();
    if (graphics_init_failed) {
        report_window_failure();
        return platform::AppResult::Failure;
    }
    if (take_stop_signal() != 0) return stopped_during_start_up();
    create_main_graphics();
    if (take_stop_signal() != 0) return stopped_during_start_up();
    create_main_audio_device();
    if (take_stop_signal() != 0) return stopped_during_start_up();
    report_vertex_size();
    run_setup_pre();
    adopt_main_graphics_size();
    report_registered_subsystems();
    capture_init();
    return platform::AppResult::Continue;
}

} // namespace velumo
