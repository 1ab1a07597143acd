#pragma once
// The current project folder, the editable project name that goes with it and
// the window title that shows it. Main thread only.
#include <cstddef>
#include <string>

#include "tarnwick/scene/TextEditable.h"

namespace tarnwick {

extern std::string project_path; // current project folder; empty while untitled
// the editable project name (the parameter editor's NAME entry in global mode)
extern TarnwickTextEditable project_name_text;

// "tarnwick - " + the project name, or "untitled" without a project folder,
// then " *" while edits are unsaved. Without a window (offline rendering,
// tests) nothing happens.
void update_window_title();
std::string window_title_text();
// The title again when the unsaved mark it shows is out of date (each frame).
void follow_unsaved_mark();

// Makes the path the current project: stored absolute and normal (velumo::kernel_normal_path)
// (an empty path stays empty); the project-name text gets the folder's name,
// left empty for an untitled ("untitled-...") folder, with its cursor at the
// end; then the window title follows.
void set_project_path(const char* path, size_t length);
void set_project_path(const std::string& path);

} // namespace tarnwick
