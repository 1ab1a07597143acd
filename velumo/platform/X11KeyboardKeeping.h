#pragma once
#include <cstdint>

#include "velumo/platform/PlatformHandles.h"
// A window shown without the keyboard, as a second window of the program
// opens, keeps it from the program's window that holds it. A window manager
// that gives a new window the keyboard is answered after the fact: when the
// new window first gains the keyboard, soon after
// its show and before the user clicked or typed in it, the keyboard goes
// back to the window that held it. Only a keyboard the program held at the
// show is kept: one another program held is never taken.

namespace velumo::platform {

// Before `window` is shown: notes the program's window that has the
// keyboard, when it has it (X11 only).
void keep_keyboard_from(Window* window);
// `window` is shown: a gain is handed back for a while once events are read.
void keyboard_kept_window_shown(Window* window);
// The program reads its events (before each read of the queue).
void keyboard_keeping_reads_events();
// The window of `window_id` gained the keyboard: handed back when it was kept from it.
void keyboard_gained(uint32_t window_id);
// The user clicked or typed in the window of `window_id`: its keyboard is its own.
void keyboard_used_in(uint32_t window_id);

} // namespace velumo::platform
