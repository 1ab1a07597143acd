#include "velumo/core/AtomicWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "velumo/core/Logging.h"

namespace velumo {

namespace {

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

} // namespace

bool write_file_atomically(const std::string& path, std::string_view content, const char* caller) {
    if (path.empty()) {
        error("'", caller, "' :: cannot write a file without a name");
        return false;
    }
    const std::filesystem::path target(path);
    std::filesystem::path       folder = target.parent_path();
    if (folder.empty()) folder = ".";

    // a hidden name beside the target, so the rename stays on one file system
    std::string hidden_name = ".";
    hidden_name += target.filename().string();
    hidden_name += ".tmp-XXXXXX";
    std::string temp_name = (folder / hidden_name).string();
    const int   fd        = mkstemp(temp_name.data());
    if (fd < 0) {
        error("'", caller, "' :: could not create a temporary file for '", path, "': ", std::strerror(errno));
        return false;
    }

    // keep the permissions of the file being replaced, else the usual 0666 & ~umask
    struct stat existing{};
    if (::stat(path.c_str(), &existing) == 0) {
        ::fchmod(fd, existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    bool ok = write_all(fd, content);
    int  saved_errno = errno;
    if (ok && ::fsync(fd) != 0) {
        ok          = false;
        saved_errno = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok          = false;
        saved_errno = errno;
    }
    if (ok && std::rename(temp_name.c_str(), path.c_str()) != 0) {
        ok          = false;
        saved_errno = errno;
    }
    if (!ok) {
        ::unlink(temp_name.c_str());
        error("'", caller, "' :: could not write '", path, "': ", std::strerror(saved_errno));
        return false;
    }
    return true;
}

} // namespace velumo
