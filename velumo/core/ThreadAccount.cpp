// A thread's account from the kernel (see ThreadAccount.h). The syscall file
// names the call by its number on this machine's architecture, which
// <sys/syscall.h> gives; a thread that runs reads "running", one blocked
// outside a call "-1".
#include "velumo/core/ThreadAccount.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace velumo {

namespace {

// "/proc/self/task/<thread>/<leaf>" into `path`, which holds 64 bytes.
void task_path(char* path, pid_t thread, const char* leaf) {
    size_t length = 0;
    for (const char* part = "/proc/self/task/"; *part != '\0'; ++part) path[length++] = *part;
    char          digits[16];
    size_t        count = 0;
    unsigned long rest  = static_cast<unsigned long>(thread);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 && count < sizeof digits);
    while (count > 0) path[length++] = digits[--count];
    path[length++] = '/';
    for (; *leaf != '\0' && length < 63; ++leaf) path[length++] = *leaf;
    path[length] = '\0';
}

// The file's first bytes, NUL-terminated; false when it cannot be read.
bool read_task_file_start(pid_t thread, const char* leaf, char* text, size_t room) {
    char path[64];
    task_path(path, thread, leaf);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t got = ::read(fd, text, room - 1);
    ::close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    return true;
}

// A decimal number at `at`, which moves past it; false when none is there.
bool read_decimal_at(const char*& at, int64_t& number) {
    if (*at < '0' || *at > '9') return false;
    number = 0;
    for (; *at >= '0' && *at <= '9'; ++at) number = number * 10 + (*at - '0');
    return true;
}

bool is_a_wait_for_own_work(int64_t call) {
    switch (call) {
#ifdef SYS_wait4
    case SYS_wait4:
#endif
    case SYS_waitid:
    case SYS_futex:
#ifdef SYS_futex_waitv
    case SYS_futex_waitv:
#endif
        return true;
    default: return false;
    }
}

// The call the thread sleeps in now, in an interruptible sleep (false when
// it is in any other state, or the kernel does not say).
bool interruptible_sleep_in(pid_t thread, int64_t& call) {
    // "<id> (<name>) <state> ...": the name may hold ')' itself, the numbers
    // after the state none, and the name is at most 15 bytes
    char stat[64];
    if (!read_task_file_start(thread, "stat", stat, sizeof stat)) return false;
    const char* closing = nullptr;
    for (const char* at = stat; *at != '\0'; ++at)
        if (*at == ')') closing = at;
    if (closing == nullptr || closing[1] != ' ' || closing[2] != 'S') return false;
    char text[32]; // the call's number is all that is read
    if (!read_task_file_start(thread, "syscall", text, sizeof text)) return false;
    const char* at = text;
    return read_decimal_at(at, call) && *at == ' ';
}

bool is_a_wait_for_another_thread(int64_t call) {
#ifdef SYS_futex_waitv
    if (call == SYS_futex_waitv) return true;
#endif
    return call == SYS_futex;
}

} // namespace

bool read_thread_times(pid_t thread, ThreadTimes& times) {
    char text[96];
    if (!read_task_file_start(thread, "schedstat", text, sizeof text)) return false;
    const char* at = text;
    if (!read_decimal_at(at, times.ran_ns) || *at != ' ') return false;
    ++at;
    return read_decimal_at(at, times.waited_ns);
}

bool sleeps_of_its_own_accord(pid_t thread) {
    int64_t call = 0;
    return interruptible_sleep_in(thread, call) && !is_a_wait_for_own_work(call);
}

bool waits_for_another_thread(pid_t thread) {
    int64_t call = 0;
    return interruptible_sleep_in(thread, call) && is_a_wait_for_another_thread(call);
}

pid_t calling_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

} // namespace velumo
