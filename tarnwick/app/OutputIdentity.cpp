// Outputs told by identity (see OutputIdentity.h).
#include "tarnwick/app/OutputIdentity.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "velumo/core/WriteTarget.h"

namespace fs = std::filesystem;

namespace tarnwick {

std::optional<FileIdentity> output_identity(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // the kernel follows the links of /proc too (/dev/stdout leads to "pipe:[...]", which no path names)
    struct stat about{};
    if (::stat(path.c_str(), &about) == 0) return FileIdentity{about.st_dev, about.st_ino, {}};
    const std::optional<std::string> followed = velumo::follow_links(path);
    if (!followed) return std::nullopt;
    const fs::path place  = *followed;
    const fs::path folder = place.has_parent_path() ? place.parent_path() : fs::path(".");
    if (::stat(folder.c_str(), &about) != 0) return std::nullopt;
    return FileIdentity{about.st_dev, about.st_ino, place.filename().string()};
}

std::optional<FileIdentity> descriptor_identity(int fd) {
    struct stat about{};
    if (::fstat(fd, &about) != 0) return std::nullopt;
    return FileIdentity{about.st_dev, about.st_ino, {}};
}

bool lies_inside(const std::string& path, const std::string& folder) {
    struct stat around{};
    if (folder.empty() || ::stat(folder.c_str(), &around) != 0) return false;
    return lies_inside_any(path, {FileIdentity{around.st_dev, around.st_ino, {}}});
}

bool lies_inside_any(const std::string& path, const std::vector<FileIdentity>& folders) {
    if (path.empty() || folders.empty()) return false;
    const std::optional<std::string> followed = velumo::follow_links(path);
    if (!followed) return false;
    // the folders that exist are where they really are; a name not there yet follows them
    std::error_code ec;
    const fs::path  place = fs::weakly_canonical(fs::absolute(*followed, ec), ec);
    if (ec) return false;
    for (fs::path at = place;; at = at.parent_path()) {
        struct stat here{};
        if (::stat(at.c_str(), &here) == 0 &&
            std::find(folders.begin(), folders.end(), FileIdentity{here.st_dev, here.st_ino, {}}) != folders.end())
            return true;
        if (at == at.parent_path() || at.empty()) return false;
    }
}

} // namespace tarnwick
