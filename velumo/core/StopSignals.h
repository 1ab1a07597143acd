#pragma once
// SIGINT and SIGTERM as a request to stop, for work that must clean up on
// its way out: an offline render drops its temporary file, a wait for a
// FIFO's reader gives up, the frame loop ends as on a quit event.
//
// The handler only stores the signal's number in a lock-free atomic, which
// is all a handler may safely do; the code that owns a resource asks
// `stop_signal()` at its own pace and ends itself. The handlers are
// installed without SA_RESTART, so a blocking call returns EINTR when a stop
// arrives instead of going on. A process that ends because of a stop
// exits with the shells' status for that signal, 128 + its number (130 for
// SIGINT, 143 for SIGTERM). SIGKILL cannot be caught: what a killed process
// was writing stays where it was.
namespace velumo {

// Installs the handlers for SIGINT and SIGTERM (again: harmless).
void install_stop_signal_handlers();

// SIGINT or SIGTERM once one has arrived since the start (or the last
// clear), else 0. A second signal replaces the first.
int stop_signal();

// 128 + stop_signal(): the status of a process that ends because of it.
int stopped_exit_status();

// "SIGINT", "SIGTERM" or "a signal" for any other number.
const char* stop_signal_name(int signal);

// Forgets a stop that arrived (tests; the frame loop once it has acted).
void clear_stop_signal();

} // namespace velumo
