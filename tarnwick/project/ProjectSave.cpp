// Saving projects (see ProjectSave.h).
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ProjectSave.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectState.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/Logging.h"
#include "velumo/core/WriteTarget.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/data/json/JSONSave.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

void osd(const std::string& text) {
    if (project_context.osd_message) project_context.osd_message(text);
}

bool save_failed() {
    osd("SAVE FAILED");
    return false;
}

bool exists_at(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A rename that never replaces an existing entry (a plain rename would
// replace an empty folder of the target's name).
int rename_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (exists_at(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// the plain save of SAVE: in place, or as a new project when that fails
void save_in_place(const std::string& folder) {
    if (folder.empty()) {
        save_as_new_project();
        return;
    }
    if (!save_project(folder)) {
        velumo::warning("could not save to '", folder, "'. saving as a new project instead.");
        save_as_new_project();
    }
}

std::string library_folder() {
    return sample_library_context.library_folder ? sample_library_context.library_folder() : std::string();
}

} // namespace

bool is_shipped_project(const std::string& folder) {
    if (folder.empty() || !project_context.shipped_folders) return false;
    std::error_code ec;
    const fs::path  project = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    for (const std::string& shipped : project_context.shipped_folders()) {
        if (shipped.empty()) continue;
        fs::path data = fs::weakly_canonical(shipped, ec);
        if (ec) continue;
        if (data.filename().empty()) data = data.parent_path(); // "data/" of a folder not there
        const auto [end, _] = std::mismatch(data.begin(), data.end(), project.begin(), project.end());
        if (end == data.end()) return true;
    }
    return false;
}

bool save_project(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        velumo::warning("could not create project folder '", folder, "': ", ec.message());
        return save_failed();
    }
    const std::string file = (fs::path(folder) / project_file_name).string();
    // Where the folder refuses new files the file would be written in place,
    // and a failure part-way would then damage the only copy.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        velumo::warning("'", folder, "' does not accept new files: ", std::strerror(errno));
        velumo::warning("could not save state to '", file, "'");
        return save_failed();
    }
    const fs::path        absolute = fs::absolute(file, ec);
    std::set<std::string> used_samples;
    velumo::JSONObject    state;
    {
        // only the copy of the scene is made under the lock: the audio thread
        // waits for it, so the file is written and synced after letting go
        MainThreadSceneLock lock;
        current_scene->view.pan   = Vec3{view_pan.x, view_pan.y, view_pan.z};
        current_scene->view.scale = view_zoom;
        TarnwickView view         = root_scene.view;
        view.play                 = playing;
        save_state_json(state, global_settings(), view, root_scene);
        for (const TarnwickGeneratorSampler* sampler : collect_sampler_generators())
            used_samples.insert(sampler->sample_name);
    }
    // absolute: the saver would put a relative name next to the program
    if (!velumo::saveJSONObject(&state, ec ? file : absolute.string(), 2)) {
        velumo::warning("could not save state to '", file, "'");
        return save_failed();
    }
    velumo::console("saved state to '", file, "'");
    // what saves killed before their rename left in this folder
    velumo::remove_stale_temporaries(file);
    copy_used_samples(folder, library_folder(), used_samples);
    mark_project_saved();
    set_project_path(folder);
    velumo::console("saved project '", project_path, "'");
    osd("SAVED");
    return true;
}

void rename_project() {
    const bool                       untitled = is_untitled_project(project_path);
    const std::optional<std::string> name     = project_name_for_folder(project_name_text.text);
    const bool                       shipped  = is_shipped_project(project_path);
    if (shipped) {
        velumo::console("'", project_path, "' ships with the program: saving it in the projects folder");
        osd("SHIPPED PROJECT: SAVING A COPY IN THE PROJECTS FOLDER");
    }
    if (!name) {
        if (shipped) {
            save_as_new_project();
        } else {
            save_in_place(project_path);
        }
        return;
    }
    const std::string parent = project_path.empty() || shipped
                                   ? (project_context.projects_folder ? project_context.projects_folder() : "")
                                   : fs::path(project_path).parent_path().string();
    const std::string target = project_folder_path(parent, *name);
    if (target == project_path) {
        save_in_place(project_path);
        return;
    }
    if (exists_at(target)) {
        velumo::warning("'", target, "' already exists. saving as a new project instead.");
        save_as_new_project();
        return;
    }
    if (project_path.empty()) {
        save_in_place(target);
        return;
    }
    if (untitled) {
        const std::string old_path = project_path;
        const int         reason   = rename_without_replacing(old_path, target);
        if (reason != 0) {
            velumo::warning("could not rename '", old_path, "' to '", target, "': ", std::strerror(reason),
                            ". saving as a new project instead.");
            save_as_new_project();
            return;
        }
        velumo::console("renamed project '", old_path, "' to '", target, "'");
        // the move lives in the folder that holds both names: synced, it survives a power cut
        if (const int unsynced = velumo::sync_folder(AT_FDCWD, fs::path(target).parent_path().string()); unsynced != 0)
            velumo::warning("could not sync the folder of '", target, "': ", std::strerror(unsynced));
        set_project_path(target);
        save_in_place(target);
        return;
    }
    std::error_code ec;
    fs::create_directories(parent, ec); // a shipped project's copy may be the projects folder's first
    if (!copy_project_folder(project_path, target)) {
        velumo::warning("saving as a new project instead.");
        save_as_new_project();
        return;
    }
    save_in_place(target);
}

void save_as_new_project() {
    const std::string target =
        unique_untitled_folder(project_context.projects_folder ? project_context.projects_folder() : "");
    std::error_code ec;
    if (!project_path.empty() && fs::is_directory(project_path, ec)) copy_project_folder(project_path, target);
    if (!save_project(target)) velumo::warning("could not save the project to '", target, "'");
}

} // namespace tarnwick
