#pragma once
// The recovery copy: where the unsaved edits of a run that a stop signal
// ended are kept, so that closing the terminal or a CTRL+C never drops them.
//
// It is a project folder of its own below the resource folder's "recovered"
// folder, named after the open project and the local time
// ("session-2026-01-02_03-04-05.tarnwick", then "-2", "-3" ... on a clash;
// "untitled-..." for a project never saved). It holds the running
// project's "project.json" and, under "samples", each file of the open
// project's own samples as a hard link (a copy where the file system cannot
// link), so that `--project <copy>` opens it as it sounded and keeps
// sounding whatever becomes of the project (the library's samples are found
// as for any project). It is built under a hidden name
// (LeftoverTemporaries.h) and renamed to its own only whole, never over
// anything; one that cannot be made whole is removed again. Nothing is
// written into the open project: its last save stays as it was.
//
// Main thread, once no other thread plays the scene (the audio device is
// closed); holds `scene_mutex` while it turns the scene into JSON.
#include <string>

namespace tarnwick {

inline constexpr const char* recovered_folder_name = "recovered";

// Writes the copy. Its folder, or empty with the reason in `why`.
std::string write_recovery_copy(std::string& why);

} // namespace tarnwick
