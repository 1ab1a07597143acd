#pragma once
// Which file an output of a run really is, told by identity (device and
// inode) rather than by name: a link, a hard link, a relative name,
// /dev/stdout and /proc/self/fd/1 all name the file they lead to. An output
// that does not exist yet has no inode: it is known by the identity of its
// folder and its name there, which is where a write would make it, the name
// as that folder compares names (FolderCase.h: "O.WAV" is "o.wav" on FAT).
// Whether two such names are one beyond case (Unicode normalisation,
// trailing dots and blanks, an 8.3 alias) is asked of their folder
// (`one_output`): a name that reaches a file is already that file.
// Through FUSE each spelling of a file on a file system that folds case may
// come with an inode of its own, so a file is looked at under the spelling
// its folder stores it by.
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
    std::string name; // empty for a file that exists, else its name in the folder (device, inode) with case folded as the folder folds it

    bool operator==(const FileIdentity&) const = default;
};

// `path` as the kernel reaches it, every link followed, and each name of it
// spelled as its folder stores it; as given when it does not exist.
std::string stored_path(const std::string& path);

// What the existing file or folder `path` is, looked at under its stored
// spelling; nullopt when it is not there.
std::optional<FileIdentity> existing_identity(const std::string& path);

// What a write to `path` would reach, every link followed, the last name's
// too (dangling or not); nullopt when neither it nor its folder exists.
std::optional<FileIdentity> output_identity(const std::string& path);

// Whether writes to `a` and `b` would reach one file: one identity, or two
// names of no file yet in one folder that the folder takes for one name,
// whichever of them is made first (FolderCase.h's `one_name_in`).
bool one_output(const std::string& a, const std::string& b);

// What the descriptor `fd` is open on; nullopt when it is not open.
std::optional<FileIdentity> descriptor_identity(int fd);

// What a write to `path` would reach is the folder `folder` itself or lies
// somewhere below it, the folders on the way compared by identity.
bool lies_inside(const std::string& path, const std::string& folder);

// ... is one of `folders` (existing folders, by identity) or lies below one.
bool lies_inside_any(const std::string& path, const std::vector<FileIdentity>& folders);

} // namespace tarnwick
