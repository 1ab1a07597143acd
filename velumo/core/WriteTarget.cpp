// The rule for what a save may replace (see WriteTarget.h).
#include "velumo/core/WriteTarget.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo {

namespace {

// as many links as the kernel itself follows before giving up with ELOOP
constexpr int kMaxLinkHops = 40;

} // namespace

std::optional<std::string> follow_links(const std::string& start) {
    std::filesystem::path path = start;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat entry{};
        if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path.string();
        std::error_code             ec;
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) return path.string();
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return std::nullopt;
}

WriteTarget classify_write_target(const std::string& path) {
    WriteTarget target;
    target.path = path;
    // The kernel's own view decides what the name is: it also follows the
    // links of /proc (/dev/stdout leads to "pipe:[...]", which no path names).
    struct stat entry{};
    if (::stat(path.c_str(), &entry) == 0) {
        target.exists = true;
        target.mode   = entry.st_mode;
        if (S_ISFIFO(entry.st_mode) || S_ISCHR(entry.st_mode)) {
            target.kind = WriteTargetKind::stream;
            return target;
        }
        if (S_ISDIR(entry.st_mode)) {
            target.reason = "it is a folder";
            return target;
        }
        if (S_ISBLK(entry.st_mode)) {
            target.reason = "it is a block device, not a file";
            return target;
        }
        if (!S_ISREG(entry.st_mode)) {
            target.reason = "it is not a file";
            return target;
        }
    }
    // a regular file or a name not taken yet: the rename goes where the
    // links lead, so that they stay links
    const std::optional<std::string> resolved = follow_links(path);
    if (!resolved) {
        target.reason = "too many levels of symbolic links";
        return target;
    }
    target.path = *resolved;
    target.kind = WriteTargetKind::replace;
    return target;
}

int open_write_stream(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
        return -1;
    }
    return fd;
}

int write_fully(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

bool may_replace(const std::string& path) {
    struct stat entry{};
    if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT;
    return S_ISREG(entry.st_mode);
}

} // namespace velumo
