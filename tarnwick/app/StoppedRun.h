#pragma once
// The end of a windowed run that a stop signal (SIGHUP, SIGINT, SIGQUIT, SIGTERM;
// see velumo/core/StopSignals.h) ended: the one line that says what it left.
// The shutdown hook calls it after the recording is finished (its take whole
// under the name shown on screen) and every thread is joined, while the
// scene still exists; the process then exits with 128 + n.
//
// - A benchmark that had not written its report: "the benchmark was stopped
//   ( SIGINT ): no report".
// - Unsaved edits: kept in a recovery copy (RecoveryCopy.h), which the line
//   names; never written over the saved project. A copy that lacks some of
//   the project's samples is named with what it lacks, never as kept.
// - Otherwise: "stopped ( SIGINT ): nothing was unsaved".
// - A recording the stop finished is named first, in place of its own
//   lines: "stopped ( SIGINT ): the take '...' is finished ( 00:00:05 ), ...".
//
// The line names the last stop, as the exit status does: a second stop that
// ends the recovery copy replaces the first, and the line's stop is settled
// as the status's (velumo::settle_stop_signal), whatever comes after it.
//
// Main thread.
namespace tarnwick {

// Nothing when no stop ended the run.
void report_stopped_run();

} // namespace tarnwick
