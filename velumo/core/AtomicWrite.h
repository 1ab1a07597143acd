#pragma once
// The one way the framework replaces a file: write a temporary file in the
// same folder, check every write and the close, then rename it over the
// target. A failure at any step logs, removes the temporary file and leaves
// the old file untouched. Every saver (JSON, tables, strings, projects, the
// application state) goes through here so no failed save can lose data.
#include <string>
#include <string_view>

namespace velumo {

// Returns true when `path` now holds exactly `content`. `caller` names the
// public function in the log line ("'caller' :: ...").
bool write_file_atomically(const std::string& path, std::string_view content, const char* caller = "save");

} // namespace velumo
