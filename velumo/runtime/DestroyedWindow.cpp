// The run's stop when another program destroys its window: see DestroyedWindow.h.
#include "velumo/runtime/DestroyedWindow.h"

#include <atomic>
#include <csignal>

#include "velumo/core/StopSignals.h"
#include "velumo/platform/X11WindowGone.h"
#include "velumo/runtime/EndInPlace.h"

namespace velumo {

namespace {

std::atomic<bool> destroy_recorded{false};

void record_destroyed_window() {
    if (!destroy_recorded.exchange(true)) stop_without_signal(SIGHUP, "a window was destroyed by another program");
}

int end_before_shown() { return end_run_in_place(&record_destroyed_window); }

} // namespace

void stop_run_on_destroyed_window() {
    platform::stop_on_window_gone(&record_destroyed_window, &end_before_shown);
}

} // namespace velumo
