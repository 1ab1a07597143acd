#pragma once
// Saving projects: SAVE (`rename_project`: in place, or under the typed
// project name by renaming an untitled folder or copying a named one),
// SAVE_AS_NEW (a new untitled folder that starts as a copy of the current
// one), and `save_project`, where both end. A new folder (SAVE AS NEW, a
// new name) is built under a hidden name (LeftoverTemporaries.h) and takes
// its own only whole, so that nothing that ends the program part-way leaves
// a half-filled project. Its lines ("saved state to", "copied sample")
// name the files in the folder under the name it keeps, said once it has it;
// a failure names that name too, never the hidden one. A save into a folder
// that stood already says each line as its file stands, before its verdict.
//
// Nothing here loses what is on disk: "project.json" is replaced through a
// temporary file and a rename, so a save that fails part-way leaves the
// previous file byte for byte as it was; a folder that does not accept new
// files is refused rather than written in place; and a failure falls back
// to saving as a new project, which copies only what earlier saves
// completed. Every failure is a warning in the log and "SAVE FAILED" on
// screen. A save counts only once every step did: each folder it made
// (synced into the folder that holds it), project.json, the folder copy of
// SAVE AS NEW or of a new name, each library sample it copies, and the syncs
// of all of them. Any step failing fails the save: "SAVE FAILED", the title
// keeps its unsaved mark, the session stays in the project it was in (or
// goes on in the new project of a fallback that then succeeded whole), and
// the new folder is removed. A rename that names an untitled project and
// cannot be synced is moved back. Where only the sync after project.json's
// rename failed, the file is replaced already and cannot be put back: the
// log says so rather than claim the previous one was kept. No operation
// here deletes a project folder or a file in one, except the new folder a
// failed save made itself.
//
// A stop signal (StopSignals.h) ends a save at its next file or block: the
// copy under way removes its temporary file, a folder the save made goes
// again, nothing falls back to a new project, and no line is written but
// of a file that stands whole; the run that ends keeps the unsaved edits
// and says where (StoppedRun.h).
//
// A project that ships with the program (ShippedProjects.h) is never
// written into: SAVE copies it into the projects folder, says so on screen
// and goes on with the copy; `save_project` refuses such a folder. That is
// judged by where the files really are: a folder of the user's whose
// project.json, samples or recordings lead into the demo is the demo's.
//
// Main thread only; `save_project` holds `scene_mutex` only while it turns
// the scene into JSON; writing and syncing the file, the folder copies and
// the renames run without it.
#include <set>
#include <string>

namespace velumo {
class JSONObject;
}

namespace tarnwick {

// The running project as "project.json" would hold it after a save, the
// view's pan and zoom and the PLAY flag included; also the names of the
// library samples its samplers use, when `used_samples` is given. Takes
// `scene_mutex` for the copy alone: the audio thread waits for it, so the
// caller writes and syncs the file after letting go.
void running_project_json(velumo::JSONObject& state, std::set<std::string>* used_samples = nullptr);

// Writes the running project into `folder` (created with its parents) and
// makes it the current project; copies the used library samples into it.
// False, with "SAVE FAILED" on screen, when any of that failed.
bool save_project(const std::string& folder);

// SAVE
void rename_project();

// SAVE_AS_NEW
void save_as_new_project();

} // namespace tarnwick
