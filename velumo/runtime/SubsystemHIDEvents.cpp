// The "HID Events" subsystem: see SubsystemHIDEvents.h.
#include "velumo/runtime/SubsystemHIDEvents.h"

#include <algorithm>

#include "velumo/runtime/InputState.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"

namespace velumo {

namespace {

// Turns one event into changes of the shared input globals and then the matching sketch callback,
// in that order, so the callback reads the new state. Both delivery slots end in
// `dispatch_input_event`, and `hid_events_in_update_loop` lets only one of them through, so an
// event offered to both is handled once while the flag stays the same. Pointer and finger
// positions are scaled on the way in: x 100 with `input_scale_x` 2 is stored as 200. Wheel amounts
// are passed on unscaled.
Touch touch_from(const FrameworkEvent& event) {
    Touch touch;
    touch.id       = static_cast<int>(static_cast<uint32_t>(event.finger.finger_id & 0xFFFFFFFFu));
    touch.x        = event.finger.x * input_scale_x;
    touch.dx       = event.finger.dx * input_scale_x;
    touch.y        = event.finger.y * input_scale_y;
    touch.dy       = event.finger.dy * input_scale_y;
    touch.pressure = event.finger.pressure;
    return touch;
}

// Answers `touches.end()` for an unknown id, so test before dereferencing. The next `push_back` or
// `erase` may invalidate the iterator.
std::vector<Touch>::iterator find_touch(int id) {
    return std::find_if(touches.begin(), touches.end(), [id](const Touch& t) { return t.id == id; });
}

void on_key_down(const FrameworkEvent& event) {
    isKeyPressed = true;
    keyCode      = event.key.scancode;
    key          = event.key.key_code;
    keyModifiers = event.key.modifiers;
    // The state above is already written, so an ignored repeat still refreshes `key` and the
    // modifiers; only the callback is left out.
    if (ignore_key_repeat && event.key.repeat) return;
    call_key_pressed();
}

void on_key_up(const FrameworkEvent& event) {
    isKeyPressed = false;
    keyCode      = event.key.scancode;
    key          = event.key.key_code;
    keyModifiers = event.key.modifiers;
    call_key_released();
}

// A click without a motion before it must land where it happened.
void take_button_position(const FrameworkEvent& event) {
    mouseX = event.mouse_button.x * input_scale_x;
    mouseY = event.mouse_button.y * input_scale_y;
}

void on_mouse_motion(const FrameworkEvent& event) {
    // Saved before the new position overwrites it. This happens per motion event, not per frame:
    // after motions to 10, 14 and 20, `pmouseX` is 14 at scale 1.
    pmouseX = mouseX;
    pmouseY = mouseY;
    mouseX  = event.mouse_motion.x * input_scale_x;
    mouseY  = event.mouse_motion.y * input_scale_y;
    if (isMousePressed) {
        call_mouse_dragged();
    } else {
        call_mouse_moved();
    }
}

void on_finger(const FrameworkEvent& event) {
    const Touch touch = touch_from(event);
    auto        found = find_touch(touch.id);
    if (event.type == EVENT_FINGER_DOWN) {
        // A finger that is already listed is overwritten instead of added, which keeps ids unique
        // in `touches`. `find_touch` relies on that, since it stops at the first match.
        if (found != touches.end()) {
            *found = touch;
        } else {
            touches.push_back(touch);
        }
    } else if (event.type == EVENT_FINGER_UP) {
        // Erased before the callback, so the list the sketch receives no longer holds the lifted
        // finger.
        if (found != touches.end()) touches.erase(found);
    } else if (found != touches.end()) {
        found->x        = touch.x;
        found->y        = touch.y;
        found->dx       = touch.dx;
        found->dy       = touch.dy;
        found->pressure = touch.pressure;
    }
    // Runs for each finger event, even an up or motion with an unknown id that left the list as it
    // was.
    call_touches_changed(touches);
}

SubsystemFlags events_only() {
    SubsystemFlags flags;
    flags.events = 1;
    return flags;
}

void hid_shutdown() {}

void hid_event(const FrameworkEvent& event) {
    if (!hid_events_in_update_loop && is_main_window_input_event(event)) dispatch_input_event(event);
}

void hid_event_in_update_loop(FrameworkEvent& event) {
    if (hid_events_in_update_loop && is_main_window_input_event(event)) dispatch_input_event(event);
}

const char* hid_name() {
    return "HID Events ( mouse, keyboard, drag-n-dr... )";
}

} // namespace

bool is_main_window_input_event(const FrameworkEvent& event) {
    // Relies on the input types being numbered without gaps between these two. A new type placed
    // inside the range passes here and then needs its own case in `dispatch_input_event`, or it is
    // dropped there.
    if (event.type < EVENT_KEY_DOWN || event.type > EVENT_DROP_FILE) return false;
    const uint32_t main_window = sdl_get_window_id();
    return main_window == 0 || event.window_id == main_window || event.window_id == 0;
}

// Does not check the window itself; callers filter with `is_main_window_input_event` first.
void dispatch_input_event(const FrameworkEvent& event) {
    switch (event.type) {
    case EVENT_KEY_DOWN: on_key_down(event); break;
    case EVENT_KEY_UP: on_key_up(event); break;
    case EVENT_MOUSE_BUTTON_DOWN:
        take_button_position(event);
        isMousePressed = true;
        mouseButton    = static_cast<int>(event.mouse_button.button);
        call_mouse_pressed();
        break;
    case EVENT_MOUSE_BUTTON_UP:
        take_button_position(event);
        // Reset before the callback, so `mouseButton` already reads -1 when the release callback
        // is called.
        mouseButton    = -1;
        isMousePressed = false;
        call_mouse_released();
        break;
    case EVENT_MOUSE_MOTION: on_mouse_motion(event); break;
    case EVENT_MOUSE_WHEEL: call_mouse_wheel(event.mouse_wheel.x, event.mouse_wheel.y); break;
    case EVENT_FINGER_DOWN:
    case EVENT_FINGER_UP:
    case EVENT_FINGER_MOTION: on_finger(event); break;
    case EVENT_DROP_FILE: call_dropped(event.drop.path); break;
    default: break;
    }
}

Subsystem* create_subsystem_hid_events() {
    auto* subsystem                 = new Subsystem{};
    subsystem->get_flags            = events_only;
    subsystem->shutdown             = hid_shutdown;
    // Both event slots are filled whatever the flag says, so a later change of
    // `hid_events_in_update_loop` takes effect without a new record.
    subsystem->event                = hid_event;
    subsystem->event_in_update_loop = hid_event_in_update_loop;
    subsystem->name                 = hid_name;
    return subsystem;
}

} // namespace velumo
