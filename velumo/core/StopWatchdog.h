#pragma once
// The watch over stops that nothing takes. The stop handlers (StopSignals.h)
// swallow every stop signal and leave the ending to the code that looks; a
// program stuck where nothing looks (a sketch's settings(), setup(), draw()
// or input callback in an endless loop or a long sleep) would sit on every
// stop for ever. Once started, a thread of its own, which no stop signal
// reaches, waits for each stop the handler reports: when no look that ends
// the program on it (`take_stop_signal()`) came within
// `untaken_stop_grace_ms` of its arrival, it writes one line on standard
// error (none when the stream would make it wait), gives the signal its
// default action back and sends it again, so that the program ends as it
// would have without the handlers: by the signal (a core for SIGQUIT, where
// the limits allow one). Each stop needs a look of its own: a second CTRL+C
// while the orderly end that the first one started is stuck ends the
// program. An orderly end takes one stop as such a look would: the one that
// started it, or, when the program ended itself (exit(), its window closed),
// the first that arrives while the end runs; the end goes on (the sketch's
// `shutdown()` runs to its end) and the run's status is that of a stop.
// The grace counts only time the program could run: the clock's time less
// what its threads spent waiting for a processor (in each moment, the
// longest wait of any one thread: the main thread's, or that of a thread it
// waits for, a worker it joins or the GL driver's rendering threads) and
// less the time the process was stopped (SIGSTOP, CTRL+Z). A frame that is
// slow only because the machine is busy on every core is not stuck; a
// program stuck in a long sleep is ended half a second after the stop, one
// stuck in an endless loop once its main thread has run half a second (by
// the clock, that many times longer as the processor is shared). Where the kernel does
// not say how long a thread waited (no /proc), the grace counts the clock,
// and a piece of it that ended far past its time counts as stopped, a few
// times a stop, so that a machine too busy to wake the watch on time still
// ends a stuck program.
//
// A stop that no signal brings (the display lost, the window destroyed:
// StopSignals.h) is watched as a signal's stop, and ends the program by the
// default action of the signal it stands for (SIGHUP), with its line naming
// the cause.
//
// A program that keeps the user's work on a stop (a recovery copy) ends at
// its own pace, however long that takes, and its long work looks at the stop
// itself: it owns every stop, says so with `own_every_stop()` before the
// watch would start, and is never watched.
//
// The framework's `main` starts the watch for the run of a sketch, whose
// frame loop takes each stop between frames and ends the run in order. A
// program with a `main` of its own (a benchmark, a test runner) has no watch.
namespace velumo {

// how long after its arrival a stop may wait for a look that takes it, in
// time the program could run (see above)
inline constexpr int untaken_stop_grace_ms = 500;

// Starts the watch, unless the program owns every stop or it runs already.
// The main thread, whose looks take the stops, before the stop handlers are
// installed.
void watch_for_untaken_stops();

// The program ends on every stop at its own pace: the watch never acts in it.
// Before `main` (a static object's constructor) or at least before the watch
// would start.
void own_every_stop();

// For the stop handlers and a stop without a signal: a stop has arrived,
// which `signal` ends when no look takes it. Any thread, async-signal-safe.
void note_stop_arrival(int signal);

// Every stop that has arrived so far is taken (or forgotten).
void note_stops_taken();

// The run's orderly end has begun: it takes every stop that has arrived,
// and, when none had, the first that arrives from now on (see above).
void note_orderly_end();

} // namespace velumo
