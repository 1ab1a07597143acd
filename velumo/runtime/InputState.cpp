// Input state: see InputState.h.
#include "velumo/runtime/InputState.h"

namespace velumo {

// Holds the input state as plain globals, set here to their load values. reset_input_state repeats
// these values by hand, so a variable added or a default changed here needs the same change there.
// Nothing is locked or atomic.
bool               isKeyPressed   = false;
uint32_t           key            = 0;
uint32_t           keyCode        = 0;
uint16_t           keyModifiers   = 0;
float              mouseX         = 0;
float              mouseY         = 0;
float              pmouseX        = 0;
float              pmouseY        = 0;
int                mouseButton    = -1;
bool               isMousePressed = false;
std::vector<Touch> touches;
float              input_scale_x             = 1.0f;
float              input_scale_y             = 1.0f;
bool               hid_events_in_update_loop = true;

void set_input_scale(float x, float y) {
    // Each axis is judged alone: (2, 0) stores 2 and 1. The comparison is false for NaN, which
    // therefore also gives 1.
    input_scale_x = x > 0.0f ? x : 1.0f;
    input_scale_y = y > 0.0f ? y : 1.0f;
}

void set_hid_events_in_update_loop(bool in_update_loop) {
    hid_events_in_update_loop = in_update_loop;
}

void reset_input_state() {
    isKeyPressed   = false;
    key            = 0;
    keyCode        = 0;
    keyModifiers   = 0;
    mouseX = mouseY = pmouseX = pmouseY = 0;
    mouseButton    = -1;
    isMousePressed = false;
    touches.clear();
    input_scale_x = input_scale_y = 1.0f;
    hid_events_in_update_loop     = true;
}

} // namespace velumo
