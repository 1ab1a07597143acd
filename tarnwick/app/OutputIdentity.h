#pragma once
// Which file an output of a run really is, told by identity (device and
// inode) rather than by name: a link, a hard link, a relative name,
// /dev/stdout and /proc/self/fd/1 all name the file they lead to. An output
// that does not exist yet has no inode: it is known by the identity of its
// folder and its name there, which is where a write would make it.
//
// File-system queries only; what cannot be looked at reads as "not there".
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

struct FileIdentity {
    dev_t       device = 0;
    ino_t       inode  = 0;
    std::string name; // empty for a file that exists, else its name in the folder (device, inode)

    bool operator==(const FileIdentity&) const = default;
};

// What a write to `path` would reach, every link followed, the last name's
// too (dangling or not); nullopt when neither it nor its folder exists.
std::optional<FileIdentity> output_identity(const std::string& path);

// What the descriptor `fd` is open on; nullopt when it is not open.
std::optional<FileIdentity> descriptor_identity(int fd);

// What a write to `path` would reach is the folder `folder` itself or lies
// somewhere below it, the folders on the way compared by identity.
bool lies_inside(const std::string& path, const std::string& folder);

// ... is one of `folders` (existing folders, by identity) or lies below one.
bool lies_inside_any(const std::string& path, const std::vector<FileIdentity>& folders);

} // namespace tarnwick
