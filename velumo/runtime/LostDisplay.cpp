// The run's end when its display is lost: see LostDisplay.h.
#include "velumo/runtime/LostDisplay.h"

#include <atomic>
#include <csignal>

#include "velumo/core/StopSignals.h"
#include "velumo/platform/X11ConnectionLoss.h"
#include "velumo/runtime/EndInPlace.h"

namespace velumo {

namespace {

std::atomic<bool> loss_recorded{false};

// Once: a second stop would end the hold that lets the recovery copy be
// written whole.
void record_display_loss() {
    if (!loss_recorded.exchange(true)) stop_without_signal(SIGHUP, "the display was lost");
}

int end_without_display() { return end_run_in_place(&record_display_loss); }

} // namespace

void end_run_on_display_loss() { platform::end_on_display_loss(&end_without_display, &record_display_loss); }

} // namespace velumo
