// The rule for what a save may replace (see WriteTarget.h).
#include "velumo/core/WriteTarget.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"

namespace velumo {

namespace {

// as many links as the kernel itself follows before giving up with ELOOP
constexpr int kMaxLinkHops = 40;

// how often a wait for a FIFO's reader tries the open again: a reader that
// comes waits at most this long for the writer, a stop no longer
constexpr long reader_poll_ns = 20'000'000;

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

int open_write_stream(const std::string& path, FifoReader fifo) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENXIO && fifo == FifoReader::wait) {
        // only a FIFO without a reader answers ENXIO here; a blocking open
        // could not be left on a stop, so the open is tried again every
        // few milliseconds, asking for a stop before each try
        console("waiting for a reader of '", quoted_name(path), "'");
        while (fd < 0 && (errno == ENXIO || errno == EINTR)) {
            if (stop_signal_unless_held() != 0) {
                errno = EINTR;
                return -1;
            }
            const timespec pause{0, reader_poll_ns};
            ::nanosleep(&pause, nullptr); // a stop cuts it short
            fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        }
    }
    return fd; // non-blocking: write_fully waits in poll, where a stop ends the wait
}

namespace {

// Waits until `fd` takes more bytes; false (errno EINTR) when a stop came
// first. Waits in pieces, so that a stop arriving just before poll does not
// leave it waiting for a reader that never reads again.
bool wait_until_writable(int fd) {
    while (true) {
        if (stop_signal_unless_held() != 0) {
            errno = EINTR;
            return false;
        }
        pollfd ready{fd, POLLOUT, 0};
        const int n = ::poll(&ready, 1, stop_poll_ms);
        if (n > 0 || (n < 0 && errno != EINTR)) return true; // the write says what went wrong
    }
}

} // namespace

int write_fully(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!wait_until_writable(fd)) return EINTR;
                continue;
            }
            if (errno == EINTR) {
                if (stop_signal_unless_held() != 0) return EINTR;
                continue;
            }
            return errno;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

int sync_folder(int at, const std::string& folder) {
    // a descriptor opened for reading: one opened with O_PATH cannot be synced
    const int fd = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? 0 : errno; // a folder we may write but not read cannot be synced by us
    const int failure = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return failure;
}

bool may_replace(const std::string& path) {
    struct stat entry{};
    if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT;
    return S_ISREG(entry.st_mode);
}

} // namespace velumo
