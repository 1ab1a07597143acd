#include "velumo/core/AtomicWrite.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TemporaryNames.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/UnnamedFile.h"
#include "velumo/core/WriteTarget.h"

namespace velumo {

namespace {

bool write_all(int fd, std::string_view content) {
    const int failure = write_fully(fd, content.data(), content.size());
    errno             = failure;
    return failure == 0;
}

// Where a failure of one write is told: the savers' line, or, for a caller
// that says its own line, the words that tell what went wrong.
struct FailureLine {
    const char*        caller;
    const std::string& path;
    std::string*       what_failed = nullptr; // set instead of a line, for a caller that says its own
};

void report_failure(const FailureLine& line, const std::string& what) {
    if (line.what_failed != nullptr) {
        *line.what_failed = what;
    } else {
        report_write_failure(line.caller, line.path, what);
    }
}

// `step` is what could not be done ("could not write"), named for the user
void report_failure(const FailureLine& line, const char* step, int reason) {
    report_failure(line, std::string(step) + ": " + std::strerror(reason));
}

void report_failure(const FailureLine& line, int reason) { report_failure(line, "could not write", reason); }

// The first step of a write that failed, and its errno (0: none failed).
struct StepFailure {
    const char* step   = "";
    int         reason = 0;
};

// Writes everything, syncs and closes `fd` (closed in every case). A FIFO or
// a character device cannot be synced (EINVAL): for those what counts is
// that every write went through.
StepFailure write_sync_close(int fd, std::string_view content) {
    StepFailure failure;
    if (!write_all(fd, content)) {
        failure = {"could not write", errno};
    } else if (::fsync(fd) != 0 && errno != EINVAL) {
        failure = {"could not sync", errno};
    }
    if (::close(fd) != 0 && failure.reason == 0) failure = {"could not close", errno};
    return failure;
}

// A wait or write that a stop ended: the work that owns it says so.
bool ended_by_stop(int reason) { return reason == EINTR && stop_signal_unless_held() != 0; }

// A FIFO or a character device the user named: written directly, as a
// temporary file renamed over it would replace the node itself.
bool write_stream(const WriteTarget& target, std::string_view content, const FailureLine& line, FifoReader fifo) {
    const int fd = open_write_stream(target.path, fifo);
    if (fd < 0) {
        const int reason = errno;
        if (ended_by_stop(reason)) return false;
        if (reason == ENXIO && S_ISFIFO(target.mode)) {
            report_failure(line, "no one reads the FIFO");
        } else {
            report_failure(line, reason);
        }
        return false;
    }
    const StepFailure failure = write_sync_close(fd, content);
    if (failure.reason != 0 && !ended_by_stop(failure.reason)) {
        report_failure(line, failure.step, failure.reason);
    }
    return failure.reason == 0;
}

// A second descriptor of a temporary file's open file: its lock (flock) is
// the open file's, so it outlasts the close that checks the writes and holds
// until this goes, once the name is the target's. A start that sweeps the
// leftovers of ended processes takes an unlocked temporary for one of them,
// whatever its name says.
class HeldLock {
public:
    explicit HeldLock(int fd) : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), reason_(fd_ >= 0 ? 0 : errno) {}
    ~HeldLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldLock(const HeldLock&)            = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // 0, or the errno of the failed second descriptor
    int failure() const { return reason_; }

private:
    int fd_;
    int reason_;
};

// the hidden name a save of `target` writes first, up to its random letters (TemporaryNames.h)
std::string temporary_start(const std::filesystem::path& target) {
    return temporary_name_start(replacement_prefix(target.filename().string()));
}

// Creates the hidden temporary file for `target` in `folder`, locked until it
// is closed (so remove_stale_temporaries leaves it alone); its name goes to
// `name`. -1 with errno set when it cannot be made.
int open_temporary(const std::filesystem::path& folder, const std::filesystem::path& target, std::string& name) {
    return open_named_temporary(AT_FDCWD, (folder / temporary_start(target)).string(), name);
}

// Copies what `in` holds into `out`, then syncs and closes `out` (closed in
// every case): 0, or the errno of the first failure; EINTR when a stop ended
// the copy, which is asked for before every block.
int copy_sync_close(int in, int out) {
    std::vector<char> buffer(64 * 1024);
    int               failure = 0;
    while (failure == 0) {
        if (stop_signal_unless_held() != 0) {
            failure = EINTR;
            break;
        }
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure = errno;
        if (got <= 0) break;
        failure = write_fully(out, buffer.data(), static_cast<size_t>(got));
    }
    if (failure == 0 && ::fsync(out) != 0) failure = errno;
    if (::close(out) != 0 && failure == 0) failure = errno;
    return failure;
}

// For a folder that refuses new files around a file the process may write:
// the content goes straight into the file. A failure part-way leaves the
// file partly written, which is why this is only the fallback.
bool write_in_place(const std::filesystem::path& target, std::string_view content, const FailureLine& line) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        report_failure(line, errno);
        return false;
    }
    const StepFailure failure = write_sync_close(fd, content);
    if (failure.reason != 0) report_failure(line, failure.step, failure.reason);
    return failure.reason == 0;
}

// The content in a file without a name in `folder`, given the target's name
// once it is whole and synced. Nothing when this folder cannot hold such a
// file: the named temporary file then takes over.
std::optional<bool> write_unnamed(const std::filesystem::path& target, const std::filesystem::path& folder,
                                  mode_t mode, std::string_view content, const FailureLine& line) {
    const int folder_fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return std::nullopt;
    const int fd = open_unnamed_file(folder_fd, 0600);
    if (fd < 0) {
        ::close(folder_fd);
        return std::nullopt;
    }
    ::fchmod(fd, mode);
    StepFailure failure;
    if (!write_all(fd, content)) {
        failure = {"could not write", errno};
    } else if (::fsync(fd) != 0) {
        failure = {"could not sync", errno};
    }
    if (failure.reason == 0 && !may_replace(target.string())) {
        ::close(fd);
        ::close(folder_fd);
        report_failure(line, "it is no longer a file");
        return false;
    }
    if (failure.reason == 0) {
        if (const int unnamed = give_name(fd, folder_fd, target.filename().string(), temporary_start(target))) {
            failure = {"could not give it its name", unnamed};
        }
    }
    if (::close(fd) != 0 && failure.reason == 0) failure = {"could not close", errno};
    ::close(folder_fd);
    if (failure.reason != 0) {
        report_failure(line, failure.step, failure.reason);
        return false;
    }
    if (const int unsynced = sync_folder(AT_FDCWD, folder.string()); unsynced != 0) {
        report_failure(line, std::string("could not sync its folder: ") + std::strerror(unsynced));
        return false;
    }
    return true;
}

// write_file_atomically, the new content without a name until it is whole
// when `unnamed` asks for it and the folder allows it
bool replace_file(const std::string& path, std::string_view content, const FailureLine& line, FifoReader fifo,
                  bool unnamed) {
    if (path.empty()) {
        report_failure(line, "a file needs a name");
        return false;
    }
    const WriteTarget classified = classify_write_target(path);
    if (classified.kind == WriteTargetKind::refuse) {
        report_failure(line, classified.reason);
        return false;
    }
    if (classified.kind == WriteTargetKind::stream) return write_stream(classified, content, line, fifo);
    const std::filesystem::path target = classified.path;
    const bool                  exists = classified.exists;

    // The rename below needs only the folder's permission, so without this
    // check a file the user made read-only would be replaced all the same.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        report_failure(line, errno);
        return false;
    }

    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // keep the permissions of the file being replaced, else the usual 0666 & ~umask
    mode_t mode = classified.mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (unnamed) {
        if (const std::optional<bool> written = write_unnamed(target, folder, mode, content, line)) {
            return *written;
        }
    }
    // a hidden name beside the target, so the rename stays on one file system
    std::string temp_name;
    const int   fd = open_temporary(folder, target, temp_name);
    if (fd < 0) {
        const int reason = errno;
        if (exists && (reason == EACCES || reason == EPERM)) {
            return write_in_place(target, content, line);
        }
        report_failure(line, std::string("could not create a temporary file: ") + std::strerror(reason));
        return false;
    }
    ::fchmod(fd, mode);

    const HeldLock lock(fd);
    StepFailure    failure = write_sync_close(fd, content);
    if (failure.reason == 0 && lock.failure() != 0) failure = {"could not keep it locked", lock.failure()};
    bool ok = failure.reason == 0;
    if (ok && !may_replace(target.string())) {
        // something that is not a file took the name meanwhile: keep it
        ::unlink(temp_name.c_str());
        report_failure(line, "it is no longer a file");
        return false;
    }
    if (ok && std::rename(temp_name.c_str(), target.c_str()) != 0) {
        ok      = false;
        failure = {"could not rename it into place", errno};
    }
    if (!ok) {
        ::unlink(temp_name.c_str());
        report_failure(line, failure.step, failure.reason);
        return false;
    }
    // the rename lives in the folder: until the folder is synced a power cut
    // may bring back the old name, or no name at all for a new file
    if (const int unsynced = sync_folder(AT_FDCWD, folder.string()); unsynced != 0) {
        report_failure(line, std::string("could not sync its folder: ") + std::strerror(unsynced));
        return false;
    }
    return true;
}

} // namespace

bool write_file_atomically(const std::string& path, std::string_view content, const char* caller, FifoReader fifo) {
    return replace_file(path, content, FailureLine{caller, path}, fifo, false);
}

bool write_file_atomically_quietly(const std::string& path, std::string_view content, std::string& failure) {
    failure.clear();
    return replace_file(path, content, FailureLine{"", path, &failure}, FifoReader::refuse, false);
}

bool write_output_file(const std::string& path, std::string_view content, const char* caller) {
    return replace_file(path, content, FailureLine{caller, path}, FifoReader::wait, true);
}

bool process_gone(pid_t pid) { return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

namespace {

// A regular file, not locked by a writer, removed: 1, else 0. The lock is
// taken before the unlink, so a save that opened it meanwhile keeps it.
int remove_unlocked_file(const std::filesystem::path& path) {
    struct stat entry{};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    const int removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0 ? 1 : 0;
    ::close(fd);
    return removed;
}

// The root of another mount, or an entry on another device than `device`:
// what a mount or a bind brought into a folder, which is not the folder's.
bool is_another_mount(const struct statx& about, dev_t device) {
    const bool root = (about.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                      (about.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return root || makedev(about.stx_dev_major, about.stx_dev_minor) != device;
}

// Removes what the open folder `folder` (on `device`) holds, never following
// a link nor crossing into another mount; returns 0 when all of it went,
// else the errno of the first thing left (EBUSY for a mount).
int remove_contents(int folder, dev_t device) {
    const int listing = ::dup(folder);
    DIR*      entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (entries == nullptr) {
        const int reason = errno;
        if (listing >= 0) ::close(listing);
        return reason;
    }
    std::vector<std::string> names; // read whole first: removing while reading may skip entries
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(entries);
    int first = 0;
    for (const std::string& name : names) {
        struct statx about{};
        int          reason = 0;
        if (::statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &about) != 0) {
            reason = errno;
        } else if (is_another_mount(about, device)) {
            reason = EBUSY;
        } else if (S_ISDIR(about.stx_mode)) {
            const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            reason          = inner < 0 ? errno : remove_contents(inner, device);
            if (inner >= 0) ::close(inner);
            if (reason == 0 && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) reason = errno;
        } else if (::unlinkat(folder, name.c_str(), 0) != 0) {
            reason = errno;
        }
        if (first == 0) first = reason;
    }
    return first;
}

} // namespace

bool remove_unless_locked(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    struct stat entry{};
    if (::lstat(path.c_str(), &entry) != 0) return false;
    if (S_ISREG(entry.st_mode)) return remove_unlocked_file(path) == 1;
    if (!S_ISDIR(entry.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // held while the folder goes, so a maker that opened it meanwhile keeps it
    bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (removed) {
        struct statx itself{};
        int          reason = ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &itself) != 0 ? errno
                              : is_another_mount(itself, entry.st_dev)                   ? EBUSY // mounted on
                                                                                         : remove_contents(fd, entry.st_dev);
        if (reason == 0 && ::rmdir(path.c_str()) != 0) reason = errno;
        if (reason != 0) ec = std::error_code(reason, std::generic_category());
        removed = reason == 0;
    }
    ::close(fd);
    return removed;
}

int remove_stale_temporaries(const std::string& path, std::chrono::seconds older_than) {
    const std::optional<std::string> resolved = follow_links(path);
    if (!resolved) return 0;
    const std::filesystem::path target = *resolved;
    std::filesystem::path       folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix  = replacement_prefix(target.filename().string());
    const auto        cutoff  = std::chrono::system_clock::now() - older_than;
    int               removed = 0;
    std::error_code   ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<TemporaryName> name = read_temporary_name(it->path().filename().string());
        if (!name || name->prefix != prefix) continue;
        struct stat entry{};
        if (::lstat(it->path().c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) continue;
        if (!process_gone(name->owner) && std::chrono::system_clock::from_time_t(entry.st_mtime) > cutoff) continue;
        // a save writing it now holds its lock; a killed one held it no longer
        removed += remove_unlocked_file(it->path());
    }
    return removed;
}

int copy_file_atomically(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat source{};
    int         reason = 0;
    if (::fstat(in, &source) != 0) {
        reason = errno;
    } else if (!S_ISREG(source.st_mode)) {
        reason = S_ISDIR(source.st_mode) ? EISDIR : EINVAL;
    }
    if (reason != 0) {
        ::close(in);
        return reason;
    }
    const std::filesystem::path target = to;
    std::filesystem::path       folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string temp_name;
    const int   out = open_temporary(folder, target, temp_name);
    if (out < 0) {
        const int reason = errno;
        ::close(in);
        return reason;
    }
    ::fchmod(out, source.st_mode & 07777);
    const HeldLock lock(out);
    int            failure = copy_sync_close(in, out);
    if (failure == 0) failure = lock.failure();
    ::close(in);
    if (failure == 0) failure = rename_without_replacing(temp_name, to);
    if (failure != 0) ::unlink(temp_name.c_str());
    return failure;
}

int create_folders_synced(const std::string& folder, std::vector<std::string>* made) {
    if (folder.empty()) return ENOENT;
    // the missing folders, innermost first, then made outermost first
    std::vector<std::filesystem::path> missing;
    std::filesystem::path              p = kernel_normal_path(folder);
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path(); // "a/b/" is "a/b"
    for (; !p.empty(); p = p.parent_path()) {
        struct stat entry{};
        if (::stat(p.c_str(), &entry) == 0) {
            if (!S_ISDIR(entry.st_mode)) return ENOTDIR;
            break;
        }
        if (errno != ENOENT) return errno;
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0) {
            if (errno == EEXIST) continue; // made meanwhile by someone else: not ours
            return errno;
        }
        if (made != nullptr) made->push_back(it->string());
        std::filesystem::path parent = it->parent_path();
        if (parent.empty()) parent = ".";
        if (const int unsynced = sync_folder(AT_FDCWD, parent.string()); unsynced != 0) return unsynced;
    }
    return 0;
}

int rename_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // a file system that cannot refuse in the rename itself
    struct stat entry{};
    if (::lstat(to.c_str(), &entry) == 0) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Every failure starts with the savers' common line, so a user sees the same
// words whichever saver failed; what went wrong follows on the same line.
void report_write_failure(const char* caller, const std::string& path, const std::string& what) {
    warning("Failed to write to file: ", quoted_name(path), " ('", caller, "' :: ", what, ")");
}

} // namespace velumo
