#pragma once
// Choosing and preparing the resource folder (ResourcePaths.h holds the
// folder and the paths in it): the user's working area with the sample library
// `samples/`, the projects `projects/`, the recordings and `app-state.json`.
//
// `--resource-path` names it; otherwise it is `tarnwick` in the documents
// folder, then under $HOME (or USERPROFILE) /Documents, and as a last resort
// the program's folder. A relative folder from the command line is made
// absolute against the working directory once, at start-up: the framework
// resolves relative file names against the program's folder, and the user
// meant the folder they typed from where they stood.
//
// Main thread only; `resource_folder` is set before any other thread starts.
#include <string>

#include "tarnwick/project/ResourcePaths.h"

namespace tarnwick {

// Fills `resource_folder` when it is empty (every run mode calls it).
void choose_resource_folder();

// A relative `resource_folder` becomes absolute against the working
// directory; an absolute or empty one stays.
void make_resource_folder_absolute();

// The set-up step: creates the sample library and projects folders with
// their parents when missing ("created folder '...'"; a failure is the warning
// "could not create folder '...': reason" and start-up goes on), then logs
// "resource folder: " + the folder.
void ensure_resource_folders();

} // namespace tarnwick
