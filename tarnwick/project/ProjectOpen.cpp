// OPEN and NEW (see ProjectOpen.h).
#include "tarnwick/engine/AudioDeviceSettings.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectPath.h"

#include <filesystem>
#include <mutex>

#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/LeftoverTemporaries.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectState.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/ShippedProjects.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"
#include "velumo/data/json/JSONLoad.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

// the rate new generators are built for: the render's in an offline render,
// else the device's; without either, the loader's default
float load_sample_rate() {
    float rate = 0.0f;
    if (benchmark.offline) {
        rate = static_cast<float>(audio_sample_rate);
    } else if (project_context.device_sample_rate) {
        rate = project_context.device_sample_rate();
    }
    return rate > 0.0f ? rate : TarnwickLoadContext{}.sample_rate;
}

void osd(const std::string& text) {
    if (project_context.osd_message) project_context.osd_message(text);
}

// The steps OPEN and NEW share under the lock before the new state goes in:
// the editor and the room path let go of the scene that is about to go.
void leave_running_scene() {
    if (project_context.end_pending_operations) project_context.end_pending_operations();
    room_stack.clear();
    solo          = false;
    current_scene = &root_scene;
    if (project_context.reset_editor_state) project_context.reset_editor_state();
}

void show_root_view() {
    view_pan  = ViewPan{root_scene.view.pan.x, root_scene.view.pan.y, root_scene.view.pan.z};
    view_zoom = root_scene.view.scale;
}

} // namespace

bool open_project(const std::string& path) {
    const std::string folder = resolve_project_folder(path);
    if (folder.empty()) {
        velumo::warning("'", velumo::quoted_name(path), "' is not a project ( a `", project_extension,
                        "` folder holding `",
                        project_file_name, "` ). nothing changes.");
        osd("OPEN REFUSED ( NOT A PROJECT )"); // the log line names the folder
        return false;
    }

    // what a process that died saving or recording here left (never in a
    // shipped project, which nothing writes into)
    if (!is_shipped_project(folder)) remove_leftover_temporaries("", folder);

    SampleList fresh = load_samples(folder);
    // A stop cut the loading short: the project is not opened without the
    // samples it did not wait for (each of their generators would say it is
    // silent), and the run that ends says what it left, on its one line.
    if (velumo::stop_signal() != 0) {
        free_samples(fresh);
        return false;
    }
    TarnwickLoadContext context;
    context.sample_rate = load_sample_rate();
    context.find_sample = [&fresh](const std::string& name) { return find_sample_in(fresh, name); };

    auto              state = std::make_unique<ProjectState>();
    const std::string file  = (fs::path(folder) / project_file_name).string();
    // absolute, so the loader never looks for it in the data folder instead
    std::error_code   ec;
    const fs::path    absolute = fs::absolute(file, ec);
    auto              object   = velumo::loadJSONObject(ec ? file : absolute.string());
    if (!object) {
        velumo::warning("could not load state from '", velumo::quoted_name(file), "'");
        free_samples(fresh);
        return false;
    }
    const bool loaded = load_state_json(*object, context, *state);
    object.reset();
    if (!loaded) {
        velumo::warning("could not load state from '", velumo::quoted_name(file),
                        "'. current state is left untouched.");
        state.reset(); // its entities hold players over `fresh`
        free_samples(fresh);
        return false;
    }
    velumo::console("loaded state from '", velumo::quoted_name(file), "'");

    {
        MainThreadSceneLock lock;
        leave_running_scene();
        global_settings() = state->settings;
        transport_clock().restart_for_new_project();
        playing = state->view.play;
        root_scene.swap(state->scene);
        state->scene.clear(); // the old project's entities
        sample_list.swap(fresh);
        show_root_view();
        next_entity_id = state->id_counter;
        root_scene.prepare_caches();
        mark_project_saved();
        set_project_path(folder);
    }
    free_samples(fresh); // the old samples: nothing plays them any more

    velumo::console("opened project '", velumo::quoted_name(project_path), "'");
    osd("OPENED");
    return true;
}

void new_project() {
    SampleList fresh = load_samples("");
    {
        MainThreadSceneLock lock;
        leave_running_scene();
        TarnwickGlobalSettings& settings = global_settings();
        app_state.snap      = settings.snap;
        app_state.grid      = settings.grid;
        app_state.show_info = show_info;
        app_state.show_ops  = show_ops;
        settings            = TarnwickGlobalSettings{};
        settings.snap       = app_state.snap;
        settings.grid       = app_state.grid;

        TarnwickScene empty;
        root_scene.swap(empty);
        empty.clear();
        transport_clock().restart_for_new_project();
        show_root_view();
        sample_list.swap(fresh);
        playing        = root_scene.view.play;
        next_entity_id = 1;
        root_scene.prepare_caches();
        mark_project_saved();
        set_project_path("");
    }
    free_samples(fresh);
    osd("NEW PROJECT");
}

} // namespace tarnwick
