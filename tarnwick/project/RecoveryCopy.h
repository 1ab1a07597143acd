#pragma once
// The recovery copy: where the unsaved edits of a run that ended with no one
// to confirm their loss are kept (a stop signal, the end of
// `--quit-after-frames`), so that closing the terminal, a CTRL+C or a frame
// count never drops them.
//
// It is a project folder of its own below the resource folder's "recovered"
// folder, named after the open project and the local time
// ("session-2026-01-02_03-04-05.tarnwick", then "-2", "-3" ... on a clash;
// "untitled-..." for a project never saved). It holds the running
// project's "project.json" and, under "samples", each file of the open
// project's own samples as a hard link (a copy where the file system cannot
// link: another file system, vfat, a file at its link limit), so that
// `--project <copy>` opens it as it sounded and keeps sounding whatever
// becomes of the project (the library's samples are found as for any
// project). It is built under a hidden name (LeftoverTemporaries.h), every
// name in it synced, and renamed to its own, never over anything; one whose "project.json" cannot
// be written is removed again. Nothing is written into the open project:
// its last save stays as it was.
//
// The stop that asked for a copy is held back while it is made
// (StopSignals.h), so that copying a sample runs to its end; a second stop
// (the first, for the frame count's copy) ends the copying. A sample that
// could not be kept (that stop, a full disk) leaves the copy in place for
// the edits it holds, and the caller is told which samples it lacks: such a
// copy is never reported as the whole project.
//
// Main thread, on the run's way out; holds `scene_mutex` while it turns the
// scene into JSON (the audio device may still be open when the run ends in
// place, its callbacks silenced).
#include <string>

namespace tarnwick {

inline constexpr const char* recovered_folder_name = "recovered";

// Writes the copy. Its folder, or empty with the reason in `why`. `missing`
// is empty for a whole copy; otherwise it says which of the project's samples
// the copy lacks, why, and where they still are ("without 1 of its 3 samples
// ( 'a.wav': ... ), which are still in '...'").
std::string write_recovery_copy(std::string& why, std::string& missing);

// The name the copies of the open project begin with ("untitled" for a
// project never saved), before "-" and the time stamp.
std::string recovery_copy_project_name();

} // namespace tarnwick
