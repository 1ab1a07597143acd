#pragma once
// Delivery of framework events: at once to every subsystem's event slot, and
// again from a queue at the next frame-loop turn to every update-loop slot.
//
// Queued delivery is subsystem by subsystem: the first subsystem sees every
// queued event before the second sees any, and a slot may change the queued
// copy for those after it. Input events that arrive before the sketch's
// `setup()` has run are held back from the input-events subsystem's
// immediate slot and handed to it from the queue right after `setup()`, so
// no input callback runs before `setup()`.
//
// A stop signal (velumo/core/StopSignals.h) ends a queued delivery before
// the next event, and the events not yet handed over are dropped: the run
// ends, and a backlog (seconds of input queued while start-up ran) would
// hold the stop for as long as its callbacks take. Each event reaches a
// slot whole or not at all. Main thread only.
#include <vector>

#include "velumo/platform/AppLoop.h"
#include "velumo/runtime/FrameworkEvent.h"

namespace velumo {

extern std::vector<QueuedEvent> event_queue;

// The platform event callback: camera hooks, conversion, dispatch_event.
platform::AppResult AppEvent(void* app_state, const platform::PlatformEvent& event);

// Queues a copy, delivers at once, then reacts to quit, resize, close,
// Escape and background events. A quit or close request behind queued
// input is judged when flush_queued_events has handed that input over.
void dispatch_event(const FrameworkEvent& event);

// Hands the queued events to every update-loop slot, then empties the queue;
// a stop (not held back) ends the handing over before the next event.
// `release_held_input` also gives the input events held back before
// `setup()` to the input-events subsystem's immediate slot first. True when
// a stop came while an event was being handed over: the program was busy
// with input, and what waits behind it is a backlog. A quit request that
// waited for the input is then judged, unless a stop has come.
bool flush_queued_events(bool release_held_input = false);

// The main window was closed while the run goes on: drops the graphics and
// input-events subsystems, `g` and the window registration.
void close_main_window();

} // namespace velumo
