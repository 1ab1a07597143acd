// The run's end from inside a call that cannot return: see EndInPlace.h.
#include "velumo/runtime/EndInPlace.h"

#include "velumo/core/StopSignals.h"
#include "velumo/core/StopWatchdog.h"
#include "velumo/runtime/FileDialogs.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SubsystemRegistry.h"
#include "velumo/runtime/UpdateThread.h"

namespace velumo {

int end_run_in_place(void (*record_stop)()) {
    if (!sketch_shutdown_called) {
        record_stop();
        note_orderly_end();
        if (subsystem_audio != nullptr && subsystem_audio->silence != nullptr) subsystem_audio->silence();
        stop_update_thread_in_place();
        close_file_dialogs();
        sketch_shutdown_called = true;
        call_shutdown();
    }
    const bool stopped = take_stop_signal() != 0;
    // a quit already on its way out: the status it settled once its shutdown had run
    if (const int ended = ended_run_status.load(); ended >= 0) return ended;
    if (stopped) return stopped_exit_status();
    return exit_failed.load() ? 1 : 0;
}

} // namespace velumo
