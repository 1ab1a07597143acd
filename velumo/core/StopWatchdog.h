#pragma once
// The watch over stops that nothing takes. The stop handlers (StopSignals.h)
// swallow every stop signal and leave the ending to the code that looks; a
// program stuck where nothing looks (a sketch's settings(), setup(), draw()
// or input callback in an endless loop or a long sleep) would sit on every
// stop for ever. Once started, a thread of its own, which no stop signal
// reaches, waits for each stop the handler reports; when no look that ends
// the program on it (`take_stop_signal()`) came in time, it writes one line
// on standard error (none when the stream would make it wait), gives the
// signal its default action back and sends it again, so that the program
// ends as it would have without the handlers: by the signal (a core for
// SIGQUIT, where the limits allow one).
//
// In time means, for the first stop of a run: before the main thread, whose
// looks take the stops, has spent `untaken_stop_grace_ms` of its own since
// the stop's arrival, and in any case within `untaken_stop_bound_ms` of the
// clock. Its own time is what it ran and what it slept of its own accord;
// not the time it waited for a processor (a busy machine), nor the time the
// machine held it (the disk, memory), nor the time it was blocked waiting
// for the program's own work (a child process it waits for, a thread it
// joins, a lock or a condition another thread of the program holds: the GL
// driver's rendering threads), nor the time the process was stopped
// (SIGSTOP, CTRL+Z). So a program stuck in a loop or a
// sleep of its own ends half a second of its own after the stop (by the
// clock, that many times longer as its processor is shared), and a frame
// slow only because the machine is busy ends in order; the bound ends what
// the facts cannot tell from slow work (a deadlock, a child that never
// ends, a machine too busy to give the main thread half a second), whatever
// the load and however many threads the program runs. The clock counts from
// the handler's note of the stop, and the bound is when the watch sends the
// signal: the kernel's delivery before it and its ending of the process
// after it wait for processors too, and on a busy machine take longer.
// A look and the watch each claim the stop, and the first has it: a stop
// that a look took is never ended by the watch, however close the two
// came, and a look that comes once the watch has claimed the stop (as it
// says its line and flushes the C streams) waits for the signal to end the
// process: no orderly end begins that the signal would cut short.
// Where the kernel does not say how the main thread spent its time (no
// /proc), its own time is the clock's, less the pieces of it that ended far
// past their time.
//
// Each stop needs a look of its own: every later stop of the run (the user
// asking again, whether the first is still untaken or the orderly end it
// started is slow) ends the program unless a look takes it within
// `later_stop_grace_ms`. An orderly end takes one stop as such a look
// would: the one that started it, or, when the program ended itself
// (exit(), its window closed), the first that arrives while the end runs;
// the end goes on (the sketch's `shutdown()` and its modules' run to their
// end) and the run's status is that of a stop.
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

// how much of its own time (see above) the main thread may spend after the
// first stop's arrival before a look takes it
inline constexpr int untaken_stop_grace_ms = 500;

// how long by the clock after its arrival the first stop may wait for a
// look, whatever the main thread does meanwhile
inline constexpr int untaken_stop_bound_ms = 5000;

// how long by the clock after its arrival a later stop may wait for a look
inline constexpr int later_stop_grace_ms = 100;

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

// The orderly end is over and the process goes out through exit(): no look
// takes a stop any more, so the first to arrive from now on is no longer
// the end's. exit()'s own flush of a stream into a pipe that no one reads
// waits for its reader (the platform's rule for an end no stop asked for);
// a stop that comes meanwhile is watched as one nothing took, and ends the
// process by its signal.
void note_way_out();

} // namespace velumo
