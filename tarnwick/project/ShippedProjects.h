#pragma once
// Projects that ship with the program, such as the demo in the data folder.
// A repository tracks them and every build copies them over again, so no
// command writes into one: SAVE puts a copy in the projects folder (and the
// copy is the open project from then on), RECORD records into the resource
// folder's "recordings".
//
// What counts travels with the files, not with the build: a project ships
// when a folder above it holds the marker file `shipped_marker_name`, which
// the repository's data folder carries and each build copies along, so a
// build that opens another checkout's demo (a second clone, a moved
// checkout) leaves it alone too. The program's own data folder
// (`ProjectContext::shipped_folders`) counts as well, marker or not.
//
// What a save would write is judged where it really is, links followed (a
// project.json, "samples" or "recordings" linked into the demo, a folder
// linked to it), and a copy of a project takes the files such links lead to
// instead of the links (ProjectNames.h), so the copy is the user's own.
//
// Main thread; file-system queries only, each failure read as "not there".
#include <string>

namespace tarnwick {

inline constexpr const char* shipped_marker_name = "tarnwick-shipped.txt";

// `path` lies inside a shipped folder where it really is: every link on the
// way followed, the last name's too (a dangling link leads where a write
// would create the file).
bool lies_in_shipped_folder(const std::string& path);

// `folder` is a shipped folder or lies inside one where it really is, links
// followed: a folder that holds the marker itself (the data folder) counts,
// for nothing is to be written into it either.
bool is_or_lies_in_shipped_folder(const std::string& folder);

// `folder` (a project folder, or its project.json) ships with the program:
// the folder, or what a save writes into it ("project.json", "samples",
// "recordings"), lies inside a shipped folder where it really is. A folder of
// the user's whose project.json is a link to the demo's is the demo's.
bool is_shipped_project(const std::string& folder);

} // namespace tarnwick
