// The run's end from inside a call that cannot return: see EndInPlace.h.
#include "velumo/runtime/EndInPlace.h"

#include <chrono>

#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/StopWatchdog.h"
#include "velumo/runtime/FileDialogs.h"
#include "velumo/runtime/ModuleShutdowns.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SubsystemRegistry.h"
#include "velumo/runtime/UpdateThread.h"

namespace velumo {

namespace {

// One line for what the end left running at its deadline, if anything.
void say_what_is_left_running(bool audio_callback, bool update) {
    if (!audio_callback && !update) return;
    const char* what = audio_callback && update ? "an audio callback and update() on its thread"
                       : audio_callback         ? "an audio callback"
                                                : "update() on its thread";
    warning("the run's end leaves ", what, " running after ", untaken_stop_bound_ms / 1000,
            " s: the sketch's shutdown runs beside it");
}

} // namespace

int end_run_in_place(void (*record_stop)()) {
    if (!sketch_shutdown_called) {
        record_stop();
        note_orderly_end();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(untaken_stop_bound_ms);
        const bool audio_settled =
            subsystem_audio == nullptr || subsystem_audio->silence == nullptr || subsystem_audio->silence(deadline);
        const bool update_settled = stop_update_thread_in_place(deadline);
        say_what_is_left_running(!audio_settled, !update_settled);
        close_file_dialogs();
        run_work_keeping_shutdowns();
    }
    const bool stopped = take_stop_signal() != 0;
    // a quit already on its way out: the status it settled once its shutdown had run
    if (const int ended = ended_run_status.load(); ended >= 0) return ended;
    if (stopped) return stopped_exit_status();
    return exit_failed.load() ? 1 : 0;
}

} // namespace velumo
