#pragma once
// Where the JSON loaders and savers find their files, and reading one whole.
//
// Names are used as given (absolute, or relative to the working folder) until
// the runtime's data-folder lookup exists; this is the one place to switch
// over to it.
#include <optional>
#include <string>

namespace velumo {

std::string json_file_path(const std::string& name);

// The whole file, bytes unchanged. Nothing for a missing, unreadable or empty
// file, after the warning "Failed to read string from: " and the path.
std::optional<std::string> read_json_file(const std::string& path);

} // namespace velumo
