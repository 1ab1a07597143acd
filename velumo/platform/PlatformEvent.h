#pragma once
// One platform event, shaped as the newer SDL delivers it, made from one
// SDL2 event by the event pump (EventPump.h).
//
// Type codes are the newer SDL's. Many coincide with SDL2's, but the pump
// translates every one by name (SDL2's window and display events are split
// into one type each), so nothing depends on the numbers being equal. Positions and wheel
// amounts are floats, key codes honour SHIFT and CAPS LOCK ("r" with SHIFT
// is "R", "/" is "?"), and a drop event's text stays valid only while the
// event is delivered. `native` points at the SDL2 event it came from, valid
// for the same time.
#include <cstdint>

union SDL_Event;

namespace velumo::platform {

enum PlatformEventType : uint32_t {
    PLATFORM_EVENT_UNMAPPED = 0, // SDL2 events without a counterpart
    PLATFORM_EVENT_QUIT                  = 0x100,
    PLATFORM_EVENT_TERMINATING           = 0x101,
    PLATFORM_EVENT_LOW_MEMORY            = 0x102,
    PLATFORM_EVENT_WILL_ENTER_BACKGROUND = 0x103,
    PLATFORM_EVENT_DID_ENTER_BACKGROUND  = 0x104,
    PLATFORM_EVENT_WILL_ENTER_FOREGROUND = 0x105,
    PLATFORM_EVENT_DID_ENTER_FOREGROUND  = 0x106,
    PLATFORM_EVENT_LOCALE_CHANGED        = 0x107,
    PLATFORM_EVENT_DISPLAY_ORIENTATION   = 0x151,
    PLATFORM_EVENT_DISPLAY_ADDED         = 0x152,
    PLATFORM_EVENT_DISPLAY_REMOVED       = 0x153,
    PLATFORM_EVENT_WINDOW_SHOWN              = 0x202,
    PLATFORM_EVENT_WINDOW_HIDDEN             = 0x203,
    PLATFORM_EVENT_WINDOW_EXPOSED            = 0x204,
    PLATFORM_EVENT_WINDOW_MOVED              = 0x205,
    PLATFORM_EVENT_WINDOW_RESIZED            = 0x206,
    PLATFORM_EVENT_WINDOW_PIXEL_SIZE_CHANGED = 0x207,
    PLATFORM_EVENT_WINDOW_MINIMIZED          = 0x209,
    PLATFORM_EVENT_WINDOW_MAXIMIZED          = 0x20A,
    PLATFORM_EVENT_WINDOW_RESTORED           = 0x20B,
    PLATFORM_EVENT_WINDOW_MOUSE_ENTER        = 0x20C,
    PLATFORM_EVENT_WINDOW_MOUSE_LEAVE        = 0x20D,
    PLATFORM_EVENT_WINDOW_FOCUS_GAINED       = 0x20E,
    PLATFORM_EVENT_WINDOW_FOCUS_LOST         = 0x20F,
    PLATFORM_EVENT_WINDOW_CLOSE_REQUESTED    = 0x210,
    PLATFORM_EVENT_WINDOW_HIT_TEST           = 0x211,
    PLATFORM_EVENT_WINDOW_ICCPROF_CHANGED    = 0x212,
    PLATFORM_EVENT_WINDOW_DISPLAY_CHANGED    = 0x213,
    PLATFORM_EVENT_WINDOW_FIRST              = 0x202,
    PLATFORM_EVENT_WINDOW_LAST               = 0x21A,
    PLATFORM_EVENT_KEY_DOWN     = 0x300,
    PLATFORM_EVENT_KEY_UP       = 0x301,
    PLATFORM_EVENT_TEXT_EDITING = 0x302,
    PLATFORM_EVENT_TEXT_INPUT   = 0x303,
    PLATFORM_EVENT_KEYMAP_CHANGED = 0x304,
    PLATFORM_EVENT_MOUSE_MOTION      = 0x400,
    PLATFORM_EVENT_MOUSE_BUTTON_DOWN = 0x401,
    PLATFORM_EVENT_MOUSE_BUTTON_UP   = 0x402,
    PLATFORM_EVENT_MOUSE_WHEEL       = 0x403,
    PLATFORM_EVENT_JOYSTICK_AXIS_MOTION     = 0x600,
    PLATFORM_EVENT_JOYSTICK_BALL_MOTION     = 0x601,
    PLATFORM_EVENT_JOYSTICK_HAT_MOTION      = 0x602,
    PLATFORM_EVENT_JOYSTICK_BUTTON_DOWN     = 0x603,
    PLATFORM_EVENT_JOYSTICK_BUTTON_UP       = 0x604,
    PLATFORM_EVENT_JOYSTICK_ADDED           = 0x605,
    PLATFORM_EVENT_JOYSTICK_REMOVED         = 0x606,
    PLATFORM_EVENT_JOYSTICK_BATTERY_UPDATED = 0x607,
    PLATFORM_EVENT_GAMEPAD_AXIS_MOTION    = 0x650,
    PLATFORM_EVENT_GAMEPAD_BUTTON_DOWN    = 0x651,
    PLATFORM_EVENT_GAMEPAD_BUTTON_UP      = 0x652,
    PLATFORM_EVENT_GAMEPAD_ADDED          = 0x653,
    PLATFORM_EVENT_GAMEPAD_REMOVED        = 0x654,
    PLATFORM_EVENT_GAMEPAD_REMAPPED       = 0x655,
    PLATFORM_EVENT_GAMEPAD_TOUCHPAD_DOWN  = 0x656,
    PLATFORM_EVENT_GAMEPAD_TOUCHPAD_MOTION = 0x657,
    PLATFORM_EVENT_GAMEPAD_TOUCHPAD_UP    = 0x658,
    PLATFORM_EVENT_GAMEPAD_SENSOR_UPDATE  = 0x659,
    PLATFORM_EVENT_FINGER_DOWN   = 0x700,
    PLATFORM_EVENT_FINGER_UP     = 0x701,
    PLATFORM_EVENT_FINGER_MOTION = 0x702,
    PLATFORM_EVENT_CLIPBOARD_UPDATE = 0x900,
    PLATFORM_EVENT_DROP_FILE     = 0x1000,
    PLATFORM_EVENT_DROP_TEXT     = 0x1001,
    PLATFORM_EVENT_DROP_BEGIN    = 0x1002,
    PLATFORM_EVENT_DROP_COMPLETE = 0x1003,
    PLATFORM_EVENT_DROP_POSITION = 0x1004,
    PLATFORM_EVENT_AUDIO_DEVICE_ADDED   = 0x1100,
    PLATFORM_EVENT_AUDIO_DEVICE_REMOVED = 0x1101,
    PLATFORM_EVENT_SENSOR_UPDATE        = 0x1200,
    PLATFORM_EVENT_RENDER_TARGETS_RESET = 0x2000,
    PLATFORM_EVENT_RENDER_DEVICE_RESET  = 0x2001,
    PLATFORM_EVENT_USER = 0x8000,
};

// Modifier bits (the same in SDL2 and the newer SDL).
inline constexpr uint16_t KEYMOD_LSHIFT = 0x0001;
inline constexpr uint16_t KEYMOD_RSHIFT = 0x0002;
inline constexpr uint16_t KEYMOD_SHIFT  = 0x0003;
inline constexpr uint16_t KEYMOD_CAPS   = 0x2000;

struct WindowEventData {
    int32_t data1;
    int32_t data2;
};
struct KeyEventData {
    uint32_t scancode;
    uint32_t key; // key code under the event's modifiers
    uint16_t mod;
    bool     down;
    bool     repeat;
};
struct MouseButtonEventData {
    uint32_t which;
    uint8_t  button;
    bool     down;
    uint8_t  clicks;
    float    x, y;
};
struct MouseMotionEventData {
    uint32_t which;
    uint32_t state;
    float    x, y, xrel, yrel;
};
struct MouseWheelEventData {
    uint32_t which;
    float    x, y; // precise scroll amounts, not flipped
    uint32_t direction;
    float    mouse_x, mouse_y;
};
struct FingerEventData {
    uint64_t touch_id;
    uint64_t finger_id;
    float    x, y, dx, dy; // normalised 0..1
    float    pressure;
};
struct DropEventData {
    const char* data; // the file name for a drop-file event; may be null
};
struct GamepadAxisEventData {
    uint32_t which;
    uint8_t  axis;
    int16_t  value;
};
struct GamepadButtonEventData {
    uint32_t which;
    uint8_t  button;
    bool     down;
};
struct DeviceEventData {
    uint32_t which;
};
struct AudioDeviceEventData {
    uint32_t which;
    bool     recording;
};

struct PlatformEvent {
    uint32_t type      = PLATFORM_EVENT_UNMAPPED;
    uint32_t window_id = 0; // the window the event belongs to, 0 when none
    union {
        WindowEventData        window;
        KeyEventData           key;
        MouseButtonEventData   button;
        MouseMotionEventData   motion;
        MouseWheelEventData    wheel;
        FingerEventData        finger;
        DropEventData          drop;
        GamepadAxisEventData   gaxis;
        GamepadButtonEventData gbutton;
        DeviceEventData        device;
        AudioDeviceEventData   audio_device;
    };
    const SDL_Event* native = nullptr;

    PlatformEvent() : finger{} {}
};

} // namespace velumo::platform
