// Saving projects (see ProjectSave.h).
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ProjectSave.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/LeftoverTemporaries.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectState.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/SavedFileLines.h"
#include "tarnwick/project/SavedSamples.h"
#include "tarnwick/project/ShippedProjects.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/WriteTarget.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/data/json/JSONWriter.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

void osd(const std::string& text) {
    if (project_context.osd_message) project_context.osd_message(text);
}

// A save that a stop signal ended falls back to nothing: the run is ending,
// and keeps the unsaved edits itself (StoppedRun.h). A stop held for the
// key that asked for the save (a CTRL+s just before CTRL+C) does not end it.
bool stopped() { return velumo::stop_signal_unless_held() != 0; }

// said only of a failure: a stop ends a save without a word
bool save_failed() {
    if (!stopped()) osd("SAVE FAILED");
    return false;
}

bool exists_at(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A failed save removes the folder it made for the project, with whatever
// a copy had put in it: an empty or half-filled untitled folder would pile
// up in the projects folder with every failure. Only ever given a folder
// that was not there before this save began.
void remove_made_folder(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) velumo::warning("could not remove '", velumo::quoted_name(folder), "' that the failed save made: ",
                            ec.message());
}

// Removes the folders in `made` (outermost first) that are still empty,
// innermost first.
void remove_empty_made_folders(const std::vector<std::string>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str()); // each only while empty
}

// Creates `folder` with its missing parents, each synced into the folder
// that holds it; `made` (when given) receives the folders it made,
// outermost first, for the save to remove should it end without a project.
// When a step fails, the folders this call made go again: a later save
// would find them there and take them for lasting ones.
int create_folders_or_none(const std::string& folder, std::vector<std::string>* made = nullptr) {
    std::vector<std::string> created;
    const int                reason = velumo::create_folders_synced(folder, &created);
    if (reason != 0) {
        remove_empty_made_folders(created);
        return reason;
    }
    if (made != nullptr) *made = std::move(created);
    return 0;
}

// Puts back the folder a rename moved when the rename cannot be made to
// last: the session goes on where it was. Should that fail too, the project
// is where the rename left it, and the session follows it there.
void move_back(const std::string& moved, const std::string& original) {
    if (const int reason = velumo::rename_without_replacing(moved, original); reason != 0) {
        velumo::warning("could not move '", moved, "' back to '", original, "': ", std::strerror(reason));
        set_project_path(moved);
        return;
    }
    velumo::console("moved project '", moved, "' back to '", original, "'");
    if (const int unsynced = velumo::sync_folder(AT_FDCWD, fs::path(original).parent_path().string()); unsynced != 0)
        velumo::warning("could not sync the folder of '", original, "': ", std::strerror(unsynced));
}

// the plain save of SAVE: in place, or as a new project when that fails
void save_in_place(const std::string& folder) {
    if (folder.empty()) {
        save_as_new_project();
        return;
    }
    if (!save_project(folder) && !stopped()) {
        velumo::warning("could not save to '", velumo::quoted_name(folder), "'. saving as a new project instead.");
        save_as_new_project();
    }
}

std::string library_folder() {
    return sample_library_context.library_folder ? sample_library_context.library_folder() : std::string();
}

// Whether `file` holds `text` as the save wrote it: a write that failed
// only at its folder's sync has already replaced the previous file.
bool holds_text(const std::string& file, const std::string& text) {
    std::string on_disk, reason;
    return velumo::read_file(file, on_disk, reason) && on_disk == text;
}

} // namespace

void running_project_json(velumo::JSONObject& state, std::set<std::string>* used_samples) {
    MainThreadSceneLock lock;
    current_scene->view.pan   = Vec3{view_pan.x, view_pan.y, view_pan.z};
    current_scene->view.scale = view_zoom;
    TarnwickView view         = root_scene.view;
    view.play                 = playing;
    save_state_json(state, global_settings(), view, root_scene);
    if (used_samples == nullptr) return;
    for (const TarnwickGeneratorSampler* sampler : collect_sampler_generators())
        used_samples->insert(sampler->sample_name);
}

namespace {

bool write_into_folder(const std::string& folder, const std::string& named, const std::string& copy_of,
                       SavedFileLines& lines);

// Every step of a save into `folder` but making it the session's project:
// project.json, the folders' syncs and the used library samples, then the
// check that the samples it names stand in it whole, those of the project
// `copy_of` too when the folder is that project or holds its copy ("" when
// it holds neither). `named` is the name the folder keeps: `folder` itself,
// or the one a hidden folder is built to take, which its failures name.
// What it wrote is told through `lines`: as it stands when the folder stood
// under its kept name before the save, else held for the caller to say once
// the folder has that name.
bool write_project(const std::string& folder, const std::string& named, const std::string& copy_of,
                   SavedFileLines& lines) {
    if (is_shipped_project(folder)) {
        velumo::warning("'", velumo::quoted_name(folder), "' ships with the program: nothing is written into it");
        return save_failed();
    }
    std::vector<std::string> made;
    if (const int reason = create_folders_or_none(folder, &made); reason != 0) {
        velumo::warning("could not create project folder '", velumo::quoted_name(named), "': ", std::strerror(reason));
        return save_failed();
    }
    // what a save writes into a folder that stood already stays whatever
    // follows: each line comes as its file stands, before the verdict
    if (made.empty() && named == folder) lines.say(folder);
    if (write_into_folder(folder, named, copy_of, lines)) return true;
    // A save that made the project's folder and then failed or was stopped
    // takes it away again, with what it wrote there: an empty or half-filled
    // folder under the project's name would look like a project.
    if (!made.empty()) {
        remove_made_folder(made.front());
        lines.forget();
    }
    return false;
}

// The steps of `write_project` once the folder stands.
bool write_into_folder(const std::string& folder, const std::string& named, const std::string& copy_of,
                       SavedFileLines& lines) {
    const std::string file  = (fs::path(folder) / project_file_name).string();
    const std::string shown = (fs::path(named) / project_file_name).string(); // the file as the user will know it
    // Where the folder refuses new files the file would be written in place,
    // and a failure part-way would then damage the only copy.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        velumo::warning("'", velumo::quoted_name(named), "' does not accept new files: ", std::strerror(errno));
        velumo::warning("could not save state to '", velumo::quoted_name(shown), "'");
        return save_failed();
    }
    std::set<std::string> used_samples;
    velumo::JSONObject    state;
    running_project_json(state, &used_samples);
    std::string text;
    try {
        text = velumo::write_json_object(state, 2, 0);
    } catch (const std::bad_alloc&) {
        velumo::warning("could not save state to '", velumo::quoted_name(shown), "': out of memory");
        return save_failed();
    }
    const bool had_file = exists_at(file);
    // The writer's own line would name `file`, which in a new project lies
    // in a hidden folder gone by the time the line is read: this line names
    // the file where the user will find it.
    std::string failure;
    if (!velumo::write_file_atomically_quietly(file, text, failure)) {
        // no rename undoes itself: say what the folder holds now
        if (!stopped() && holds_text(file, text)) {
            velumo::warning("could not save state to '", velumo::quoted_name(shown),
                            "': it is written, but its folder is not synced, so it may not last a power cut",
                            had_file ? "; the previous file is replaced" : "", " ( ", failure, " )");
        } else if (!stopped()) {
            velumo::warning("could not save state to '", velumo::quoted_name(shown), "': ", failure);
        }
        return save_failed();
    }
    lines.add("saved state to ", project_file_name);
    // what saves killed before their rename left in this folder
    velumo::remove_stale_temporaries(file);
    // the folder's own name, made by this save or by the one that chose it
    fs::path holder = velumo::kernel_normal_path(folder);
    if (!holder.has_filename()) holder = holder.parent_path(); // "a.tarnwick/"
    holder = holder.parent_path();
    if (const int unsynced = velumo::sync_folder(AT_FDCWD, holder.empty() ? "." : holder.string()); unsynced != 0) {
        velumo::warning("could not sync the folder that holds '", velumo::quoted_name(named), "': ",
                        std::strerror(unsynced));
        return save_failed();
    }
    // a folder that folds case may have taken two samples' copies for one
    return (copy_used_samples(folder, library_folder(), used_samples, &lines, named) &&
            saved_samples_stand_whole(folder, copy_of, library_folder(), used_samples, named)) ||
           save_failed();
}

// the save counts: the session is in `folder` now
bool saved_in(const std::string& folder) {
    mark_project_saved();
    set_project_path(folder);
    velumo::console("saved project '", velumo::quoted_name(project_path), "'");
    osd("SAVED");
    return true;
}

} // namespace

bool save_project(const std::string& folder) {
    SavedFileLines lines;
    if (!write_project(folder, folder, folder == project_path ? project_path : std::string(), lines)) return false;
    // a folder the save made says what it holds once all of it stands
    lines.say(folder);
    return saved_in(folder);
}

namespace {

std::string build_new_folder(const std::string& parent, const std::string& named,
                             const std::function<std::string(TemporaryFolder&, int&)>& take, int& refused);

std::string projects_folder() { return project_context.projects_folder ? project_context.projects_folder() : ""; }

// A save into a new folder in `parent` (SAVE AS NEW, SAVE under a new name):
// the folder is built under a hidden name (LeftoverTemporaries.h), with the
// open project's folder copied into it and the save written, and only then
// takes the name `take` gives it (a rename that replaces nothing), so that
// no failure or death leaves a half-filled project behind. A failure before
// then names the folder `named`, the name it was to take: the hidden one is
// gone by the time anyone reads the line. The new project's folder, or
// empty when the save failed; `refused` is the errno of a name that could
// not be taken (EEXIST when it was).
std::string save_into_new_folder(const std::string& parent, const std::string& named,
                                 const std::function<std::string(TemporaryFolder&, int&)>& take, int& refused) {
    refused = 0;
    // a project may be the projects folder's first, whose own name must last too
    std::vector<std::string> made;
    if (const int unmade = parent.empty() ? 0 : create_folders_or_none(parent, &made); unmade != 0) {
        velumo::warning("could not create the folder '", parent, "': ", std::strerror(unmade));
        save_failed();
        return "";
    }
    const std::string saved = build_new_folder(parent, named, take, refused);
    // a save that ends without its project (a stop, a failure) leaves no
    // folder it made to hold one
    if (saved.empty()) remove_empty_made_folders(made);
    return saved;
}

// The new folder built under its hidden name and named: see save_into_new_folder.
std::string build_new_folder(const std::string& parent, const std::string& named,
                             const std::function<std::string(TemporaryFolder&, int&)>& take, int& refused) {
    TemporaryFolder building(parent, new_project_temporary_prefix);
    if (building.path().empty()) {
        velumo::warning("could not create a folder in '", parent, "': ", std::strerror(building.reason()));
        save_failed();
        return "";
    }
    std::error_code ec;
    // a new project without the old one's samples and recordings would be a loss, not a save
    const bool copied = !project_path.empty() && fs::is_directory(project_path, ec);
    if (stopped()) return "";
    const bool copy_failed = copied && !copy_project_folder(project_path, building.path(), named);
    // a failed write has said SAVE FAILED itself; what it wrote goes with the hidden folder
    SavedFileLines lines;
    if (copy_failed || !write_project(building.path(), named, copied ? project_path : std::string(), lines)) {
        if (stopped()) return "";
        velumo::warning("could not save the project to '", parent, "'");
        if (copy_failed) save_failed();
        return "";
    }
    const std::string target = take(building, refused);
    if (refused != 0) {
        velumo::warning("could not name the new project '", velumo::quoted_name(target), "': ", std::strerror(refused));
        save_failed();
        return "";
    }
    // its name lives in the folder that holds it
    if (const int unsynced = velumo::sync_folder(AT_FDCWD, parent); unsynced != 0) {
        velumo::warning("could not sync the folder that holds '", velumo::quoted_name(target), "': ",
                        std::strerror(unsynced));
        remove_made_folder(target);
        save_failed();
        return "";
    }
    if (copied) velumo::console("copied project '", velumo::quoted_name(project_path), "' to '",
                                velumo::quoted_name(target), "'");
    lines.say(target);
    saved_in(target);
    return target;
}

// SAVE under a typed name into the new folder `target`, or as a new project
// when that fails
void save_as_named_folder(const std::string& parent, const std::string& target) {
    const auto take = [&](TemporaryFolder& building, int& reason) {
        reason = building.place(target);
        return target;
    };
    int refused = 0;
    if (!save_into_new_folder(parent, target, take, refused).empty() || stopped()) return;
    velumo::warning(refused == EEXIST ? "'" + target + "' already exists. saving as a new project instead."
                                      : std::string("saving as a new project instead."));
    save_as_new_project();
}

// SAVE: `shipped` projects go to the projects folder, as a named copy or a new one
void save_under_typed_name(bool shipped) {
    const bool                       untitled = is_untitled_project(project_path);
    const std::optional<std::string> name     = project_name_for_folder(project_name_text.text);
    if (!name) {
        if (shipped) {
            save_as_new_project();
        } else {
            save_in_place(project_path);
        }
        return;
    }
    const std::string parent =
        project_path.empty() || shipped ? projects_folder() : fs::path(project_path).parent_path().string();
    const std::string target = project_folder_path(parent, *name);
    if (target == project_path) {
        // a shipped project's folder may lie in the projects folder while its
        // files lead into the demo: under its own name it is a new copy
        if (shipped) {
            save_as_new_project();
        } else {
            save_in_place(project_path);
        }
        return;
    }
    if (exists_at(target)) {
        velumo::warning("'", velumo::quoted_name(target), "' already exists. saving as a new project instead.");
        save_as_new_project();
        return;
    }
    if (project_path.empty()) {
        save_as_named_folder(parent, target);
        return;
    }
    if (untitled && !shipped) {
        const std::string old_path = project_path;
        const int         reason   = velumo::rename_without_replacing(old_path, target);
        if (reason != 0) {
            velumo::warning("could not rename '", velumo::quoted_name(old_path), "' to '", velumo::quoted_name(target),
                            "': ", std::strerror(reason),
                            ". saving as a new project instead.");
            save_as_new_project();
            return;
        }
        velumo::console("renamed project '", velumo::quoted_name(old_path), "' to '", velumo::quoted_name(target), "'");
        // the move lives in the folder that holds both names: synced, it survives a power cut
        const int unsynced = velumo::sync_folder(AT_FDCWD, fs::path(target).parent_path().string());
        if (unsynced != 0) {
            velumo::warning("could not sync the folder of '", velumo::quoted_name(target), "': ",
                            std::strerror(unsynced));
            move_back(target, old_path);
            save_failed();
            velumo::warning("saving as a new project instead.");
            save_as_new_project();
            return;
        }
        set_project_path(target);
        save_in_place(target); // the user's folder, moved: kept whatever happens
        return;
    }
    save_as_named_folder(parent, target);
}

} // namespace

void rename_project() {
    const bool shipped = is_shipped_project(project_path);
    if (!shipped) {
        save_under_typed_name(false);
        return;
    }
    const std::string shipped_path = project_path;
    velumo::console("'", velumo::quoted_name(shipped_path),
                    "' ships with the program: saving it in the projects folder");
    osd("SHIPPED PROJECT: SAVING A COPY IN THE PROJECTS FOLDER");
    save_under_typed_name(true);
    // the copy is the open project now: later saves and recordings go there, and the screen says so
    if (project_path != shipped_path) osd("NOW EDITING THE COPY: " + project_path);
}

void save_as_new_project() {
    const std::string parent = projects_folder();
    const auto        take   = [&](TemporaryFolder& building, int& reason) {
        return take_untitled_folder(parent, [&](const std::string& folder) { return building.place(folder); }, reason);
    };
    // the name it would take now stands for it in what a failure says
    int               unused = 0;
    const std::string named  = take_untitled_folder(
        parent, [](const std::string& folder) { return exists_at(folder) ? EEXIST : 0; }, unused);
    int refused = 0;
    save_into_new_folder(parent, named, take, refused);
}

} // namespace tarnwick
