#pragma once
// The framework's event record, converted from one platform event, and its
// queued copy.
//
// Consumers read plain numbers instead of the platform's event layout. The
// record still points at the platform event (`sdl_event`), but only for the
// time of the immediate delivery; the queued copy clears that pointer and
// owns the dropped file's path, so it can wait for the next frame safely.
#include <cstdint>
#include <string>
#include <type_traits>

#include "velumo/platform/PlatformEvent.h"

namespace velumo {

// The numbers are fixed: consumers compare against them.
enum FrameworkEventType : uint16_t {
    EVENT_NONE                      = 0,
    EVENT_QUIT                      = 1,
    EVENT_WINDOW_RESIZED            = 2,
    EVENT_WINDOW_PIXEL_SIZE_CHANGED = 3,
    EVENT_WINDOW_SHOWN              = 4,
    EVENT_WINDOW_HIDDEN             = 5,
    EVENT_WINDOW_MINIMIZED          = 6,
    EVENT_WINDOW_MAXIMIZED          = 7,
    EVENT_WINDOW_CLOSE_REQUESTED    = 8,
    EVENT_KEY_DOWN                  = 9,
    EVENT_KEY_UP                    = 10,
    EVENT_MOUSE_BUTTON_DOWN         = 11,
    EVENT_MOUSE_BUTTON_UP           = 12,
    EVENT_MOUSE_MOTION              = 13,
    EVENT_MOUSE_WHEEL               = 14,
    EVENT_FINGER_DOWN               = 15,
    EVENT_FINGER_UP                 = 16,
    EVENT_FINGER_MOTION             = 17,
    EVENT_DROP_FILE                 = 18,
    EVENT_GAMEPAD_AXIS_MOTION       = 19,
    EVENT_GAMEPAD_BUTTON_DOWN       = 20,
    EVENT_GAMEPAD_BUTTON_UP         = 21,
    EVENT_GAMEPAD_ADDED             = 22,
    EVENT_GAMEPAD_REMOVED           = 23,
    EVENT_GAMEPAD_REMAPPED          = 24,
    EVENT_GAMEPAD_TOUCHPAD_DOWN     = 25,
    EVENT_GAMEPAD_TOUCHPAD_MOTION   = 26,
    EVENT_GAMEPAD_TOUCHPAD_UP       = 27,
    EVENT_GAMEPAD_SENSOR_UPDATE     = 28,
    EVENT_CAMERA_DEVICE_ADDED       = 29,
    EVENT_CAMERA_DEVICE_REMOVED     = 30,
    EVENT_CAMERA_DEVICE_APPROVED    = 31,
    EVENT_CAMERA_DEVICE_DENIED      = 32,
    EVENT_WILL_ENTER_BACKGROUND     = 33,
    EVENT_DID_ENTER_FOREGROUND      = 34,
};

struct FrameworkEvent {
    uint16_t type      = EVENT_NONE;
    uint32_t window_id = 0;
    union {
        struct {
            int32_t width;
            int32_t height;
        } window_size;
        struct {
            uint32_t scancode;
            uint32_t key_code;
            bool     repeat;
            uint16_t modifiers; // the platform's modifier bits when the key went down or up
        } key;
        struct {
            uint32_t button;
            float    x, y;
        } mouse_button;
        struct {
            float x, y, dx, dy;
        } mouse_motion;
        struct {
            float x, y;
        } mouse_wheel;
        struct {
            uint64_t touch_id;
            uint64_t finger_id;
            float    x, y, dx, dy;
            float    pressure;
        } finger;
        struct {
            const char* path;
        } drop;
        struct {
            uint32_t gamepad_id;
            uint32_t axis;
            float    value;
        } gamepad_axis;
        struct {
            uint32_t gamepad_id;
            uint32_t button;
            bool     down;
        } gamepad_button;
        struct {
            uint32_t device_id;
        } device;
    };
    // the platform event converted; valid only during the immediate delivery
    const platform::PlatformEvent* sdl_event = nullptr;

    FrameworkEvent() : finger{} {}
};

static_assert(std::is_trivially_copyable_v<FrameworkEvent>, "events are copied into the queue byte for byte");

struct QueuedEvent {
    FrameworkEvent event; // sdl_event null; drop.path null while queued
    std::string    path;  // the dropped file's path for EVENT_DROP_FILE
};

// Never fails: an event it does not know becomes EVENT_NONE. Reads the
// registered window's size for finger events.
FrameworkEvent convert_sdl_event(const platform::PlatformEvent& event);

// The copy that waits in the queue (see QueuedEvent).
QueuedEvent make_queued_event(const FrameworkEvent& event);

// Points a queued drop event's `drop.path` at its owned text again, just
// before the queued delivery.
void prepare_queued_delivery(QueuedEvent& queued);

} // namespace velumo
