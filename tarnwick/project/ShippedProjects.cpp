// Projects that ship with the program (see ShippedProjects.h).
#include "tarnwick/project/ShippedProjects.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tarnwick/project/ProjectContext.h"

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

} // namespace

bool is_shipped_project(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    fs::path        project = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    if (!project.has_filename()) project = project.parent_path(); // "demo.tarnwick/"
    return below_a_marker(project) || inside_a_shipped_folder(project);
}

} // namespace tarnwick
