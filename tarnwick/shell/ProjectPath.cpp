// The current project folder: see ProjectPath.h.
#include "tarnwick/shell/ProjectPath.h"

#include <filesystem>
#include <system_error>

#include "tarnwick/project/ProjectName.h"
#include "tarnwick/shell/AppGlobals.h"
#include "tarnwick/shell/EditorState.h"
#include "velumo/runtime/WindowFunctions.h"

namespace tarnwick {

std::string window_title_text() {
    return std::string("tarnwick \xE2\x80\x94 ") + (project_path.empty() ? "untitled" : project_name_from_path(project_path));
}

void update_window_title() { velumo::set_window_title(window_title_text()); }

// one definition of the project path with its name and title lives with the project folders
void set_project_path(const char* path, size_t length) {
    set_project_path(path == nullptr ? std::string() : std::string(path, length));
}

} // namespace tarnwick
