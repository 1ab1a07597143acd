#pragma once
// Where the framework looks for files: the base path (the program's folder,
// with a trailing "/") and the names resolved against it.
//
// Names are joined to the base path by plain text concatenation, not by path
// joining: the platform's base path already ends with "/", and a base path
// set without one is used exactly as given ("/srv/app" + "data/a" is
// "/srv/appdata/a"). Only `kernel_normal_path` normalises "." or "..". None
// of these functions throws; a file-system error reads as "does not exist".
#include <string>

namespace velumo {

// Stores the base path used instead of the platform's; an empty text goes
// back to the platform's.
void        set_base_path(const std::string& path);
// The stored base path, else the platform's (re-read on every call), else "".
std::string get_base_path();

// "" -> the base path; an absolute name unchanged; else base path + name.
std::string resolve_path(const std::string& name);
// resolve_path, after creating the missing parent folders of the result.
std::string resolve_save_path(const std::string& name);
// An absolute name unchanged; else base path + "data/" joined with the name.
std::string dataPath(const std::string& name);
std::string data_path(const std::string& name);

bool file_exists(const std::string& path);      // an existing regular file (links followed)
bool directory_exists(const std::string& path); // an existing directory (links followed)
bool data_file_exists(const std::string& name); // file_exists(dataPath(name))

// The path normal, naming what the kernel reaches by it: "." and repeated
// separators go, and each ".." is taken against the folder the part before
// it reaches, links followed ("link/.." is the parent of the link's target,
// not the folder that holds the link). A path without ".." comes out as
// std::filesystem's lexically_normal gives it. Relative stays relative
// until a link has to be followed; past one the answer is absolute. A name
// missing before a ".." is dropped with it, as a folder made there later
// would be; past a step that fails otherwise (a link to nowhere, a file, no
// permission) the rest is kept as given, so the kernel fails there too.
std::string kernel_normal_path(const std::string& path);

} // namespace velumo
