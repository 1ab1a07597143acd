#include "velumo/core/AtomicWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "velumo/core/Logging.h"

namespace velumo {

namespace {

// as many links as the kernel itself follows before giving up with ELOOP
constexpr int kMaxLinkHops = 40;

bool write_all(int fd, std::string_view content) {
    const char* data      = content.data();
    size_t      remaining = content.size();
    while (remaining > 0) {
        const ssize_t written = ::write(fd, data, remaining);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        remaining -= static_cast<size_t>(written);
    }
    return true;
}

// Every failure starts with the savers' common line, so a user sees the same
// words whichever saver failed; what went wrong follows on the same line.
void report_failure(const char* caller, const std::string& path, const std::string& what) {
    warning("Failed to write to file: ", path, " ('", caller, "' :: ", what, ")");
}

void report_failure(const char* caller, const std::string& path, int reason) {
    report_failure(caller, path, std::string("could not write: ") + std::strerror(reason));
}

// Follows the last component's links, dangling ones too, as open() would:
// replacing the link itself would cut it from the file it stands for.
// Links among the folders need no resolving, since the temporary file lands
// in whatever folder they really lead to.
std::optional<std::filesystem::path> follow_links(std::filesystem::path path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat entry{};
        if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path;
        std::error_code             ec;
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return std::nullopt;
}

// Writes everything, syncs and closes `fd` (closed in every case). 0 when all
// went through, else the first failure's errno.
int write_sync_close(int fd, std::string_view content) {
    int failure = 0;
    if (!write_all(fd, content) || ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    return failure;
}

// For a folder that refuses new files around a file the process may write:
// the content goes straight into the file. A failure part-way leaves the
// file partly written, which is why this is only the fallback.
bool write_in_place(const std::filesystem::path& target, std::string_view content, const char* caller,
                    const std::string& path) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        report_failure(caller, path, errno);
        return false;
    }
    const int failure = write_sync_close(fd, content);
    if (failure != 0) report_failure(caller, path, failure);
    return failure == 0;
}

} // namespace

bool write_file_atomically(const std::string& path, std::string_view content, const char* caller) {
    if (path.empty()) {
        report_failure(caller, path, "a file needs a name");
        return false;
    }
    const std::optional<std::filesystem::path> resolved = follow_links(path);
    if (!resolved) {
        report_failure(caller, path, ELOOP);
        return false;
    }
    const std::filesystem::path& target = *resolved;

    // The rename below needs only the folder's permission, so without this
    // check a file the user made read-only would be replaced all the same.
    struct stat existing{};
    const bool  exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        report_failure(caller, path, errno);
        return false;
    }

    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // a hidden name beside the target, so the rename stays on one file system
    std::string hidden_name = ".";
    hidden_name += target.filename().string();
    hidden_name += ".tmp-XXXXXX";
    std::string temp_name = (folder / hidden_name).string();
    const int   fd        = mkstemp(temp_name.data());
    if (fd < 0) {
        const int reason = errno;
        if (exists && S_ISREG(existing.st_mode) && (reason == EACCES || reason == EPERM)) {
            return write_in_place(target, content, caller, path);
        }
        report_failure(caller, path, std::string("could not create a temporary file: ") + std::strerror(reason));
        return false;
    }

    // keep the permissions of the file being replaced, else the usual 0666 & ~umask
    if (exists) {
        ::fchmod(fd, existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    int  saved_errno = write_sync_close(fd, content);
    bool ok          = saved_errno == 0;
    if (ok && std::rename(temp_name.c_str(), target.c_str()) != 0) {
        ok          = false;
        saved_errno = errno;
    }
    if (!ok) {
        ::unlink(temp_name.c_str());
        report_failure(caller, path, saved_errno);
        return false;
    }
    return true;
}

} // namespace velumo
