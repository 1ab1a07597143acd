#pragma once
// Saving text, bytes and lines by name. A relative name is written next to
// the base path (missing parent folders are created first, see
// resolve_save_path); an absolute one where it says.
//
// Every save goes through write_file_atomically, appends too: an append
// writes the old content followed by the new to a temporary file and renames
// it, so a failed save (full disk, read-only folder) leaves the old file
// whole. Failure is one "Failed to write to file: " warning and false.
#include <cstdint>
#include <string>
#include <vector>

namespace velumo {

// The text unchanged, no line end added.
bool saveString(const std::string& name, const std::string& text, bool append = false);
bool saveBytes(const std::string& name, const std::vector<uint8_t>& bytes, bool append = false);
// Each line followed by one line feed, the last one too.
bool saveStrings(const std::string& name, const std::vector<std::string>& lines, bool append = false);

// The same for an already resolved path; `caller` names the saver in the log line.
bool save_resolved(const std::string& path, const std::string& content, bool append, const char* caller);

} // namespace velumo
