// The watch over stops that nothing takes (see StopWatchdog.h). The handler
// side touches only lock-free atomics, clock_gettime and sem_post, all of
// which a signal handler may call; the thread allocates nothing and takes no
// lock either, so that a program stuck holding one (the allocator's) still
// ends. Every rule it applies ends in a deadline by the clock: what it
// reads of the main thread (ThreadAccount.h) may end a stop's wait sooner,
// never later.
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
#include <limits>

#include "velumo/core/ProcessEnd.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/ThreadAccount.h"

namespace velumo {

namespace {

std::atomic<bool>     owned{false};     // the program ends on every stop at its own pace
std::atomic<bool>     watching{false};  // the watch's thread waits on `arrived`
std::atomic<unsigned> arrivals{0};      // stops that have arrived
// Of those, how many a look took (one more than arrived, when an orderly
// end that no stop started takes the first before it comes), and in its
// top bit the watch's claim on one no look took in time. A look and the
// watch each set theirs with a compare-and-swap: whichever comes first has
// the stop, so a stop taken is never ended as untaken, and a look that
// comes once the watch has claimed waits for the watch's end.
std::atomic<unsigned> taken{0};
constexpr unsigned    claimed_by_watch = 1u << 31;
std::atomic<int>      last_signal{0};   // the signal of the latest arrival
std::atomic<int64_t>  last_arrival{0};  // and its time, CLOCK_MONOTONIC nanoseconds
sem_t                 arrived;          // posted once per arrival while watching
pid_t                 looking_thread = 0;  // whose looks take the stops; set before the watch starts
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

constexpr int64_t nanoseconds_per_second = 1'000'000'000;
constexpr int64_t nanoseconds_per_ms     = 1'000'000;
constexpr int64_t grace_ns               = int64_t{untaken_stop_grace_ms} * nanoseconds_per_ms;
constexpr int64_t bound_ns               = int64_t{untaken_stop_bound_ms} * nanoseconds_per_ms;
constexpr int64_t later_grace_ns         = int64_t{later_stop_grace_ms} * nanoseconds_per_ms;
// how often the watch reads the main thread while a first stop waits
constexpr int64_t piece_ns = grace_ns / 20;
// without the kernel's account: a piece that ended this much past its time
// was not lived by the process (stopped), and counts nothing
constexpr int64_t not_running_ns = grace_ns / 2;

int64_t monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * nanoseconds_per_second + now.tv_nsec;
}

// Sleeps until `when`, or until a stop arrives.
void sleep_until_arrival_or(int64_t when) {
    timespec until{};
    until.tv_sec  = static_cast<time_t>(when / nanoseconds_per_second);
    until.tv_nsec = static_cast<long>(when % nanoseconds_per_second);
    while (sem_clockwait(&arrived, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
    }
}

bool untaken(unsigned stop, unsigned seen) { return static_cast<int>(stop - (seen & ~claimed_by_watch)) > 0; }

bool untaken(unsigned stop) { return untaken(stop, taken.load()); }

// True when the watch has the stop, which no look took first.
bool claim_untaken(unsigned stop) {
    unsigned seen = taken.load();
    while ((seen & claimed_by_watch) == 0 && untaken(stop, seen)) {
        if (taken.compare_exchange_weak(seen, seen | claimed_by_watch)) return true;
    }
    return false;
}

// The stop is the watch's: the process ends by its signal, as soon as the
// watch has flushed what the C library holds. No orderly end may begin.
[[noreturn]] void wait_for_the_watchs_end() {
    for (;;) ::pause();
}

// Every stop up to `count` is taken, unless the watch has claimed one.
void take_up_to(unsigned count) {
    unsigned seen = taken.load();
    for (;;) {
        if ((seen & claimed_by_watch) != 0) wait_for_the_watchs_end();
        if (!untaken(count, seen) || taken.compare_exchange_weak(seen, count)) return;
    }
}

// What the watch reads at the end of each piece: the clock, its own wait
// for a processor, and the main thread's account (`known` false when the
// kernel did not say).
struct Reading {
    int64_t     now;
    ThreadTimes own;
    ThreadTimes main;
    bool        known;
    bool        main_sleeps_of_its_own_accord;
};

Reading read_now(pid_t self) {
    Reading reading{};
    reading.known = read_thread_times(looking_thread, reading.main) && read_thread_times(self, reading.own);
    reading.main_sleeps_of_its_own_accord = reading.known && sleeps_of_its_own_accord(looking_thread);
    reading.now                     = monotonic_now();
    return reading;
}

// The main thread's own time since the first look at a stop, piece by
// piece: what it ran, and the rest of the piece when the reading finds it
// sleeping of its own accord; never its waits for a processor, nor the time
// the process was stopped, which the watch sees in its own pieces: a piece
// that ended later than its time by more than this thread waited for a
// processor was not lived by the process. The kernel adds a wait for a
// processor to a thread's account only once the thread runs again, so on a
// busy machine the rest of a piece is mostly such a wait not yet counted:
// it is own time only when the thread is asleep at the reading.
class MainThreadOwnTime {
public:
    void start(pid_t self) {
        self_  = self;
        last_  = read_now(self);
        total_ = 0;
    }

    // The total once a piece planned to end at `due` has ended.
    int64_t add_piece(int64_t due) {
        const Reading now     = read_now(self_);
        const int64_t elapsed = now.now - last_.now;
        const int64_t overrun = std::max<int64_t>(0, now.now - due);
        if (now.known && last_.known) {
            const int64_t stopped = std::max<int64_t>(0, overrun - (now.own.waited_ns - last_.own.waited_ns));
            const int64_t lived   = std::max<int64_t>(0, elapsed - stopped);
            const int64_t ran     = now.main.ran_ns - last_.main.ran_ns;
            const int64_t waited  = now.main.waited_ns - last_.main.waited_ns;
            const int64_t blocked = std::max<int64_t>(0, lived - ran - waited);
            total_ += std::min(lived, ran + (now.main_sleeps_of_its_own_accord ? blocked : 0));
        } else if (overrun <= not_running_ns) {
            total_ += elapsed;
        }
        last_ = now;
        return total_;
    }

private:
    pid_t   self_ = 0;
    Reading last_{};
    int64_t total_ = 0;
};

// One line on standard error, unless it would wait: a full pipe no one
// reads must not keep the stop from ending the program.
void say_untaken(int signal) {
    char        line[160];
    size_t      length  = 0;
    const char* parts[] = {"stopped ( ", stop_signal_name(signal),
                           " ): nothing took the stop in time; the signal ends the program at once\n"};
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
    // what the C library holds (a sketch's `FILE*` log), as an end without
    // exit handlers flushes it, on the thread made for it with the watch
    flush_c_streams_at_end();
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    ::kill(::getpid(), signal);
}

// Watches the stops that have arrived until a look took every one (0), or
// one of them was not taken in time (that stop). The deadline of the
// newest stop: the bound for the first of the run, the later stops' grace
// for each after it, and never later than that of an older stop still
// untaken.
unsigned stop_not_taken_in_time(pid_t self) {
    unsigned          watched  = 0; // the newest stop seen
    int64_t           deadline = std::numeric_limits<int64_t>::max();
    unsigned          due_stop = 0;     // the stop whose deadline it is
    bool              first    = false; // the main thread's own time may end its wait sooner
    MainThreadOwnTime own;
    int64_t           due = 0; // when the current piece was to end
    for (;;) {
        const unsigned newest = arrivals.load();
        if (!untaken(newest)) return 0;
        if (newest != watched) {
            const int64_t at      = last_arrival.load();
            const int64_t its_own = at + (newest == 1 ? bound_ns : later_grace_ns);
            if (watched == 0 || !untaken(watched) || its_own < deadline) {
                deadline = its_own;
                due_stop = newest;
            }
            first                  = newest == 1;
            watched                = newest;
            if (first) own.start(self);
        } else if (first && own.add_piece(due) >= grace_ns) {
            return watched;
        }
        const int64_t now = monotonic_now();
        if (now >= deadline) return due_stop;
        due = std::min(deadline, now + piece_ns);
        sleep_until_arrival_or(due);
    }
}

// A stop that a look took as the watch found it late is watched no more;
// the stops after it are watched anew.
void* watch_untaken_stops(void*) {
    const pid_t self = calling_thread_id();
    for (;;) {
        if (sem_wait(&arrived) != 0) continue;
        for (unsigned late = stop_not_taken_in_time(self); late != 0 && !owned.load();
             late = stop_not_taken_in_time(self)) {
            if (!claim_untaken(late)) continue;
            end_by_default_action(last_signal.load());
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace

void watch_for_untaken_stops() {
    if (owned.load() || watching.load()) return;
    looking_thread = calling_thread_id();
    sem_init(&arrived, 0, 0);
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (const int signal : stop_signals) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &previous); // the new thread starts with this mask
    pthread_t watch;
    const bool started = pthread_create(&watch, nullptr, watch_untaken_stops, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // at the end the program may hold the allocator's lock: no thread could be made then
    if (started) make_end_flusher();
    if (!started) return;
    pthread_detach(watch);
    watching.store(true);
}

void own_every_stop() { owned.store(true); }

// The time before the count: the watch, which reads the count first, finds
// the time of that arrival or of a later one.
void note_stop_arrival(int signal) {
    last_signal.store(signal);
    last_arrival.store(monotonic_now());
    arrivals.fetch_add(1);
    if (watching.load()) sem_post(&arrived);
}

void note_stops_taken() { take_up_to(arrivals.load()); }

// A stop that arrives between the two lines is the first, and is taken all the same.
void note_orderly_end() {
    const unsigned so_far = arrivals.load();
    take_up_to(so_far == 0 ? 1 : so_far);
}

// Gives back the end's take of a stop that has not come. A stop that
// arrived while it was given back was found taken by the watch, which then
// went back to its wait: it is woken to watch it.
void note_way_out() {
    unsigned seen = taken.load();
    while ((seen & claimed_by_watch) == 0) {
        const unsigned came = arrivals.load();
        if (static_cast<int>(seen - came) <= 0) return; // nothing taken ahead of its arrival
        if (taken.compare_exchange_weak(seen, came)) {
            if (arrivals.load() != came && watching.load()) sem_post(&arrived);
            return;
        }
    }
}

} // namespace velumo
