#pragma once
// Looking a name up in a list of folders, and a program on the PATH.
//
// find_program_in_path is used to find helper programs that will be run, so
// it is stricter than the folder search: it ignores empty and relative PATH
// entries (which would make the working directory part of the search) and
// only answers with a regular file the user may execute.
#include <string>
#include <vector>

namespace velumo {

// The first folder joined with the name (an absolute name replaces the folder)
// that names any existing file-system object; "" when none does.
std::string find_file_in_directories(const std::vector<std::string>& directories, const std::string& name);

// The first absolute PATH entry joined with the name that is an executable
// regular file; "" when PATH is unset or none is.
std::string find_program_in_path(const std::string& name);

} // namespace velumo
