#pragma once
// Private copies of special files, made in a test's own folder: device nodes
// by number (mknod, needs root), FIFOs and sockets. Tests of what a writer
// does to a node never touch the system's own /dev: a writer that wrongly
// replaces a node then only replaces the private copy.
#include <filesystem>
#include <sys/types.h>

namespace velumo_test {

// Linux's memory devices: null, zero and full (major 1)
constexpr unsigned kNullMinor = 3, kZeroMinor = 5, kFullMinor = 7;

// false when the node could not be made (not root, or a nodev file system)
bool make_char_device(const std::filesystem::path& path, unsigned major, unsigned minor);
bool make_block_device(const std::filesystem::path& path, unsigned major, unsigned minor);
bool make_fifo(const std::filesystem::path& path);
bool make_socket(const std::filesystem::path& path);

// the file type bits (S_IFCHR, S_IFIFO, ...) of `path` itself, 0 when missing
mode_t node_type(const std::filesystem::path& path);
// true when `path` is still a character device of that number
bool is_char_device(const std::filesystem::path& path, unsigned major, unsigned minor);

} // namespace velumo_test
