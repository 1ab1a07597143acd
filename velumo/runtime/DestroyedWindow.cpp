// The run's stop when another program destroys its window: see DestroyedWindow.h.
#include "velumo/runtime/DestroyedWindow.h"

#include <csignal>

#include "velumo/core/StopSignals.h"
#include "velumo/platform/X11WindowGone.h"

namespace velumo {

namespace {

void record_destroyed_window() { stop_without_signal(SIGHUP, "a window was destroyed by another program"); }

} // namespace

void stop_run_on_destroyed_window() { platform::stop_on_window_gone(&record_destroyed_window); }

} // namespace velumo
