// The fsync interposer behind SyncLog (see SyncLog.h).
#include "support/SyncLog.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

namespace velumo_test {

namespace {

// Guards the four variables below. They belong to the process, not to one object, because the C
// function fsync has no object to ask: a second SyncLog made while one lives would replace its
// callbacks and empty its calls.
std::mutex                    log_mutex;
bool                          logging = false;
std::vector<SyncCall>         log_calls;
std::function<std::string()>  log_look;
SyncFault                     log_fault;

// what `fd` names: its link in /proc, as the kernel resolves it
std::string descriptor_path(int fd) {
    char          target[4096];
    // readlink writes no terminating zero, so the text is built from the length it returns. A
    // failure gives an empty path.
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

} // namespace

SyncLog::SyncLog(std::function<std::string()> look, SyncFault fault) {
    std::lock_guard<std::mutex> lock(log_mutex);
    logging   = true;
    log_look  = std::move(look);
    log_fault = std::move(fault);
    log_calls.clear();
}

SyncLog::~SyncLog() {
    std::lock_guard<std::mutex> lock(log_mutex);
    logging   = false;
    log_look  = nullptr;
    log_fault = nullptr;
    log_calls.clear();
}

std::vector<SyncCall> SyncLog::calls() const {
    std::lock_guard<std::mutex> lock(log_mutex);
    return log_calls;
}

std::vector<SyncCall> SyncLog::folder_syncs(const std::string& path) const {
    // Matching by device and inode rather than by text finds the folder through a symlink or a
    // relative path too. The path is resolved now, not at the time of the sync, so a folder
    // removed since gives an empty list.
    struct stat folder{};
    std::vector<SyncCall> found;
    if (::stat(path.c_str(), &folder) != 0) return found;
    for (const SyncCall& call : calls()) {
        if (call.folder && call.result == 0 && call.device == folder.st_dev && call.inode == folder.st_ino) {
            found.push_back(call);
        }
    }
    return found;
}

} // namespace velumo_test

extern "C" int fsync(int fd) {
    using namespace velumo_test;
    SyncCall call;
    bool     wanted = false;
    int      fault  = 0;
    {
        // Both callbacks below run with this lock held, and std::mutex does not nest: a `look` or
        // `fault` that calls fsync or SyncLog::calls() would deadlock.
        std::lock_guard<std::mutex> lock(log_mutex);
        wanted = logging;
        struct stat about{};
        if (wanted && ::fstat(fd, &about) == 0) {
            call.folder = S_ISDIR(about.st_mode);
            call.device = about.st_dev;
            call.inode  = about.st_ino;
            call.path   = descriptor_path(fd);
            if (call.folder && log_look) call.seen = log_look();
            if (log_fault) fault = log_fault(call);
        }
    }
    int result = -1;
    if (fault != 0) {
        errno = fault;
    } else {
        // Asks the kernel directly, since a call to fsync by name would come straight back here.
        // The lock is released by now, so a slow sync holds up no other thread.
        result = static_cast<int>(::syscall(SYS_fsync, fd));
    }
    if (wanted) {
        // Locking and growing the vector may change errno, and the caller must get the one its
        // sync left.
        const int reason = errno;
        call.result      = result;
        std::lock_guard<std::mutex> lock(log_mutex);
        // Asked again, because the SyncLog may have ended while the kernel was syncing.
        if (logging) log_calls.push_back(call);
        errno = reason;
    }
    return result;
}
