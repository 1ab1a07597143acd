// Projects that ship with the program (see ShippedProjects.h).
#include "tarnwick/project/ShippedProjects.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectNames.h"
#include "velumo/core/WriteTarget.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

// a folder above `project` holds the marker; links are resolved first, so a
// link to a shipped demo is the demo
bool below_a_marker(const fs::path& project) {
    std::error_code ec;
    for (fs::path folder = project.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (fs::is_regular_file(folder / shipped_marker_name, ec)) return true;
        if (folder == folder.parent_path()) break;
    }
    return false;
}

bool inside_a_shipped_folder(const fs::path& project) {
    if (!project_context.shipped_folders) return false;
    std::error_code ec;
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

bool shipped_place(const fs::path& place) { return below_a_marker(place) || inside_a_shipped_folder(place); }

// where `path` really is: the last name's links first, a dangling one too (a
// write would follow it), then every folder's on the way
std::optional<fs::path> real_place(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> followed = velumo::follow_links(path);
    if (!followed) return std::nullopt;
    std::error_code ec;
    fs::path        place = fs::weakly_canonical(*followed, ec);
    if (ec) return std::nullopt;
    if (!place.has_filename()) place = place.parent_path(); // "demo.tarnwick/"
    return place;
}

} // namespace

bool lies_in_shipped_folder(const std::string& path) {
    const std::optional<fs::path> place = real_place(path);
    return place && shipped_place(*place);
}

bool is_or_lies_in_shipped_folder(const std::string& folder) {
    const std::optional<fs::path> place = real_place(folder);
    std::error_code               ec;
    return place && (fs::is_regular_file(*place / shipped_marker_name, ec) || shipped_place(*place));
}

bool is_shipped_project(const std::string& folder) {
    if (folder.empty()) return false;
    if (lies_in_shipped_folder(folder)) return true;
    // the folder may be the user's while what a save writes into it is not
    for (const char* written : {project_file_name, project_samples_folder, project_recordings_folder}) {
        if (lies_in_shipped_folder((fs::path(folder) / written).string())) return true;
    }
    return false;
}

} // namespace tarnwick
