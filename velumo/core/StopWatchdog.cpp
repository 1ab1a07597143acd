// The watch over stops that nothing takes (see StopWatchdog.h). The handler
// side touches only lock-free atomics, clock_gettime and sem_post, all of
// which a signal handler may call; the thread allocates nothing and takes no
// lock either, so that a program stuck holding one (the allocator's) still
// ends.
#include "velumo/core/StopWatchdog.h"

#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "velumo/core/StopSignals.h"

namespace velumo {

namespace {

std::atomic<bool>     owned{false};     // the program ends on every stop at its own pace
std::atomic<bool>     watching{false};  // the watch's thread waits on `arrived`
std::atomic<unsigned> arrivals{0};      // stops that have arrived
std::atomic<unsigned> taken{0};         // of those, how many a look took
std::atomic<int>      last_signal{0};   // the signal of the latest arrival
std::atomic<int64_t>  last_arrival{0};  // and its time, CLOCK_MONOTONIC nanoseconds
std::atomic<bool>     end_takes_first{false}; // an orderly end that no stop started takes the first stop
sem_t                 arrived;          // posted once per arrival while watching
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

constexpr int64_t nanoseconds_per_second = 1'000'000'000;
constexpr int64_t grace_ns               = int64_t{untaken_stop_grace_ms} * 1'000'000;
constexpr int64_t piece_ns               = grace_ns / 10;
// a piece of the grace that ends this much past its time was not lived by the process
constexpr int64_t not_running_ns         = grace_ns / 2;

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

// Waits out the grace of a stop that arrived at `arrival`, in pieces. The
// monotonic clock runs on while the process is stopped (SIGSTOP, CTRL+Z),
// and so would the grace, ending a continued program before it could look:
// a piece that ends far past its time means the process (this thread with
// it) did not run meanwhile, and the grace starts again from there. A
// machine too loaded to run this thread earns the program the same, but only
// a few times: one that never runs it on time must still end a stuck program.
void wait_out_the_grace(int64_t arrival) {
    constexpr int most_restarts = 8;
    int           restarts      = 0;
    int64_t       start         = arrival;
    // when this thread was due to run: at once on the arrival, then after each piece
    int64_t wake = arrival;
    for (;;) {
        const int64_t now = monotonic_now();
        if (now - wake > not_running_ns && restarts < most_restarts) {
            start = now;
            ++restarts;
        }
        if (now >= start + grace_ns) return;
        wake = now + std::min(piece_ns, start + grace_ns - now);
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

bool untaken(unsigned due) {
    if (due == 1 && end_takes_first.load()) return false;
    return static_cast<int>(due - taken.load()) > 0;
}

void* watch_untaken_stops(void*) {
    for (;;) {
        if (sem_wait(&arrived) != 0) continue;
        const unsigned due = arrivals.load(); // stored after the time of its arrival
        wait_out_the_grace(last_arrival.load());
        if (!owned.load() && untaken(due)) end_by_default_action(last_signal.load());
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
    last_arrival.store(monotonic_now());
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
