// The ends of a windowed benchmark: see BenchmarkEnd.h.
#include "tarnwick/editor/BenchmarkEnd.h"

#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/runtime/RunState.h"

namespace tarnwick {

bool benchmark_reported = false;

namespace {

BenchmarkEnd ended = BenchmarkEnd::none;
std::string  verdict; // what the end taken says, as a line of its own

// "the benchmark did not finish: `why` ended it before its 10 s. no report."
std::string cut_short(const char* why) {
    return velumo::log_detail::join("the benchmark did not finish: ", why, " ended it before its ", benchmark.seconds,
                                    " s. no report.");
}

} // namespace

void end_benchmark(BenchmarkEnd how) {
    if (ended != BenchmarkEnd::none || how == BenchmarkEnd::none) return;
    const bool asked = how == BenchmarkEnd::quit_request || how == BenchmarkEnd::replace_request;
    if (asked && benchmark.finished()) how = BenchmarkEnd::measured;
    ended = how;
    switch (how) {
    case BenchmarkEnd::measured:
        // the first frame opens the window, but a run that had no room to
        // measure a frame, or heard no audio block in its measured time,
        // measured nothing of what its report names, and must not pass for
        // one that did; a report that was asked for and not written fails
        // the run (its own line says why), as in the offline render
        if (const char* nothing = benchmark.nothing_measured()) {
            verdict = velumo::log_detail::join("the benchmark measured no ", nothing, " in the ", benchmark.seconds,
                                               " s from its first frame. no report.");
        } else {
            benchmark_reported = benchmark.write_report();
        }
        break;
    case BenchmarkEnd::no_audio:
        // the run ends only once the device has run: without a block it would never end
        verdict = velumo::log_detail::join("the benchmark got no audio block in ", benchmark_audio_limit_seconds,
                                           " s: the audio device does not run. nothing is measured.");
        break;
    case BenchmarkEnd::frame_count: verdict = cut_short("`--quit-after-frames`"); break;
    case BenchmarkEnd::quit_request: verdict = cut_short("a request to quit"); break;
    case BenchmarkEnd::replace_request: verdict = cut_short("a request to replace its project ( NEW or OPEN )"); break;
    case BenchmarkEnd::none: break;
    }
    // no one confirms a benchmark's end: the door lets it go and keeps the unsaved work
    may_leave_project(LeaveCommand::benchmark_end);
    if (benchmark_reported && !work_to_keep_at_end()) {
        velumo::exit();
    } else {
        velumo::exit_with_failure();
    }
}

BenchmarkVerdict benchmark_verdict() {
    if (velumo::stop_signal() == 0) return {verdict, !verdict.empty()};
    if (benchmark_reported) return {};
    return {std::string("the benchmark was stopped ( ") + velumo::stop_signal_name(velumo::settle_stop_signal()) +
                " ): no report",
            false};
}

std::string benchmark_ended_head() {
    if (ended == BenchmarkEnd::measured)
        return velumo::log_detail::join("the benchmark measured its ", benchmark.seconds, " s: ");
    return "the benchmark ended: ";
}

void reset_benchmark_end() {
    ended              = BenchmarkEnd::none;
    verdict.clear();
    benchmark_reported = false;
}

} // namespace tarnwick
