#pragma once
// The one way the framework replaces a file: write a temporary file in the
// same folder, check every write and the close, then rename it over the
// target. A failure at any step logs, removes the temporary file and leaves
// the old file untouched. Every saver (JSON, tables, strings, projects, the
// application state) goes through here so no failed save can lose data.
//
// A save behaves as writing into the file would, not as replacing it:
// - An existing file this process may not write is refused and kept, even
//   where the folder would allow replacing it. "May not write" is what the
//   kernel would say to opening it for writing: for root, whom permission
//   bits do not bind, only a read-only file system or an immutable file
//   refuses, so root saves over a 0444 file (which stays 0444).
// - A symbolic link is followed to its target, a dangling one too; the
//   temporary file goes beside the target and the link stays a link.
// - Where the folder refuses a temporary file but the file may be written,
//   the file is written in place (truncated, written, synced): the only way
//   such a save can happen, though a failure part-way then leaves it partly
//   written.
#include <string>
#include <string_view>

namespace velumo {

// Returns true when `path` now holds exactly `content`. `caller` names the
// public function in the log line ("'caller' :: ...").
bool write_file_atomically(const std::string& path, std::string_view content, const char* caller = "save");

} // namespace velumo
