#pragma once
// Whole-file reads: the one place the framework reads a file into memory.
//
// Files are read in blocks until the end rather than by a size taken up
// front, which can be wrong for special files (/proc, pipes). An empty file
// is not an error. Names are used exactly as given: finding a file (data
// folder, base path) is the caller's rule, see PathUtils.h.
#include <cstdint>
#include <string>
#include <vector>

namespace velumo {

// The bytes of a file, or an empty vector after the warning
// "load_file: failed to read '<path>' (<reason>)".
std::vector<uint8_t> load_file(const std::string& path);

// As load_file, for a file large enough that reading it takes seconds (a
// sample of many minutes): a stop (StopSignals.h) ends the read between two
// blocks, and then the vector is empty and nothing is said, since the run
// that ends says what it left.
std::vector<uint8_t> load_file_unless_stopped(const std::string& path);

// The quiet forms for callers with a message of their own: true and the whole
// content in `out`, or false, `out` emptied and the system's reason in `reason`.
bool read_file(const std::string& path, std::string& out, std::string& reason);
bool read_file(const std::string& path, std::vector<uint8_t>& out, std::string& reason);

} // namespace velumo
