// The stop signals as a stop request (see StopSignals.h).
#include "velumo/core/StopSignals.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "velumo/core/StopWatchdog.h"

namespace velumo {

namespace {

std::atomic<int>         received{0};
std::atomic<int>         stop_fd{-1};      // an eventfd, readable from the first stop on: stop_descriptor()
std::atomic<int>         settled{0};       // the stop the ending's line named, once settled
std::atomic<int>         stops{0};         // how many stops arrived since the start (or the last clear)
std::atomic<pid_t>       main_thread{0};   // the thread that installed the handlers
std::atomic<int>         caused{0};        // the signal a stop without one stood for
std::atomic<const char*> cause{nullptr};   // and what brought that stop
std::atomic<int>         holds{0};         // HeldStops that hold a stop now
std::atomic<int>         held_stops{0};    // while one does, how many stops had arrived when the first began
// The latest stop, as one event: the millisecond of its first arrival (on
// the monotonic clock, shifted up by two) and what has come with it:
// `with_signal` and `without_signal`. 0 before the first.
std::atomic<uint64_t>    latest_stop{0};
constexpr uint64_t       with_signal    = 1;
constexpr uint64_t       without_signal = 2;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
                  std::atomic<uint64_t>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

pid_t this_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

uint64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

// Whether an arrival (`kind`: with or without a signal) is a stop of its
// own, else part of the latest: one event that ends the session (a logout)
// brings a stop signal (the terminal's SIGHUP) and the display's end, or a
// window destroyed, together. Each event holds one signal at most, so a
// second signal (the user asking again, however soon) is always a stop of
// its own. Lock-free: the handler and the watcher threads may race here.
bool is_a_new_stop(uint64_t kind) {
    const uint64_t now    = monotonic_ms();
    uint64_t       latest = latest_stop.load();
    for (;;) {
        const uint64_t since = latest >> 2;
        const bool     joins = latest != 0 && now - since < static_cast<uint64_t>(one_event_ms) &&
                           (kind == without_signal || (latest & with_signal) == 0);
        const uint64_t event = joins ? (latest | kind) : ((now << 2) | kind);
        if (latest_stop.compare_exchange_weak(latest, event)) return !joins;
    }
}

// Makes the stop's descriptor readable, after `received` holds the stop: a
// wait that found no stop before it began finds the descriptor readable.
// An eventfd's write of 8 bytes is one call, which a handler may make; a
// full counter is readable already.
void mark_stop_descriptor() {
    const int fd = stop_fd.load();
    if (fd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

// Counts the arrival, unless it is part of the latest stop, and reports a
// new stop to the watch over untaken stops.
void count_arrival(uint64_t kind, int signal) {
    if (!is_a_new_stop(kind)) return;
    stops.fetch_add(1);
    note_stop_arrival(signal);
}

// The kinds of stop signal (a bit each) passed on to the main thread whose
// run there has not come yet.
std::atomic<uint32_t> forwarded{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the handler may only touch lock-free atomics");

uint32_t kind_of(int signal) { return signal > 0 && signal < 32 ? uint32_t{1} << signal : 0; }

// Only what a handler may do: lock-free atomics, raw system calls and the
// clock, the watch's note (as safe), and errno put back for the code it
// interrupted.
//
// A stop counts where it lands. One that lands on another thread is also
// passed on to the main thread, so that its blocking call returns; the
// handler's run there is that stop's, and counts nothing. The mark of a
// forward on its way is a flag per kind that the run there clears, not a
// count: the kernel keeps one pending signal of a kind, so forwards that
// meet before the main thread runs are one run there, and a count would
// stay up and swallow a later stop. A thread that finds the flag set sends
// no forward of its own: the run that will clear the flag has not cleared it
// yet, so it still lies ahead of the main thread (or runs there now) and
// ends its blocking call; a second forward could arrive after that run
// cleared the flag and be counted as a stop of its own. A stop that lands on
// the main thread while a forward of its kind is on its way is taken for it,
// and the forward, run later, counts instead.
extern "C" void on_stop_signal(int signal) {
    const int saved_errno = errno;
    received.store(signal);
    mark_stop_descriptor();
    const pid_t    main      = main_thread.load(std::memory_order_relaxed);
    const uint32_t kind      = kind_of(signal);
    const bool     elsewhere = main > 0 && this_thread() != main;
    const bool     passed_on = !elsewhere && (forwarded.fetch_and(~kind) & kind) != 0;
    if (!passed_on) count_arrival(with_signal, signal);
    if (elsewhere && (forwarded.fetch_or(kind) & kind) == 0 &&
        ::syscall(SYS_tgkill, ::getpid(), main, signal) != 0)
        forwarded.fetch_and(~kind); // the main thread is gone: nothing will clear it
    errno = saved_errno;
}

// A stop without a signal wakes the main thread's blocking call as a stop
// signal passed on to it does: this signal, whose handler does nothing,
// installed without SA_RESTART. SIGURG, since by default it is ignored and
// nothing in the program uses it (only a socket's out-of-band data, asked
// for with F_SETOWN, would send it).
constexpr int wake_signal = SIGURG;
std::atomic<bool> wake_installed{false};

extern "C" void on_wake(int) {}

void install_wake() {
    struct sigaction action{};
    action.sa_handler = on_wake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking call returns EINTR
    if (sigaction(wake_signal, &action, nullptr) == 0) wake_installed.store(true);
}

void install(int signal) {
    struct sigaction current{};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction action{};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking call returns EINTR
    sigaction(signal, &action, nullptr);
}

// In a child made by fork (a sketch's own worker, before or without exec)
// only the forking thread lives on: no frame loop and no watch would ever
// take a stop there, so each handler of ours goes back to the default
// action. What is not ours stays: a signal ignored at the start was never
// given a handler, and a program may have put its own in place since.
extern "C" void default_stop_actions_in_forked_child() {
    for (const int signal : stop_signals) {
        struct sigaction current{};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != on_stop_signal) continue;
        struct sigaction fallback{};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
    }
    struct sigaction current{};
    if (sigaction(wake_signal, nullptr, &current) == 0 && current.sa_handler == on_wake) {
        struct sigaction fallback{};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(wake_signal, &fallback, nullptr);
    }
    // the parent's stops are not the child's: it makes a descriptor of its own when it waits
    if (const int inherited = stop_fd.exchange(-1); inherited >= 0) ::close(inherited);
}

std::atomic<bool> fork_hook_registered{false};

void register_fork_hook() {
    if (!fork_hook_registered.exchange(true)) pthread_atfork(nullptr, nullptr, default_stop_actions_in_forked_child);
}

} // namespace

void install_stop_signal_handlers() {
    main_thread.store(this_thread(), std::memory_order_relaxed);
    stop_descriptor();
    for (const int signal : stop_signals) install(signal);
    install_wake();
    // a write into a pipe whose reader has gone fails with EPIPE instead of ending the process
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

int stop_signal() { return received.load(std::memory_order_acquire); }

// A stop that lands while the descriptor is made finds it (the handler
// reads `stop_fd` after storing the stop) or is found here (read after the
// descriptor is in place): it is marked either way.
int stop_descriptor() {
    if (const int known = stop_fd.load(); known >= 0) return known;
    register_fork_hook();
    const int made  = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int       known = -1;
    if (made < 0) return -1;
    if (!stop_fd.compare_exchange_strong(known, made)) { // another thread made one first
        ::close(made);
        return known;
    }
    if (received.load() != 0) mark_stop_descriptor();
    return made;
}

int take_stop_signal() {
    note_stops_taken();
    return stop_signal();
}

int settle_stop_signal() {
    const int signal = stop_signal();
    settled.store(signal, std::memory_order_relaxed);
    return signal;
}

int stopped_exit_status() {
    const int named = settled.load(std::memory_order_relaxed);
    return 128 + (named != 0 ? named : stop_signal());
}

const char* stop_signal_name(int signal) {
    const int   stood_for = caused.load(std::memory_order_acquire);
    const char* why       = cause.load(std::memory_order_relaxed);
    if (why != nullptr && signal == stood_for) return why;
    switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
    }
}

// The cause is stored before the signal it stands for, and both before the
// stop: a thread that sees the stop (or the signal) sees what brought it.
// Then the main thread is woken, as a stop signal that reached another
// thread is passed on to it.
void stop_without_signal(int signal, const char* why) {
    cause.store(why, std::memory_order_relaxed);
    caused.store(signal, std::memory_order_release);
    received.store(signal);
    mark_stop_descriptor();
    count_arrival(without_signal, signal);
    const pid_t main = main_thread.load(std::memory_order_relaxed);
    if (main > 0 && wake_installed.load() && this_thread() != main) ::syscall(SYS_tgkill, ::getpid(), main, wake_signal);
}

void clear_stop_signal() {
    cause.store(nullptr, std::memory_order_relaxed);
    caused.store(0, std::memory_order_relaxed);
    received.store(0); // before the descriptor is read empty: a stop that lands between stays marked
    if (const int fd = stop_fd.load(); fd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
    }
    settled.store(0, std::memory_order_relaxed);
    stops.store(0, std::memory_order_relaxed);
    latest_stop.store(0);                           // nor is a stop that comes next part of an earlier one
    held_stops.store(0, std::memory_order_relaxed); // a stop that comes after this one is not the held one
    note_stops_taken();                              // nor one the watch ends the program on
}

// Only the first stop is held: once a second has come, however early, the
// user has asked twice and the held work ends at its next check.
HeldStop::HeldStop()
    : holds_(stops.load(std::memory_order_relaxed) <= 1 && received.load(std::memory_order_relaxed) != 0) {
    if (holds_ && holds.fetch_add(1, std::memory_order_relaxed) == 0)
        held_stops.store(stops.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

HeldStop::~HeldStop() {
    if (holds_) holds.fetch_sub(1, std::memory_order_relaxed);
}

int stop_signal_unless_held() {
    const bool held = holds.load(std::memory_order_relaxed) > 0 &&
                      stops.load(std::memory_order_relaxed) <= held_stops.load(std::memory_order_relaxed);
    return held ? 0 : stop_signal();
}

} // namespace velumo
