// The current project folder: see ProjectPath.h.
#include "tarnwick/project/ProjectPath.h"

#include <filesystem>
#include <system_error>

#include "tarnwick/project/ProjectName.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "velumo/core/PathUtils.h"
#include "velumo/runtime/WindowFunctions.h"

namespace tarnwick {

std::string          project_path;
TarnwickTextEditable project_name_text;

namespace {

std::string absolute_normal(const std::string& path) {
    std::error_code             ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // without a working directory the path is kept as given, only normalised
    std::string normal = velumo::kernel_normal_path(ec ? path : absolute.string());
    // "/p/a.tarnwick/" is the folder "/p/a.tarnwick": keep its name readable
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// whether the title last set carries the unsaved mark
bool title_marks_unsaved = false;

} // namespace

// ASCII only: SDL under the C locale drops a title with other characters from
// _NET_WM_NAME, the name window managers show.
std::string window_title_text() {
    return std::string("tarnwick - ") + (project_path.empty() ? "untitled" : project_name_from_path(project_path)) +
           (has_unsaved_changes() ? " *" : "");
}

void update_window_title() {
    title_marks_unsaved = has_unsaved_changes();
    velumo::set_window_title(window_title_text());
}

void follow_unsaved_mark() {
    if (has_unsaved_changes() != title_marks_unsaved) update_window_title();
}

void set_project_path(const char* path, size_t length) {
    const std::string given = path == nullptr ? std::string() : std::string(path, length);
    project_path            = given.empty() ? given : absolute_normal(given);
    std::string name        = project_name_from_path(project_path);
    if (name.rfind("untitled-", 0) == 0) name.clear();
    project_name_text.text   = name;
    project_name_text.cursor = name.size();
    update_window_title();
}

void set_project_path(const std::string& path) { set_project_path(path.data(), path.size()); }

} // namespace tarnwick
