// Outputs told by identity (see OutputIdentity.h).
#include "tarnwick/app/OutputIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "velumo/core/FolderCase.h"
#include "velumo/core/WriteTarget.h"

namespace fs = std::filesystem;

namespace tarnwick {

// realpath needs every part of the path to exist, and then gives it absolute and free of links. On
// failure the path comes back as it was given, so a caller cannot tell from the result whether it
// was resolved.
std::string stored_path(const std::string& path) {
    char real[PATH_MAX];
    if (path.empty() || ::realpath(path.c_str(), real) == nullptr) return path;
    return velumo::stored_spelling(real);
}

std::optional<FileIdentity> existing_identity(const std::string& path) {
    // the kernel follows the links of /proc too (/dev/stdout leads to "pipe:[...]", which no path names)
    struct stat about{};
    if (path.empty() || ::stat(path.c_str(), &about) != 0) return std::nullopt;
    // A file or folder is asked about again under the spelling its folder stores, so that two
    // typed spellings are judged by one answer. Pipes and devices keep the first answer, as does a
    // path whose second stat fails.
    struct stat stored{};
    if ((S_ISREG(about.st_mode) || S_ISDIR(about.st_mode)) && ::stat(stored_path(path).c_str(), &stored) == 0)
        about = stored;
    // An empty name marks something that exists. output_identity fills the name only for a file
    // still to be made, so the two kinds never compare equal.
    return FileIdentity{about.st_dev, about.st_ino, {}};
}

// A file not there yet is known by the folder it would be made in and its name there: a new
// take.wav in a folder with device 8 and inode 40 becomes {8, 40, "take.wav"}. Links are followed
// first, so a link to a missing file counts as its target. Without an existing folder there is no
// identity.
std::optional<FileIdentity> output_identity(const std::string& path) {
    if (path.empty()) return std::nullopt;
    if (std::optional<FileIdentity> there = existing_identity(path)) return there;
    const std::optional<std::string> followed = velumo::follow_links(path);
    if (!followed) return std::nullopt;
    const fs::path                    place  = *followed;
    const std::string                 folder = place.has_parent_path() ? place.parent_path().string() : ".";
    const std::optional<FileIdentity> around = existing_identity(folder);
    if (!around) return std::nullopt;
    const std::string name = place.filename().string();
    return FileIdentity{around->device, around->inode, velumo::folds_case(folder) ? velumo::case_folded(name) : name};
}

bool one_output(const std::string& a, const std::string& b) {
    const std::optional<FileIdentity> first = output_identity(a), second = output_identity(b);
    // An output that cannot be identified counts as different from every other, even from the same
    // text given twice.
    if (!first || !second) return false;
    if (*first == *second) return true;
    const bool both_new_in_one_folder = !first->name.empty() && !second->name.empty() &&
                                        first->device == second->device && first->inode == second->inode;
    if (!both_new_in_one_folder) return false; // a name that reaches a file is that file
    // The paths are followed again because the identities may hold their names case folded, and
    // the alias check wants them as spelled. One folder is enough, since both have the same device
    // and inode.
    const std::optional<std::string> into_first = velumo::follow_links(a), into_second = velumo::follow_links(b);
    if (!into_first || !into_second) return false;
    const fs::path    place  = *into_first;
    const std::string folder = place.has_parent_path() ? place.parent_path().string() : ".";
    const std::string first_name = place.filename().string(), second_name = fs::path(*into_second).filename().string();
    // an alias reaches the long name made before it, not one made after: either may be written first
    return velumo::one_name_in(folder, first_name, second_name) || velumo::one_name_in(folder, second_name, first_name);
}

std::optional<FileIdentity> descriptor_identity(int fd) {
    struct stat about{};
    if (::fstat(fd, &about) != 0) return std::nullopt;
    if (S_ISREG(about.st_mode)) {
        // a file opened under another spelling than its folder stores
        std::error_code ec;
        const fs::path  opened = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        struct stat     named{};
        // The path read from /proc may no longer lead to the open file, which can have been
        // deleted or replaced since. It is used only if it still reaches the same device and
        // inode; otherwise the descriptor's own numbers stand.
        if (!ec && opened.is_absolute() && ::stat(opened.c_str(), &named) == 0 && named.st_dev == about.st_dev &&
            named.st_ino == about.st_ino) {
            if (std::optional<FileIdentity> stored = existing_identity(opened.string())) return stored;
        }
    }
    return FileIdentity{about.st_dev, about.st_ino, {}};
}

bool lies_inside(const std::string& path, const std::string& folder) {
    const std::optional<FileIdentity> around = existing_identity(folder);
    if (!around) return false;
    return lies_inside_any(path, {*around});
}

bool lies_inside_any(const std::string& path, const std::vector<FileIdentity>& folders) {
    if (path.empty() || folders.empty()) return false;
    const std::optional<std::string> followed = velumo::follow_links(path);
    if (!followed) return false;
    // the folders that exist are where they really are; a name not there yet follows them
    std::error_code ec;
    const fs::path  place = velumo::stored_spelling(fs::weakly_canonical(fs::absolute(*followed, ec), ec).string());
    if (ec) return false;
    // The walk begins at the place itself, so a folder lies inside itself. A part that does not
    // exist yet fails its stat and is passed over: /a/b/new.wav tries itself, then /a/b, /a and /.
    for (fs::path at = place;; at = at.parent_path()) {
        struct stat here{};
        if (::stat(at.c_str(), &here) == 0 &&
            std::find(folders.begin(), folders.end(), FileIdentity{here.st_dev, here.st_ino, {}}) != folders.end())
            return true;
        // The root is its own parent, which ends the walk once it has been compared.
        if (at == at.parent_path() || at.empty()) return false;
    }
}

} // namespace tarnwick
