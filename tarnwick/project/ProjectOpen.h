#pragma once
// Opening a project folder and starting a new project: OPEN, the start-up
// project, the offline render's project, and NEW. Whether the running
// project may be replaced is the caller's question (OPEN and NEW ask the
// editor's door first: tarnwick/editor/LeaveProject.h).
//
// Both build everything first (samples decoded, the state file read, every
// entity constructed) while the running project keeps playing, then take
// `scene_mutex` only to exchange settings, scene, samples, clock, view and
// id counter and to delete the old entities; the old samples are freed
// after the lock is released, when no player refers to them any more. The
// editor lets go of the old scene under the same lock, before its entities
// are deleted. Main thread only; the callers do not hold `scene_mutex`.
#include <string>

namespace tarnwick {

// Opens the project folder `path` (or the folder of its "project.json");
// true when it replaced the running project. On any failure nothing of the
// running project changes; a stop while its samples load is such a failure,
// and says nothing (the run that ends says what it left).
bool open_project(const std::string& path);

// NEW: an empty untitled project with the library samples; snap and grid
// stay, every other global setting returns to its default
void new_project();

} // namespace tarnwick
