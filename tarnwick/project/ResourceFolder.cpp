// Choosing and preparing the resource folder. The documents folder comes from
// the platform's user folders (XDG), the rest from the environment.
#include "tarnwick/project/ResourceFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"
#include "velumo/platform/PlatformPaths.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Settles the shared string `resource_folder` and creates the folders below it. The choice fills
// the string only while it is empty, and the absolute step rewrites a relative value. The set-up
// step builds its paths from whatever the string then holds, so it has to run last.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

void ensure_folder(const std::string& folder) {
    if (velumo::directory_exists(folder)) return;
    std::error_code error;
    fs::create_directories(fs::path(folder), error);
    // Looked at again because the absence of an error does not prove that a folder is there;
    // error.message() would then describe success, hence the fixed reason.
    if (error || !velumo::directory_exists(folder)) {
        const std::string reason = error ? error.message() : std::string("not a folder");
        velumo::warning("could not create folder '", velumo::quoted_name(folder), "': ", reason);
        return;
    }
    velumo::console("created folder '", velumo::quoted_name(folder), "'");
}

} // namespace

void choose_resource_folder() {
    if (!resource_folder.empty()) return;
    const std::string documents = velumo::platform::get_user_folder(velumo::platform::UserFolder::Documents);
    if (!documents.empty()) {
        resource_folder = (fs::path(documents) / "tarnwick").string();
        return;
    }
    std::string home = environment("HOME");
    // An unset variable and an empty one both read as "", so an empty HOME also falls through to
    // USERPROFILE.
    if (home.empty()) home = environment("USERPROFILE");
    if (!home.empty()) {
        resource_folder = (fs::path(home) / "Documents" / "tarnwick").string();
        return;
    }
    velumo::warning("neither HOME nor USERPROFILE is set. using the sketch folder as resource path.");
    resource_folder = velumo::get_base_path();
    if (resource_folder.empty()) {
        std::error_code error;
        // With `error` passed, a failure gives an empty path instead of an exception.
        resource_folder = fs::current_path(error).string();
    }
}

void make_resource_folder_absolute() {
    if (resource_folder.empty() || fs::path(resource_folder).is_absolute()) return;
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(resource_folder), error);
    // On failure the relative value stays as it was.
    if (!error) resource_folder = velumo::kernel_normal_path(absolute.string());
}

void ensure_resource_folders() {
    ensure_folder(samples_path());
    ensure_folder(projects_path());
    velumo::console("resource folder: ", velumo::quoted_name(resource_folder));
}

} // namespace tarnwick
