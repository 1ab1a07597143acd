#include "velumo/core/AtomicWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "velumo/core/Logging.h"
#include "velumo/core/WriteTarget.h"

namespace velumo {

namespace {

bool write_all(int fd, std::string_view content) {
    const int failure = write_fully(fd, content.data(), content.size());
    errno             = failure;
    return failure == 0;
}

// Every failure starts with the savers' common line, so a user sees the same
// words whichever saver failed; what went wrong follows on the same line.
void report_failure(const char* caller, const std::string& path, const std::string& what) {
    warning("Failed to write to file: ", path, " ('", caller, "' :: ", what, ")");
}

void report_failure(const char* caller, const std::string& path, int reason) {
    report_failure(caller, path, std::string("could not write: ") + std::strerror(reason));
}

// Writes everything, syncs and closes `fd` (closed in every case). 0 when all
// went through, else the first failure's errno. A FIFO or a character device
// cannot be synced (EINVAL): for those what counts is that every write went
// through.
int write_sync_close(int fd, std::string_view content) {
    int failure = 0;
    if (!write_all(fd, content) || (::fsync(fd) != 0 && errno != EINVAL)) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    return failure;
}

// A FIFO or a character device the user named: written directly, as a
// temporary file renamed over it would replace the node itself.
bool write_stream(const WriteTarget& target, std::string_view content, const char* caller, const std::string& path,
                  FifoReader fifo) {
    const int fd = open_write_stream(target.path, fifo);
    if (fd < 0) {
        const int reason = errno;
        if (reason == ENXIO && S_ISFIFO(target.mode)) {
            report_failure(caller, path, "no one reads the FIFO");
        } else if (reason == EINTR && S_ISFIFO(target.mode)) {
            report_failure(caller, path, "stopped while waiting for a reader");
        } else {
            report_failure(caller, path, reason);
        }
        return false;
    }
    const int failure = write_sync_close(fd, content);
    if (failure != 0) report_failure(caller, path, failure);
    return failure == 0;
}

// the hidden name a save of `target` writes first: ".<name>.tmp-XXXXXX"
// (appended piece by piece: GCC 12 takes `"." + string` for an overlapping copy)
std::string temporary_prefix(const std::filesystem::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp-";
    return prefix;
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

bool write_file_atomically(const std::string& path, std::string_view content, const char* caller, FifoReader fifo) {
    if (path.empty()) {
        report_failure(caller, path, "a file needs a name");
        return false;
    }
    const WriteTarget classified = classify_write_target(path);
    if (classified.kind == WriteTargetKind::refuse) {
        report_failure(caller, path, classified.reason);
        return false;
    }
    if (classified.kind == WriteTargetKind::stream) return write_stream(classified, content, caller, path, fifo);
    const std::filesystem::path target = classified.path;
    const bool                  exists = classified.exists;

    // The rename below needs only the folder's permission, so without this
    // check a file the user made read-only would be replaced all the same.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        report_failure(caller, path, errno);
        return false;
    }

    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // a hidden name beside the target, so the rename stays on one file system
    std::string temp_name = (folder / (temporary_prefix(target) + "XXXXXX")).string();
    const int   fd        = mkstemp(temp_name.data());
    if (fd < 0) {
        const int reason = errno;
        if (exists && (reason == EACCES || reason == EPERM)) {
            return write_in_place(target, content, caller, path);
        }
        report_failure(caller, path, std::string("could not create a temporary file: ") + std::strerror(reason));
        return false;
    }
    // held until the close: tells remove_stale_temporaries that this one is being written
    ::flock(fd, LOCK_EX | LOCK_NB);

    // keep the permissions of the file being replaced, else the usual 0666 & ~umask
    if (exists) {
        ::fchmod(fd, classified.mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    int  saved_errno = write_sync_close(fd, content);
    bool ok          = saved_errno == 0;
    if (ok && !may_replace(target.string())) {
        // something that is not a file took the name meanwhile: keep it
        ::unlink(temp_name.c_str());
        report_failure(caller, path, "it is no longer a file");
        return false;
    }
    if (ok && std::rename(temp_name.c_str(), target.c_str()) != 0) {
        ok          = false;
        saved_errno = errno;
    }
    if (!ok) {
        ::unlink(temp_name.c_str());
        report_failure(caller, path, saved_errno);
        return false;
    }
    // the rename lives in the folder: until the folder is synced a power cut
    // may bring back the old name, or no name at all for a new file
    if (const int unsynced = sync_folder(AT_FDCWD, folder.string()); unsynced != 0) {
        report_failure(caller, path, std::string("could not sync its folder: ") + std::strerror(unsynced));
        return false;
    }
    return true;
}

int remove_stale_temporaries(const std::string& path, std::chrono::seconds older_than) {
    const std::optional<std::string> resolved = follow_links(path);
    if (!resolved) return 0;
    const std::filesystem::path target = *resolved;
    std::filesystem::path       folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix = temporary_prefix(target);
    const auto        cutoff = std::chrono::system_clock::now() - older_than;
    int               removed = 0;
    std::error_code   ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat entry{};
        if (::lstat(it->path().c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) continue;
        if (std::chrono::system_clock::from_time_t(entry.st_mtime) > cutoff) continue;
        // a save writing it now holds its lock; a killed one held it no longer
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(it->path().c_str()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace velumo
