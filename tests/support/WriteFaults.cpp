// The interposers behind WriteFaults (see WriteFaults.h). The kernel is
// called straight through syscall(), past the C library and the sanitizers'
// own interceptors, which these definitions hide.
#include "support/WriteFaults.h"

#include <fcntl.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include "support/SyncLog.h"

namespace velumo_test {

namespace {

// While this is false fails() neither counts nor fails a call, so it gates the plain fields below:
// they are filled before it turns true.
std::atomic<bool> active{false};
std::atomic<bool> refuse_unnamed{false};
std::atomic<int>  step_count{0};
// Steps count from 1, so the default 0 matches none and such a WriteFaults only counts.
int               fail_step   = 0;
int               fail_reason = 0;
std::mutex        failed_mutex;
std::string       failed_call;
RenameLook        rename_look;

// one more step; true (errno set) when it is the one to fail
bool fails(const char* call) {
    if (!active.load()) return false;
    // The atomic increment gives each call its own number, whichever thread makes it, and the
    // comparison is for equality: with fail_at 3 the third call fails and the fourth goes through.
    const int step = ++step_count;
    if (step != fail_step) return false;
    {
        std::lock_guard<std::mutex> lock(failed_mutex);
        failed_call = call;
    }
    // Set last, so that the locking and the string copy cannot overwrite what the caller will
    // read.
    errno = fail_reason;
    return true;
}

bool console(int fd) { return fd == STDOUT_FILENO || fd == STDERR_FILENO; }

// a rename about to be made: the test's look first, then one more step
bool rename_fails(int folder, const char* from) {
    // The look runs before the rename is counted: if it writes a file itself, those writes take
    // the earlier numbers. A rename made inside the look would come back here and call it again.
    if (active.load() && rename_look) rename_look(folder, from);
    return fails("rename");
}

} // namespace

WriteFaults::WriteFaults(int fail_at, int reason, bool unnamed_files, RenameLook look) {
    {
        std::lock_guard<std::mutex> lock(failed_mutex);
        failed_call.clear();
    }
    fail_step   = fail_at;
    fail_reason = reason;
    step_count  = 0;
    refuse_unnamed = !unnamed_files;
    rename_look    = std::move(look);
    // Syncs share the one count with the calls below. The hook returns the error to report, or 0
    // to let the sync through.
    syncs_ = std::make_unique<SyncLog>(std::function<std::string()>{},
                                       [](const SyncCall&) { return fails("fsync") ? fail_reason : 0; });
    active = true;
}

WriteFaults::~WriteFaults() {
    // Counting stops first; rename_fails() tests this flag before the look, which is dropped last.
    active         = false;
    refuse_unnamed = false;
    syncs_.reset();
    rename_look = nullptr;
}

int WriteFaults::steps() const { return step_count.load(); }

std::string WriteFaults::failed() const {
    std::lock_guard<std::mutex> lock(failed_mutex);
    return failed_call;
}

} // namespace velumo_test

using velumo_test::console;
using velumo_test::fails;
using velumo_test::rename_fails;

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    // The console is tested first, so its writes never reach the counter.
    if (!console(fd) && fails("write")) return -1;
    return syscall(SYS_write, fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    if (fails("pwrite")) return -1;
    return syscall(SYS_pwrite64, fd, data, size, at);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    // Both spellings report "pwrite", so a test finds one name whichever of them a library calls.
    if (fails("pwrite")) return -1;
    return syscall(SYS_pwrite64, fd, data, size, at);
}

int ftruncate(int fd, off_t length) {
    if (fails("ftruncate")) return -1;
    return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}

int ftruncate64(int fd, off64_t length) {
    if (fails("ftruncate")) return -1;
    return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}

int rename(const char* from, const char* to) {
    if (rename_fails(AT_FDCWD, from)) return -1;
    return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    if (rename_fails(from_folder, from)) return -1;
    return static_cast<int>(syscall(SYS_renameat2, from_folder, from, to_folder, to, 0));
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags) {
    if (rename_fails(from_folder, from)) return -1;
    return static_cast<int>(syscall(SYS_renameat2, from_folder, from, to_folder, to, flags));
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    if (fails("link")) return -1;
    return static_cast<int>(syscall(SYS_linkat, from_folder, from, to_folder, to, flags));
}

static int open_at(int folder, const char* path, int flags, mode_t mode) {
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; a plain nonzero test
    // would also refuse an ordinary folder open. The refusal takes no step number.
    if ((flags & O_TMPFILE) == O_TMPFILE && velumo_test::refuse_unnamed.load()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(syscall(SYS_openat, folder, path, flags, mode));
}

int openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    // The caller passes a mode only with these flags; reading one that was not passed is
    // undefined.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    return open_at(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    return open_at(folder, path, flags, mode);
}

} // extern "C"
