// The watch over stops that nothing takes (see StopWatchdog.h). The handler
// side touches only lock-free atomics, clock_gettime and sem_post, all of
// which a signal handler may call; the thread allocates nothing and takes no
// lock either, so that a program stuck holding one (the allocator's) still
// ends. It learns how long each thread waited for a processor from the
// kernel's schedstat (open, read, close; the threads listed by getdents64
// into its own buffer), the only account that tells a thread kept from
// running by a busy machine from one that sleeps or spins of its own.
#include "velumo/core/StopWatchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "velumo/core/StopSignals.h"

namespace velumo {

namespace {

std::atomic<bool>     owned{false};     // the program ends on every stop at its own pace
std::atomic<bool>     watching{false};  // the watch's thread waits on `arrived`
std::atomic<unsigned> arrivals{0};      // stops that have arrived
std::atomic<unsigned> taken{0};         // of those, how many a look took
std::atomic<int>      last_signal{0};   // the signal of the latest arrival
std::atomic<bool>     end_takes_first{false}; // an orderly end that no stop started takes the first stop
sem_t                 arrived;          // posted once per arrival while watching
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

constexpr int64_t nanoseconds_per_second = 1'000'000'000;
constexpr int64_t grace_ns               = int64_t{untaken_stop_grace_ms} * 1'000'000;
constexpr int64_t piece_ns               = grace_ns / 10;
// without the kernel's account: a piece of the grace that ends this much
// past its time was not lived by the process, up to this many times a stop
constexpr int64_t not_running_ns   = grace_ns / 2;
constexpr int     most_not_running = 8;

pid_t calling_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

int64_t monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * nanoseconds_per_second + now.tv_nsec;
}

void sleep_until(int64_t when) {
    timespec until{};
    until.tv_sec  = static_cast<time_t>(when / nanoseconds_per_second);
    until.tv_nsec = static_cast<long>(when % nanoseconds_per_second);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// How long `thread` of this process has waited for a processor while it
// could run, in nanoseconds (the second field of its schedstat), or -1 when
// the kernel does not say. No allocation: the path and the text live on the
// stack.
int64_t waited_for_processor(pid_t thread) {
    char              path[64] = "/proc/self/task/";
    size_t            length   = 16;
    char              digits[16];
    size_t            count = 0;
    unsigned long     rest  = static_cast<unsigned long>(thread);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 && count < sizeof digits);
    while (count > 0) path[length++] = digits[--count];
    for (const char* part = "/schedstat"; *part != '\0'; ++part) path[length++] = *part;
    path[length] = '\0';

    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char          text[96];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return -1;
    text[got] = '\0';
    const char* at = text;
    while (*at >= '0' && *at <= '9') ++at; // time on a processor
    if (*at != ' ') return -1;
    ++at;
    if (*at < '0' || *at > '9') return -1;
    int64_t waited = 0;
    for (; *at >= '0' && *at <= '9'; ++at) waited = waited * 10 + (*at - '0');
    return waited;
}

// Every thread of this process (but the watch) and how long it had waited
// for a processor, at one reading. Room for a fixed number: the watch
// allocates nothing, and a thread past the room is not counted.
struct ThreadWaits {
    static constexpr size_t room = 512;
    pid_t                   thread[room];
    int64_t                 waited[room];
    size_t                  count = 0;
};

// Reads the threads' waits into `now`; false when the kernel does not list
// them or say how long they waited.
bool read_thread_waits(ThreadWaits& now, pid_t self) {
    now.count    = 0;
    const int fd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(8) char entries[4096];
    bool            read_all = true;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
        if (got <= 0) {
            read_all = got == 0;
            break;
        }
        // each entry: inode (8 bytes), offset (8), its length (2), type (1), name
        for (long at = 0; at < got;) {
            unsigned short length = 0;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* name   = entries + at + 19;
            pid_t       thread = 0;
            for (; *name >= '0' && *name <= '9'; ++name) thread = thread * 10 + (*name - '0');
            if (length == 0) break;
            at += length;
            if (*name != '\0' || thread <= 0 || thread == self || now.count == ThreadWaits::room) continue;
            const int64_t waited = waited_for_processor(thread);
            if (waited < 0) continue; // ended since the listing
            now.thread[now.count] = thread;
            now.waited[now.count] = waited;
            ++now.count;
        }
    }
    ::close(fd);
    return read_all && now.count > 0;
}

// The most any one thread waited for a processor between two readings (a
// thread new since the first: all its wait).
int64_t most_waited_between(const ThreadWaits& before, const ThreadWaits& now) {
    int64_t most = 0;
    for (size_t i = 0; i < now.count; ++i) {
        int64_t since = now.waited[i];
        for (size_t j = 0; j < before.count; ++j) {
            if (before.thread[j] == now.thread[i]) {
                since -= before.waited[j];
                break;
            }
        }
        most = std::max(most, since);
    }
    return most;
}

// What the watch reads at the end of each piece of the grace: the clock,
// its own wait for a processor (or -1) and the other threads' (`known`
// false when the kernel did not say), in one of two buffers taken in turn.
struct Reading {
    int64_t      now;        // CLOCK_MONOTONIC
    int64_t      own_waited; // this thread's wait for a processor so far, or -1
    ThreadWaits* threads;
    bool         known;
};

ThreadWaits thread_waits[2]; // only the watch's thread reads them

Reading read_clocks(pid_t self, ThreadWaits& into) {
    const bool known = read_thread_waits(into, self);
    return Reading{monotonic_now(), waited_for_processor(self), &into, known};
}

bool untaken(unsigned due) {
    if (due == 1 && end_takes_first.load()) return false;
    return static_cast<int>(due - taken.load()) > 0;
}

// Waits out the grace of the stop numbered `due`, in pieces, from the
// watch's first look at it; true when it is still untaken at the end. The
// grace counts the time the program could run: the clock's time less, in
// each piece, the longest any of its threads waited for a processor (the
// main thread on a busy machine, however long, and as well a thread it
// waits for: a worker it joins, the GL driver's rendering threads) and less
// the time the process was stopped, which the watch sees in its own pieces:
// a piece that ended later than its time by more than this thread waited
// for a processor was not lived by the process (SIGSTOP, CTRL+Z). Both
// waits come from the kernel's account; without it, the clock counts, and
// only a piece far past its time is taken for a stop, a few times (a
// machine too busy to wake the watch on time looks the same). Each thread
// waits for a processor only part of the time, so a program stuck where
// nothing looks is ended all the same, later by the clock on a busy machine.
bool grace_runs_out(unsigned due) {
    const pid_t   self    = calling_thread();
    int           turn    = 0;
    const Reading first   = read_clocks(self, thread_waits[turn]);
    Reading       last    = first;
    int64_t       waited  = 0; // since the first look
    int64_t       stopped = 0;
    int           guesses = 0;
    int64_t       wake    = first.now; // when this thread was due to run
    for (;;) {
        if (!untaken(due)) return false;
        turn                  = 1 - turn;
        const Reading now     = read_clocks(self, thread_waits[turn]);
        const int64_t overrun = now.now - wake;
        if (now.own_waited >= 0 && last.own_waited >= 0 && now.known && last.known) {
            stopped += std::max<int64_t>(0, overrun - (now.own_waited - last.own_waited));
            waited += std::min(most_waited_between(*last.threads, *now.threads), now.now - last.now);
        } else if (overrun > not_running_ns && guesses < most_not_running) {
            stopped += overrun;
            ++guesses;
        }
        last                    = now;
        const int64_t could_run = now.now - first.now - waited - stopped;
        if (could_run >= grace_ns) return true;
        wake = now.now + std::min(piece_ns, grace_ns - could_run);
        sleep_until(wake);
    }
}

// One line on standard error, unless it would wait: a full pipe no one
// reads must not keep the stop from ending the program.
void say_untaken(int signal) {
    char        line[160];
    size_t      length  = 0;
    const char* parts[] = {"stopped ( ", stop_signal_name(signal),
                           " ): nothing took the stop within half a second; the signal ends the program at once\n"};
    for (const char* part : parts)
        for (; *part != '\0' && length < sizeof line; ++part) line[length++] = *part;
    pollfd err{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&err, 1, 0) != 1 || (err.revents & POLLOUT) == 0) return;
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, length);
}

// This thread blocks every stop signal, so the one sent here reaches a
// thread that takes its default action: the process ends.
void end_by_default_action(int signal) {
    say_untaken(signal);
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    ::kill(::getpid(), signal);
}

void* watch_untaken_stops(void*) {
    for (;;) {
        if (sem_wait(&arrived) != 0) continue;
        const unsigned due = arrivals.load(); // stored after the signal of its arrival
        if (grace_runs_out(due) && !owned.load() && untaken(due)) end_by_default_action(last_signal.load());
    }
    return nullptr;
}

} // namespace

void watch_for_untaken_stops() {
    if (owned.load() || watching.load()) return;
    sem_init(&arrived, 0, 0);
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (const int signal : stop_signals) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &previous); // the new thread starts with this mask
    pthread_t watch;
    const bool started = pthread_create(&watch, nullptr, watch_untaken_stops, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) return;
    pthread_detach(watch);
    watching.store(true);
}

void own_every_stop() { owned.store(true); }

void note_stop_arrival(int signal) {
    last_signal.store(signal);
    arrivals.fetch_add(1);
    if (watching.load()) sem_post(&arrived);
}

void note_stops_taken() { taken.store(arrivals.load()); }

// A stop that arrives between the two lines is the first, and is taken all the same.
void note_orderly_end() {
    const unsigned so_far = arrivals.load();
    taken.store(so_far);
    if (so_far == 0) end_takes_first.store(true);
}

} // namespace velumo
