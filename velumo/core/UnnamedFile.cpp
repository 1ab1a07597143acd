// Files without a name until they are whole (see UnnamedFile.h). The link
// goes through /proc/self/fd with AT_SYMLINK_FOLLOW: linkat with
// AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH on most kernels.
#include "velumo/core/UnnamedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace velumo {

namespace {

constexpr int name_attempts = 100;

// six characters of [A-Za-z0-9], as mkstemp uses
std::string random_suffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> letter(0, 61);
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += letters[letter(pick)];
    return suffix;
}

std::string descriptor_link(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    return link;
}

} // namespace

int open_unnamed_file(int folder_fd, mode_t mode) {
    const int fd = ::openat(folder_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    // without /proc the file could never be given a name
    if (::faccessat(AT_FDCWD, descriptor_link(fd).c_str(), F_OK, 0) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

bool cannot_be_unnamed(int reason) { return reason == EOPNOTSUPP || reason == EISDIR || reason == EINVAL; }

int open_named_temporary(int folder_fd, const std::string& prefix, std::string& name) {
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        name         = prefix + random_suffix();
        const int fd = ::openat(folder_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // a sweep at another start leaves a locked temporary alone, whatever its name says
        if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int give_name(int fd, int folder_fd, const std::string& target, const std::string& prefix) {
    const std::string link = descriptor_link(fd);
    struct stat       there{};
    if (::fstatat(folder_fd, target.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        // nothing to replace: the name comes with the link, or not at all
        if (::linkat(AT_FDCWD, link.c_str(), folder_fd, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) return errno;
    }
    // the temporary name below is locked like any other while it stands
    ::flock(fd, LOCK_EX | LOCK_NB);
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string temporary = prefix + random_suffix();
        if (::linkat(AT_FDCWD, link.c_str(), folder_fd, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        if (::renameat(folder_fd, temporary.c_str(), folder_fd, target.c_str()) == 0) return 0;
        const int reason = errno;
        ::unlinkat(folder_fd, temporary.c_str(), 0);
        return reason;
    }
    return EEXIST;
}

} // namespace velumo
