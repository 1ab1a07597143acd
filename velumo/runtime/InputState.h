#pragma once
// The keyboard, mouse and touch state that the "HID Events" subsystem keeps
// and sketches read from their input callbacks. Main thread data.
#include <cstdint>
#include <vector>

#include "velumo/runtime/SketchCallbacks.h"

namespace velumo {

extern bool               isKeyPressed;
extern uint32_t           key;     // key code of the last key event (the character for printable keys)
extern uint32_t           keyCode; // scancode of the last key event
// the modifier bits the last key event carried: a chord keeps its SHIFT or
// ALT even when the modifier is up again by the time the callback runs
extern uint16_t           keyModifiers;
extern float              mouseX, mouseY;   // sketch pixels
extern float              pmouseX, pmouseY; // mouseX, mouseY before the last motion
extern int                mouseButton;      // button held, -1 when none
extern bool               isMousePressed;
extern std::vector<Touch> touches;
extern float              input_scale_x, input_scale_y; // window coordinates -> sketch pixels
extern bool               hid_events_in_update_loop;    // deliver input at the next frame (default) or at once

// A factor that is not above 0 (NaN too) is stored as 1.
void set_input_scale(float x, float y);
void set_hid_events_in_update_loop(bool in_update_loop);

// Back to the load state; for tests and embedding, the runtime never calls it.
void reset_input_state();

} // namespace velumo
