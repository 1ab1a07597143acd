// Whether a thread waits for a lock held here: see LockWaits.h.
//
// The C library (glibc) waits for a taken mutex with FUTEX_WAIT on the
// mutex's lock word and the value 2 (taken, with waiters), and keeps the
// owner's thread id in the mutex beside that word; a priority-inheriting
// mutex keeps the owner in the word itself. Its reader-writer lock
// (pthread_rwlock_t, std::shared_mutex) keeps the thread that holds it
// exclusively in __cur_writer; while one does, a reader waits for it on
// __wrphase_futex and a writer on __writers_futex, both with the value 3
// (the write phase, or the writer's ownership, plus "futex used"). A lock
// held only shared records no holder: a writer that waits for its readers
// (on __wrphase_futex, with 2) is never taken for one waiting here, since
// whether this thread is among the readers cannot be told. A futex that is
// no such lock (a condition variable's) is waited on with other values or
// holds no such owner, so it is not taken for one held here.
#include "velumo/core/LockWaits.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velumo {

namespace {

struct SystemCall {
    long          number = -1;
    unsigned long args[3]{};
};

// The system call `thread` waits in, with its first three arguments; false
// while it runs (the file then reads "running") or when it cannot be read.
bool system_call_of(pid_t thread, SystemCall& call) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", static_cast<int>(thread));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char          text[256];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    char* at    = text;
    call.number = std::strtol(text, &at, 10);
    if (at == text) return false;
    for (unsigned long& arg : call.args) arg = std::strtoul(at, &at, 16);
    return true;
}

// Reads this process's own memory without faulting on an address that is
// not mapped (the futex word's neighbour may lie past its page).
bool read_own(std::uintptr_t address, void* out, size_t size) {
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

constexpr std::ptrdiff_t owner_from_lock_word =
    static_cast<std::ptrdiff_t>(offsetof(pthread_mutex_t, __data.__owner)) -
    static_cast<std::ptrdiff_t>(offsetof(pthread_mutex_t, __data.__lock));

constexpr unsigned long waits_for_a_taken_mutex  = 2;
constexpr unsigned long waits_for_a_rwlock_writer = 3;
// __readers' low bits while a writer holds the lock: the write phase and
// the writer's lock
constexpr unsigned rwlock_written = 1U | 2U;

// Whether the futex at `word`, taken as the member `word_offset` of a
// reader-writer lock, belongs to one this thread holds exclusively.
bool rwlock_written_by(std::uintptr_t word, size_t word_offset, pid_t self) {
    pthread_rwlock_t lock;
    return read_own(word - word_offset, &lock, sizeof lock) && lock.__data.__cur_writer == self &&
           (lock.__data.__readers & rwlock_written) == rwlock_written;
}

} // namespace

pid_t current_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool waits_for_a_lock_held_here(pid_t thread) {
    SystemCall call;
    if (thread <= 0 || !system_call_of(thread, call) || call.number != SYS_futex) return false;
    const std::uintptr_t word = call.args[0];
    const int            op   = static_cast<int>(call.args[1]) & FUTEX_CMD_MASK;
    const pid_t          self = current_thread_id();
    if (op == FUTEX_LOCK_PI) {
        std::uint32_t value = 0;
        return read_own(word, &value, sizeof value) && static_cast<pid_t>(value & FUTEX_TID_MASK) == self;
    }
    if (op != FUTEX_WAIT && op != FUTEX_WAIT_BITSET) return false;
    if (call.args[2] == waits_for_a_rwlock_writer)
        return rwlock_written_by(word, offsetof(pthread_rwlock_t, __data.__wrphase_futex), self) ||
               rwlock_written_by(word, offsetof(pthread_rwlock_t, __data.__writers_futex), self);
    if (call.args[2] != waits_for_a_taken_mutex) return false;
    int owner = 0;
    return read_own(word + owner_from_lock_word, &owner, sizeof owner) && owner == self;
}

} // namespace velumo
