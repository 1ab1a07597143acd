// The end of a stopped run (see StoppedRun.h).
#include "tarnwick/app/StoppedRun.h"

#include <string>

#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/BenchmarkEnd.h"
#include "tarnwick/editor/EditInProgress.h"
#include "tarnwick/editor/RecordingReport.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/project/RecoveryCopy.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"

namespace tarnwick {

namespace {

// What begins the line: the stop, or the frame count that ended the run.
// Taken after the copy, which a second stop may end: the line and the exit
// status name the last stop, the one that replaced the first.
std::string ended_by() {
    if (velumo::stop_signal() == 0)
        return "rendered " + std::to_string(quit_after_frames) + " frames ( `--quit-after-frames` ): ";
    return std::string("stopped ( ") + velumo::stop_signal_name(velumo::settle_stop_signal()) + " ): ";
}

// What the line says of the unsaved work, once the recovery copy is
// written: where it is kept, or why it is not kept whole (`failed`).
std::string keep_unsaved_edits(bool& failed) {
    std::string       why;
    std::string       missing;
    const std::string folder = write_recovery_copy(why, missing);
    failed                   = folder.empty() || !missing.empty();
    if (folder.empty()) return "the unsaved edits could not be kept: " + why;
    // named whole, however long: the user types it after --project; only
    // its control bytes are escaped, so that no name splits the line
    const std::string copy = velumo::one_line_name(folder);
    // what the copy cannot hold of an edit still being made is named, not dropped unsaid
    std::string left_out = edit_left_out_of_a_copy();
    if (!left_out.empty()) left_out = "; " + left_out;
    if (!missing.empty())
        return "the unsaved edits are in '" + copy + "' " + missing + " ( open it with --project )" + left_out;
    return "the unsaved edits are kept in '" + copy + "' ( open it with --project )" + left_out;
}

void say(bool error, const std::string& line) {
    if (error) {
        velumo::error(line);
    } else {
        velumo::warning(line);
    }
}

// A benchmark's line: what it says of its end, the take a stop finished,
// what it kept. Nothing when it gave its report and left nothing else.
void report_benchmark_end(const std::string& take) {
    bool              kept_failed = false;
    const std::string kept        = has_unsaved_changes() ? keep_unsaved_edits(kept_failed) : std::string();
    // taken after the copy, which a second stop may end
    const BenchmarkVerdict verdict = benchmark_verdict();
    std::string            rest    = take;
    if (!kept.empty()) rest += (rest.empty() ? "" : "; ") + kept;
    if (rest.empty()) {
        if (!verdict.text.empty()) say(verdict.error, verdict.text);
        return;
    }
    std::string head;
    if (verdict.text.empty()) {
        head = velumo::stop_signal() != 0 ? ended_by() : benchmark_ended_head();
    } else {
        head = verdict.text;
        if (head.back() == '.') head.pop_back();
        head += "; ";
    }
    say(verdict.error || kept_failed, head + rest);
}

} // namespace

void report_stopped_run() {
    // the take the stop finished is told here, on the stop's one line
    if (benchmark.enabled) {
        report_benchmark_end(take_a_stop_finished());
        return;
    }
    if (velumo::stop_signal() == 0 && !work_to_keep_at_end()) return;
    std::string take = take_a_stop_finished();
    if (!take.empty()) take += ", ";
    if (!has_unsaved_changes()) {
        velumo::warning(ended_by(), take, "nothing was unsaved");
        return;
    }
    bool              failed = false;
    const std::string kept   = keep_unsaved_edits(failed);
    say(failed, ended_by() + take + kept);
}

} // namespace tarnwick
