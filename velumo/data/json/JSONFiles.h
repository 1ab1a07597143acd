#pragma once
// Where the JSON loaders and savers find their files, and reading one whole.
//
// A file to read is taken as named when it exists there (absolute, or
// relative to the working folder); a relative name that does not is looked up
// in the data folder. A file to write is always written where it is named:
// a save never lands somewhere the caller did not say.
#include <optional>
#include <string>

namespace velumo {

std::string json_read_path(const std::string& name);
std::string json_write_path(const std::string& name);

// The whole file, bytes unchanged. Nothing for a missing, unreadable or empty
// file, after the warning "Failed to read string from: " and the path.
std::optional<std::string> read_json_file(const std::string& path);

} // namespace velumo
