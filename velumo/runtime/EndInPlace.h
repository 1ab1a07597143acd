#pragma once
// The run ended from inside a call that cannot return to it: the display
// lost under any call that reaches it (LostDisplay.h), a window destroyed
// while SDL waits for it to be shown (DestroyedWindow.h). What a stop does
// on its way out runs here, on the thread that met the end, which may hold
// any lock its caller took (an application's scene lock around a window
// title): the stop is recorded, the audio devices stop handing blocks to
// the sketch's audio hooks (closing a device would wait for its thread),
// the update thread is stopped, the file dialogs closed, and the sketch's
// shutdown keeps the user's work and says in one line what the stop left,
// and each module's shutdown keeps its own (ModuleShutdowns.h).
// The shutdown does not run while an audio callback or `update()` runs the
// sketch's code; one whose thread only waits for a lock this thread holds
// cannot go on before the process ends, and is left where it waits
// (LockWaits.h). What the kernel shows of that wait does not always tell it
// (a robust mutex, a lock held by a third thread that waits here, no /proc),
// so the wait is bounded by the clock, as the watch over untaken stops
// bounds a stop's wait for a look (`untaken_stop_bound_ms`): past it, one
// line names what is left running and the shutdown runs beside it, rather
// than the end waiting for ever. Nothing here waits on the display or for a
// lock: the audio devices, the window, its GL context and SDL's video are
// left to the process's end, which the caller brings without exit handlers
// (C's streams are flushed only as far as they take it without a wait:
// ProcessEnd.h). A callback left waiting may go on once the
// lock it waits for is let go: what the sketch's shutdown frees that such a
// hook reads, it frees under that lock (Tarnwick's scene lock), leaving
// what the hook can still play.
//
// The end counts as the run's orderly end for the watch over untaken stops
// (StopWatchdog.h). After the sketch's shutdown has run (a quit already on
// its way out) it only gives the status that quit settled then (RunState.h).
namespace velumo {

// `record_stop` records the stop (once, whatever calls it). Gives the
// process's exit status.
int end_run_in_place(void (*record_stop)());

} // namespace velumo
