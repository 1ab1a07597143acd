// The end of a stopped run (see StoppedRun.h).
#include "tarnwick/app/StoppedRun.h"

#include <string>

#include "tarnwick/app/DrawHook.h"
#include "tarnwick/editor/RecordingReport.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/project/RecoveryCopy.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"

namespace tarnwick {

void report_stopped_run() {
    if (velumo::stop_signal() == 0) return;
    // the take the stop finished is told here, on the stop's one line
    std::string take = take_a_stop_finished();
    if (!take.empty()) take += ", ";
    if (benchmark.enabled) {
        const char* name = velumo::stop_signal_name(velumo::settle_stop_signal());
        if (!benchmark_reported) velumo::warning("the benchmark was stopped ( ", name, " ): no report");
        return;
    }
    if (!has_unsaved_changes()) {
        const char* name = velumo::stop_signal_name(velumo::settle_stop_signal());
        velumo::warning("stopped ( ", name, " ): ", take, "nothing was unsaved");
        return;
    }
    std::string       why;
    std::string       missing;
    const std::string folder = write_recovery_copy(why, missing);
    const std::string copy   = velumo::one_line_name(folder);
    // taken after the copy, which a second stop may end: the line and the
    // exit status name the last stop, the one that replaced the first
    const char* name = velumo::stop_signal_name(velumo::settle_stop_signal());
    if (folder.empty()) {
        velumo::error("stopped ( ", name, " ): ", take, "the unsaved edits could not be kept: ", why);
        return;
    }
    if (!missing.empty()) {
        velumo::error("stopped ( ", name, " ): ", take, "the unsaved edits are in '", velumo::quoted_name(copy), "' ",
                      missing,
                      " ( open it with --project )");
        return;
    }
    velumo::warning("stopped ( ", name, " ): ", take, "the unsaved edits are kept in '", velumo::quoted_name(copy),
                    "' ( open it with --project )");
}

} // namespace tarnwick
