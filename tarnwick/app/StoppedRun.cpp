// The end of a stopped run (see StoppedRun.h).
#include "tarnwick/app/StoppedRun.h"

#include <string>

#include "tarnwick/app/DrawHook.h"
#include "tarnwick/app/StartupHooks.h"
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

} // namespace

void report_stopped_run() {
    if (velumo::stop_signal() == 0 && !work_to_keep_at_end()) return;
    // the take the stop finished is told here, on the stop's one line
    std::string take = take_a_stop_finished();
    if (!take.empty()) take += ", ";
    if (benchmark.enabled) {
        const char* name = velumo::stop_signal_name(velumo::settle_stop_signal());
        if (!benchmark_reported) velumo::warning("the benchmark was stopped ( ", name, " ): no report");
        return;
    }
    if (!has_unsaved_changes()) {
        velumo::warning(ended_by(), take, "nothing was unsaved");
        return;
    }
    std::string       why;
    std::string       missing;
    const std::string folder = write_recovery_copy(why, missing);
    const std::string copy   = velumo::one_line_name(folder);
    const std::string head   = ended_by() + take;
    if (folder.empty()) {
        velumo::error(head, "the unsaved edits could not be kept: ", why);
        return;
    }
    // what the copy cannot hold of an edit still being made is named, not dropped unsaid
    std::string left_out = edit_left_out_of_a_copy();
    if (!left_out.empty()) left_out = "; " + left_out;
    if (!missing.empty()) {
        velumo::error(head, "the unsaved edits are in '", velumo::quoted_name(copy), "' ", missing,
                      " ( open it with --project )", left_out);
        return;
    }
    velumo::warning(head, "the unsaved edits are kept in '", velumo::quoted_name(copy), "' ( open it with --project )",
                    left_out);
}

} // namespace tarnwick
