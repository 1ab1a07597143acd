#pragma once
// The built-in "HID Events" subsystem: turns key, mouse, finger and drop
// events of the main window into input state (InputState.h) and the
// sketch's input callbacks.
//
// By default it works from the queued delivery, so input callbacks run in
// the frame loop before the frame, not inside the platform's event
// delivery; `hid_events_in_update_loop` false makes it react at once.
// Events of other windows are left to their own listeners.
#include "velumo/runtime/Subsystem.h"

namespace velumo {

// A new record, owned by the caller (delete it).
Subsystem* create_subsystem_hid_events();

// True for the events the subsystem handles: types 9 to 18 of the main
// window, of no window, or any window while no main window is registered.
bool is_main_window_input_event(const FrameworkEvent& event);

// Updates the input state and calls the matching sketch callback.
void dispatch_input_event(const FrameworkEvent& event);

} // namespace velumo
