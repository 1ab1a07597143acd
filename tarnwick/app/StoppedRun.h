#pragma once
// The end of a windowed run that no one confirmed: one a stop signal
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM; see velumo/core/StopSignals.h) ended,
// one `--quit-after-frames` ended with unsaved work (the door's
// work_to_keep_at_end, LeaveProject.h), or any end of a benchmark
// (tarnwick/editor/BenchmarkEnd.h). The one line that says what it left.
// The shutdown hook calls it after the recording is finished (its take whole
// under the name shown on screen) and every thread is joined, while the
// scene still exists; the process then exits with 128 + n after a stop, 1
// after the frame count and after a benchmark's end but for a report given
// with nothing unsaved.
//
// - A benchmark: what it says of its end ("the benchmark was stopped
//   ( SIGINT ): no report", "the benchmark did not finish: a request to quit
//   ended it before its 10 s. no report."), then, after "; ", the take a stop
//   finished and the unsaved work as below; with nothing to say of its end
//   (it gave its report) the work follows "stopped ( SIGINT ): " or "the
//   benchmark measured its 10 s: ". Nothing once it gave its report and left
//   nothing unsaved.
// - Unsaved work, an edit still being made included: kept in a recovery copy
//   (RecoveryCopy.h) as it stands on screen, which the line names; never
//   written over the saved project. A copy that lacks some of the project's
//   samples is named with what it lacks, never as kept. What the copy cannot
//   hold (a typed parameter value not yet applied) is named after it.
//   The frame count's line begins "rendered 240 frames ( `--quit-after-frames` ): ".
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

// Nothing when neither a stop nor the frame count with unsaved work ended
// the run, nor a benchmark that has something to say of its end.
void report_stopped_run();

} // namespace tarnwick
