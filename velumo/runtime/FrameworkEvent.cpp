// Conversion of platform events: see FrameworkEvent.h.
#include "velumo/runtime/FrameworkEvent.h"

#include <cstring>

#include "velumo/platform/KeyMap.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace velumo {

namespace {

using namespace velumo::platform;

// The range tests rely on the platform numbering each family of events contiguously, with the
// named constants as its ends. A type that fails every test, such as a gamepad event, keeps the
// window id 0 that convert_sdl_event zeroed.
bool carries_window_id(uint32_t type) {
    return (type >= PLATFORM_EVENT_WINDOW_FIRST && type <= PLATFORM_EVENT_WINDOW_LAST) ||
           type == PLATFORM_EVENT_KEY_DOWN || type == PLATFORM_EVENT_KEY_UP ||
           (type >= PLATFORM_EVENT_MOUSE_MOTION && type <= PLATFORM_EVENT_MOUSE_WHEEL) ||
           (type >= PLATFORM_EVENT_FINGER_DOWN && type <= PLATFORM_EVENT_FINGER_MOTION) ||
           (type >= PLATFORM_EVENT_DROP_FILE && type <= PLATFORM_EVENT_DROP_POSITION);
}

// Types converted without a payload.
uint16_t plain_type(uint32_t type) {
    // These types tell the consumer everything by their number alone, so the union stays zeroed. A
    // type that is not listed falls to EVENT_NONE, which makes this the catch-all for
    // convert_payload as well.
    switch (type) {
    case PLATFORM_EVENT_QUIT: return EVENT_QUIT;
    case PLATFORM_EVENT_WINDOW_SHOWN: return EVENT_WINDOW_SHOWN;
    case PLATFORM_EVENT_WINDOW_HIDDEN: return EVENT_WINDOW_HIDDEN;
    case PLATFORM_EVENT_WINDOW_MINIMIZED: return EVENT_WINDOW_MINIMIZED;
    case PLATFORM_EVENT_WINDOW_MAXIMIZED: return EVENT_WINDOW_MAXIMIZED;
    case PLATFORM_EVENT_WINDOW_CLOSE_REQUESTED: return EVENT_WINDOW_CLOSE_REQUESTED;
    case PLATFORM_EVENT_GAMEPAD_TOUCHPAD_DOWN: return EVENT_GAMEPAD_TOUCHPAD_DOWN;
    case PLATFORM_EVENT_GAMEPAD_TOUCHPAD_MOTION: return EVENT_GAMEPAD_TOUCHPAD_MOTION;
    case PLATFORM_EVENT_GAMEPAD_TOUCHPAD_UP: return EVENT_GAMEPAD_TOUCHPAD_UP;
    case PLATFORM_EVENT_GAMEPAD_SENSOR_UPDATE: return EVENT_GAMEPAD_SENSOR_UPDATE;
    case PLATFORM_EVENT_WILL_ENTER_BACKGROUND: return EVENT_WILL_ENTER_BACKGROUND;
    case PLATFORM_EVENT_DID_ENTER_FOREGROUND: return EVENT_DID_ENTER_FOREGROUND;
    default: return EVENT_NONE;
    }
}

// Type, ids and pressure are written before the window check, so without a registered window the
// event still goes out as a finger event, with position and movement left at zero.
void convert_finger(const PlatformEvent& in, FrameworkEvent& out) {
    out.type = in.type == PLATFORM_EVENT_FINGER_DOWN ? EVENT_FINGER_DOWN
             : in.type == PLATFORM_EVENT_FINGER_UP   ? EVENT_FINGER_UP
                                                     : EVENT_FINGER_MOTION;
    out.finger.touch_id  = in.finger.touch_id;
    out.finger.finger_id = in.finger.finger_id;
    out.finger.pressure  = in.finger.pressure;
    // positions arrive normalised; consumers want window coordinates
    if (get_sdl_window() == nullptr) return;
    int w = 0, h = 0;
    sdl_get_window_size(w, h);
    // Positions and movements scale by the same side: in a window 800 wide, x 0.5 becomes 400 and
    // dx 0.01 becomes 8.
    out.finger.x  = in.finger.x * static_cast<float>(w);
    out.finger.dx = in.finger.dx * static_cast<float>(w);
    out.finger.y  = in.finger.y * static_cast<float>(h);
    out.finger.dy = in.finger.dy * static_cast<float>(h);
}

// Each branch sets `out.type` together with the one union member that belongs to it. The members
// share storage, so a consumer must look at the type before it reads any of them.
void convert_payload(const PlatformEvent& in, FrameworkEvent& out) {
    switch (in.type) {
    case PLATFORM_EVENT_WINDOW_RESIZED:
    case PLATFORM_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        out.type = in.type == PLATFORM_EVENT_WINDOW_RESIZED ? EVENT_WINDOW_RESIZED : EVENT_WINDOW_PIXEL_SIZE_CHANGED;
        out.window_size.width  = in.window.data1;
        out.window_size.height = in.window.data2;
        break;
    case PLATFORM_EVENT_KEY_DOWN:
    case PLATFORM_EVENT_KEY_UP:
        out.type         = in.type == PLATFORM_EVENT_KEY_DOWN ? EVENT_KEY_DOWN : EVENT_KEY_UP;
        out.key.scancode = in.key.scancode;
        // The key code is worked out from the scancode and the modifiers held at that moment, so
        // the same physical key can give different codes. The scancode itself is passed on
        // unchanged.
        out.key.key_code = key_from_scancode(in.key.scancode, in.key.mod);
        out.key.repeat   = in.key.repeat;
        out.key.modifiers = in.key.mod;
        break;
    case PLATFORM_EVENT_MOUSE_BUTTON_DOWN:
    case PLATFORM_EVENT_MOUSE_BUTTON_UP:
        out.type = in.type == PLATFORM_EVENT_MOUSE_BUTTON_DOWN ? EVENT_MOUSE_BUTTON_DOWN : EVENT_MOUSE_BUTTON_UP;
        out.mouse_button.button = in.button.button;
        out.mouse_button.x      = in.button.x;
        out.mouse_button.y      = in.button.y;
        break;
    case PLATFORM_EVENT_MOUSE_MOTION:
        out.type            = EVENT_MOUSE_MOTION;
        out.mouse_motion.x  = in.motion.x;
        out.mouse_motion.y  = in.motion.y;
        out.mouse_motion.dx = in.motion.xrel;
        out.mouse_motion.dy = in.motion.yrel;
        break;
    case PLATFORM_EVENT_MOUSE_WHEEL:
        out.type          = EVENT_MOUSE_WHEEL;
        out.mouse_wheel.x = in.wheel.x;
        out.mouse_wheel.y = in.wheel.y;
        break;
    case PLATFORM_EVENT_FINGER_DOWN:
    case PLATFORM_EVENT_FINGER_UP:
    case PLATFORM_EVENT_FINGER_MOTION: convert_finger(in, out); break;
    case PLATFORM_EVENT_DROP_FILE:
        out.type      = EVENT_DROP_FILE;
        // Only the pointer is copied here; the text still belongs to the platform event. Whoever
        // keeps the event beyond the immediate delivery must copy the text first, as
        // make_queued_event does.
        out.drop.path = in.drop.data;
        break;
    case PLATFORM_EVENT_GAMEPAD_AXIS_MOTION:
        out.type                    = EVENT_GAMEPAD_AXIS_MOTION;
        out.gamepad_axis.gamepad_id = in.gaxis.which;
        out.gamepad_axis.axis       = in.gaxis.axis;
        // Scales the raw axis value so that 32767 becomes 1.0 and 16384 about 0.5. Nothing is
        // clamped: a raw -32768 comes out slightly below -1.
        out.gamepad_axis.value      = static_cast<float>(in.gaxis.value / 32767.0);
        break;
    case PLATFORM_EVENT_GAMEPAD_BUTTON_DOWN:
    case PLATFORM_EVENT_GAMEPAD_BUTTON_UP:
        out.type = in.type == PLATFORM_EVENT_GAMEPAD_BUTTON_DOWN ? EVENT_GAMEPAD_BUTTON_DOWN : EVENT_GAMEPAD_BUTTON_UP;
        out.gamepad_button.gamepad_id = in.gbutton.which;
        out.gamepad_button.button     = in.gbutton.button;
        out.gamepad_button.down       = in.type == PLATFORM_EVENT_GAMEPAD_BUTTON_DOWN;
        break;
    case PLATFORM_EVENT_GAMEPAD_ADDED:
    case PLATFORM_EVENT_GAMEPAD_REMOVED:
    case PLATFORM_EVENT_GAMEPAD_REMAPPED:
        out.type = in.type == PLATFORM_EVENT_GAMEPAD_ADDED     ? EVENT_GAMEPAD_ADDED
                 : in.type == PLATFORM_EVENT_GAMEPAD_REMOVED   ? EVENT_GAMEPAD_REMOVED
                                                               : EVENT_GAMEPAD_REMAPPED;
        out.device.device_id = in.device.which;
        break;
    default: out.type = plain_type(in.type); break;
    }
}

} // namespace

// Works in a fixed order: clear the record, attach the source event, set the window id, then fill
// in type and payload. The result borrows `event` through `sdl_event`, so it must not outlive it
// unless it goes through make_queued_event.
FrameworkEvent convert_sdl_event(const PlatformEvent& event) {
    FrameworkEvent out;
    // Zero also stands for EVENT_NONE and a null `sdl_event`, so clearing the record leaves it in
    // a valid empty state. It has to come before any field is written.
    std::memset(static_cast<void*>(&out), 0, sizeof out); // padding too: every unwritten byte is zero
    out.sdl_event = &event;
    if (carries_window_id(event.type)) out.window_id = event.window_id;
    convert_payload(event, out);
    return out;
}

// Copies the whole record, then cuts both links to platform memory: the source event pointer and,
// for a drop, the path. The path text is read from the caller's `event`, and a null path becomes
// an empty string.
QueuedEvent make_queued_event(const FrameworkEvent& event) {
    QueuedEvent queued;
    queued.event           = event;
    queued.event.sdl_event = nullptr;
    if (event.type == EVENT_DROP_FILE) {
        queued.path               = event.drop.path ? event.drop.path : "";
        // The borrowed text may be gone by the time the queue is drained, so the pointer is
        // cleared until prepare_queued_delivery sets it again.
        queued.event.drop.path    = nullptr;
    }
    return queued;
}

// Call this on the record in the place it is delivered from. Moving or copying a std::string can
// change where its text lives, so a pointer taken earlier could dangle; changing `path` afterwards
// has the same effect. Other event types need no repair and pass through unchanged.
void prepare_queued_delivery(QueuedEvent& queued) {
    if (queued.event.type == EVENT_DROP_FILE) queued.event.drop.path = queued.path.c_str();
}

} // namespace velumo
