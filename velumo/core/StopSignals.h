#pragma once
// SIGHUP, SIGINT, SIGQUIT and SIGTERM as a request to stop, for work that
// must clean up on its way out: an offline render drops its temporary file, a wait for
// a FIFO's reader or a write into a pipe no one reads gives up, a copy ends
// and removes its temporary file, the frame loop ends the run. A closed
// terminal or a lost ssh session (SIGHUP) is a stop like CTRL+C (SIGINT)
// and CTRL+\ (SIGQUIT, whose default would leave a core dump and the
// half-written files behind).
//
// The handler only records the stop in lock-free atomics, counted once, on
// the thread the kernel handed it to, marks the stop's descriptor
// (`stop_descriptor`), and, on a thread other than the one
// that installed it (the main thread), sends the same signal on to that
// thread: a signal the kernel hands to another thread would otherwise leave
// the main thread's blocking call waiting. The handlers are installed
// without SA_RESTART, so a blocking call of the main thread returns EINTR
// when a stop arrives instead of going on; the code that
// owns a resource asks `stop_signal()` at its own pace and ends itself. A
// wait that must not depend on the moment of delivery (a stop arriving just
// before the call) polls the stop's descriptor beside its own, or waits in
// pieces of at most `stop_poll_ms` and asks again.
//
// A signal the process was started with ignored stays ignored: `nohup`
// ignores SIGHUP, and a shell ignores SIGINT for its background jobs so that
// a CTRL+C meant for the foreground job does not reach them.
// A child made by fork gets the default action back for each stop signal
// that has the handler (and for SIGURG, see `stop_without_signal`), and no
// other change: nothing in it would take a
// stop (it has neither the frame loop nor the watch), and the handler would
// leave it sitting on every stop, even once its parent has ended.
//
// A process that ends because of a stop exits with the shells' status for
// that signal, 128 + its number (129, 130, 131, 143), after one line that says
// what the stop left; the framework's own run of a sketch does the same
// (Lifecycle.h). The layers below the work that owns a stop (a write, a
// wait, a copy) fail with EINTR and say nothing, so that the line is one.
// A stop that the code which would end the program on it never takes
// (`take_stop_signal()`), because it is stuck where nothing looks, ends the
// program by the signal itself where the watch over untaken stops runs
// (StopWatchdog.h): in the run of a sketch, unless the program owns every
// stop.
// SIGKILL cannot be caught: what a killed process was writing stays where
// it was.
//
// SIGPIPE is not a stop: it is ignored, so that a write into a pipe whose
// reader has gone (a console piped into `head`, a render into a player that
// quit) fails with EPIPE and the work that owns it ends and cleans up as on
// any failed write, instead of the process dying mid-work with a hidden
// temporary file, a take or unsaved edits left behind. The console's lines
// then go nowhere and the run goes on.
#include <csignal>

namespace velumo {

// The signals that are a stop, the one list that the handlers, their names
// and the tests follow.
inline constexpr int stop_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// the longest a stop-aware wait waits before it asks for a stop again
inline constexpr int stop_poll_ms = 50;

// One event that ends the session brings more than one stop: a logout
// hangs up the terminal (SIGHUP) and ends the display, a stop without a
// signal, close together and in either order; the display's end may come
// with its window destroyed. A stop without a signal that arrives within
// this long of the first arrival of the latest stop is part of it, and so
// is a stop signal, when that stop has no signal yet: together they count
// as one stop (for HeldStop and for the watch over untaken stops). Two
// signals are always two stops: a second CTRL+C, however soon, is the user
// asking again.
inline constexpr int one_event_ms = 1000;

// Installs the handlers for the stop signals, each unless it is
// ignored (again: harmless), and ignores SIGPIPE. The calling thread becomes
// the one stops are sent on to.
void install_stop_signal_handlers();

// The stop signal that has arrived since the start (or the
// last clear), held or not, else 0. A second signal replaces the first.
int stop_signal();

// The same, for the code that ends the program on the stop (the frame loop,
// the start-up's steps, the end of the run): every stop that has arrived is
// then the program's to end on, and the watch over untaken stops
// (StopWatchdog.h) leaves it alone. The layers below (a write, a wait, a
// log line) only end their own work and ask `stop_signal()`.
int take_stop_signal();

// Takes the stop that ends the process, once, for its line and its status
// together: a stop that arrives later (the user asking again while the
// line's work runs on) still ends waits, but `stopped_exit_status()` keeps
// naming the stop the line named. The stop that stands now, else 0.
int settle_stop_signal();

// 128 + the settled stop, or else stop_signal(): the status of a process
// that ends because of it.
int stopped_exit_status();

// "SIGHUP", "SIGINT", "SIGQUIT", "SIGTERM" or "a signal" for any other number;
// for the signal a stop without one stood for, that stop's cause.
const char* stop_signal_name(int signal);

// A stop that no signal brought, taken as `signal` would be (its status,
// 128 + `signal`, and every wait it ends) and named by `cause` (a text that
// lives as long as the process): the X server gone under a windowed run is
// the hangup of its terminal, SIGHUP. It counts even while `signal` itself
// is ignored (a run under `nohup` still loses its display), and reaches the
// watch over untaken stops as a signal's stop does: a program stuck where
// nothing looks is ended by `signal`. It ends the main thread's blocking
// call as a stop signal does (a console line waiting for a reader gives up
// 50 ms after it): the main thread is sent a signal whose handler does
// nothing, SIGURG, installed with the stop handlers. Any thread (the
// watchers of the display call it), and async-signal-safe: it only stores
// atomics, reads the clock, marks the stop's descriptor, posts the watch's
// semaphore and sends a signal.
void stop_without_signal(int signal, const char* cause);

// A descriptor that is readable from the first stop on (of a signal or
// none, on any thread), until `clear_stop_signal`; -1 when none could be
// made. A wait for something else (a reader of a full pipe) polls it beside
// its own descriptor, so that a stop ends it wherever it landed: during the
// wait, before it began (a stop's signal spent before the call blocks), or
// on another thread, which no signal of the stop reaches. Made by
// `install_stop_signal_handlers`, or at the first call; a child made by
// fork has one of its own.
int stop_descriptor();

// Forgets a stop that arrived (tests).
void clear_stop_signal();

// While one lives, the first stop, when it had arrived before, is held
// back from `stop_signal_unless_held()`, which answers 0 until another stop
// arrives; `stop_signal()` still sees it. For work the user asked for before
// the stop (a key pressed just before it) or that the stop itself asked for
// (the recovery copy): its hand-over and the writes that keep the user's
// work (a save, a copy) run as they would have, and are still ended by a
// second stop, whenever that came: one that arrived before the hold (two
// stops in quick succession, a hold made anew on each turn) is not held.
// The stops of one event (a logout's SIGHUP and the display's end, see
// `one_event_ms`) are one stop here.
// Every other look at the stop sees a held one: a long command the held
// keys start (a reload of the library) ends at its first look, so a stop
// never waits for it. Main thread.
class HeldStop {
public:
    HeldStop();
    ~HeldStop();
    HeldStop(const HeldStop&)            = delete;
    HeldStop& operator=(const HeldStop&) = delete;

private:
    bool holds_;
};

// The stop signal, unless a HeldStop holds it back, else 0: the look of the
// work a held stop lets finish (see HeldStop).
int stop_signal_unless_held();

} // namespace velumo
