// The run's end when its display is lost: see LostDisplay.h.
#include "velumo/runtime/LostDisplay.h"

#include <atomic>
#include <csignal>

#include "velumo/core/StopSignals.h"
#include "velumo/platform/X11ConnectionLoss.h"
#include "velumo/runtime/FileDialogs.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SubsystemRegistry.h"
#include "velumo/runtime/UpdateThread.h"

namespace velumo {

namespace {

std::atomic<bool> loss_recorded{false};

// Once: a second stop would end the hold that lets the recovery copy be
// written whole.
void record_display_loss() {
    if (!loss_recorded.exchange(true)) stop_without_signal(SIGHUP, "the display was lost");
}

int end_without_display() {
    if (!sketch_shutdown_called) {
        record_display_loss();
        stop_update_thread();
        close_file_dialogs();
        // the audio thread reads what the sketch's shutdown frees; the
        // audio device is no part of the display
        if (subsystem_audio != nullptr && subsystem_audio->shutdown != nullptr) subsystem_audio->shutdown();
        sketch_shutdown_called = true;
        call_shutdown();
    }
    if (take_stop_signal() != 0) return stopped_exit_status();
    return exit_failed.load() ? 1 : 0;
}

} // namespace

void end_run_on_display_loss() { platform::end_on_display_loss(&end_without_display, &record_display_loss); }

} // namespace velumo
