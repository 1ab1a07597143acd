#pragma once
// Names and folders of projects: the fixed names inside a project folder,
// the project name of a folder, the folder for a typed name, the next free
// untitled folder, finding the project folder for an OPEN path, copying a
// project folder, and `set_project_path`.
//
// A typed project name is outside input that becomes a folder inside the
// projects folder, so it can never name anything else: separators become
// '-', "." and ".." count as no name, and a name the file system cannot hold
// is refused with a warning. Untitled folders are created exclusively (a
// mkdir that fails on an existing entry), so two saves can never share one.
//
// Main thread only; nothing here takes `scene_mutex`.
#include <functional>
#include <optional>
#include <string>

#include "tarnwick/project/ProjectName.h" // project_extension, project_name_from_path
#include "tarnwick/project/ProjectPath.h"    // set_project_path

namespace tarnwick {

inline constexpr const char* project_file_name         = "project.json";
inline constexpr const char* project_samples_folder    = "samples";
inline constexpr const char* project_recordings_folder = "recordings";
inline constexpr const char* untitled_prefix           = "untitled-";

// true for an empty path and for a folder whose project name begins with "untitled-"
bool is_untitled_project(const std::string& folder);

// the normal parent (velumo::kernel_normal_path) joined with name + ".tarnwick"
std::string project_folder_path(const std::string& parent, const std::string& name);

// Creates and returns <parent>/untitled-<local time>.tarnwick, or the first
// free "-2", "-3", ... variant, creating `parent` first when it is missing.
// When a folder cannot be created for another reason than an existing
// entry, the candidate is returned uncreated and the save that follows
// reports why.
std::string unique_untitled_folder(const std::string& parent);

// The same names, each offered to `take` (a rename of a finished folder, a
// mkdir) until it answers other than EEXIST: the name it took (`reason` 0),
// or the one it refused with `reason`.
std::string take_untitled_folder(const std::string& parent, const std::function<int(const std::string&)>& take,
                                 int& reason);

// What SAVE makes of the typed name: '/', ':' and '\' (and NUL) become '-',
// blanks are cut from both ends; nullopt for an empty name, "." or "..",
// and (with a warning) for a name too long for a folder name.
std::optional<std::string> project_name_for_folder(const std::string& typed);

// The folder that OPEN means by `path`: the folder itself when it holds a
// regular file "project.json", the parent of a path to such a file; empty
// when there is none. A trailing separator names the same folder. The
// answer is absolute (a relative path counts from the working folder) and
// normal as velumo::kernel_normal_path makes it: the folder the kernel reaches.
std::string resolve_project_folder(const std::string& path);

// why a path for which `resolve_project_folder` found nothing cannot open
inline constexpr const char* not_a_project_reason =
    "it is not a project ( a `.tarnwick` folder holding `project.json` )";

// Copies the folder `from` into the new or empty folder `to`, never over an
// existing file: every entry, the "recordings" folder included, but leftover
// temporary files of interrupted writes and the file of a recording still
// running. A link is followed: the copy holds the bytes of the file or
// folder it leads to, so that it still plays once the original moves and
// nothing its saves write goes through a link into another (or a shipped)
// project; one that leads nowhere is left out. Each file is synced before
// it takes its name, and every folder that gained an entry is synced before
// the copy counts.
// True on success (its caller names the copy); a warning with the reason
// (as the system gave it) and false on failure; what a failed copy made is removed again
// (what was there stays). A stop signal (StopSignals.h) ends the copy the
// same way, without the warning: the run that ends tells. The warning names
// `named` for `to` when given: a hidden folder built to take that name is
// gone by the time anyone reads the line.
bool copy_project_folder(const std::string& from, const std::string& to, const std::string& named = "");

} // namespace tarnwick
