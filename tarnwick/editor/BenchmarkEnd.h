#pragma once
// The ends of a windowed benchmark. Its window takes edits as any run's
// does, and no one is there to confirm their loss: every end (its measured
// time up, the frame count of `--quit-after-frames`, a request to quit from
// CTRL+q, the close button or the platform, NEW or OPEN, which would replace
// the project it measures, an audio device that never ran)
// passes the door of the commands that leave the project (LeaveProject.h)
// as the frame count's end does, so the way out keeps unsaved work in the
// recovery copy (tarnwick/app/StoppedRun.h). Only the end of the measured
// time gives a report; a run ends with status 0 only when it gave its report
// and left nothing unsaved (a stop with the stop's status).
//
// What the benchmark says of its end is said on the way out, on the one
// line that also names the copy, not when the end is taken: the copy is
// written there. Main thread.
#include <string>

namespace tarnwick {

// How long a benchmark waits after its first frame for the audio device's first block.
inline constexpr double benchmark_audio_limit_seconds = 10.0;

enum class BenchmarkEnd {
    none,            // not ended, or ended by a stop or by set-up
    measured,        // its measured time is up
    no_audio,        // no audio block came in benchmark_audio_limit_seconds from the first frame
    frame_count,     // `--quit-after-frames`
    quit_request,    // CTRL+q, the close button, the platform's quit
    replace_request, // NEW or OPEN, which would put another project under measure
};

// Ends the benchmark as `how` asks: writes the report at the end of the
// measured time, passes the door and ends the run. The first end taken is
// the run's; later ones do nothing. A request to quit, NEW or OPEN once the
// measured time is up ends the run as that time does, with its report.
void end_benchmark(BenchmarkEnd how);

// What the benchmark says of its end on the way out: empty when it gave its
// report (or could not write it, which its own line said at once) or when
// nothing but set-up ended it. A stop is named in place of
// any end taken before it, as the exit status names it ("the benchmark was
// stopped ( SIGINT ): no report"), and says nothing once the report was given.
struct BenchmarkVerdict {
    std::string text;
    bool        error = false; // a failure of the benchmark, not a stop
};
BenchmarkVerdict benchmark_verdict();

// The head of the way out's line when the benchmark says nothing of its end
// but there is more to say (unsaved work kept): "the benchmark measured its 10 s: ".
std::string benchmark_ended_head();

extern bool benchmark_reported; // the benchmark wrote its report

// Back to no end taken (test support and the application's reset).
void reset_benchmark_end();

} // namespace tarnwick
