#pragma once
// Saving projects: SAVE (`rename_project`: in place, or under the typed
// project name by renaming an untitled folder or copying a named one),
// SAVE_AS_NEW (a new untitled folder that starts as a copy of the current
// one), and `save_project`, where both end.
//
// Nothing here loses what is on disk: "project.json" is replaced through a
// temporary file and a rename, so a save that fails part-way leaves the
// previous file byte for byte as it was; a folder that does not accept new
// files is refused rather than written in place; and a failure falls back
// to saving as a new project, which copies only what earlier saves
// completed. Every failure is a warning in the log and "SAVE FAILED" on
// screen. No operation here deletes a project folder or a file in one.
//
// Main thread only; `save_project` holds `scene_mutex` only while it turns
// the scene into JSON; writing and syncing the file, the folder copies and
// the renames run without it.
#include <string>

namespace tarnwick {

// Writes the running project into `folder` (created with its parents) and
// makes it the current project; copies the used library samples into it.
bool save_project(const std::string& folder);

// SAVE
void rename_project();

// SAVE_AS_NEW
void save_as_new_project();

// Inside a folder the program ships its projects in (`shipped_folders`, see
// ProjectContext.h): SAVE puts such a project into the projects folder and
// says so on screen.
bool is_shipped_project(const std::string& folder);

} // namespace tarnwick
