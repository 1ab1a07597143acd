// SDL2 event translation: see EventPump.h.
#include "velumo/platform/EventPump.h"

#include <SDL2/SDL.h>

#include "velumo/platform/KeyMap.h"
#include "velumo/platform/PlatformAudio.h"
#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/X11KeyboardKeeping.h"

namespace velumo::platform {

namespace {

// A window that opened without the keyboard hands it back when the window
// manager gave it all the same, unless the user clicked or typed in it.
void follow_keyboard_keeping(const SDL_Event& in) {
    // Gaining focus is reported apart from use: only a button press or a key press counts as the
    // user working in the window, while motion, wheel and key release do not.
    if (in.type == SDL_WINDOWEVENT && in.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        keyboard_gained(in.window.windowID);
    } else if (in.type == SDL_MOUSEBUTTONDOWN) {
        keyboard_used_in(in.button.windowID);
    } else if (in.type == SDL_KEYDOWN) {
        keyboard_used_in(in.key.windowID);
    }
}

// SIZE_CHANGED, not RESIZED, becomes the platform's resize event. RESIZED has no case here because
// translate_window_event drops it before calling; a window event without a case comes out as
// PLATFORM_EVENT_UNMAPPED.
uint32_t window_event_type(uint8_t sdl2_window_event) {
    switch (sdl2_window_event) {
    case SDL_WINDOWEVENT_SHOWN: return PLATFORM_EVENT_WINDOW_SHOWN;
    case SDL_WINDOWEVENT_HIDDEN: return PLATFORM_EVENT_WINDOW_HIDDEN;
    case SDL_WINDOWEVENT_EXPOSED: return PLATFORM_EVENT_WINDOW_EXPOSED;
    case SDL_WINDOWEVENT_MOVED: return PLATFORM_EVENT_WINDOW_MOVED;
    case SDL_WINDOWEVENT_SIZE_CHANGED: return PLATFORM_EVENT_WINDOW_RESIZED;
    case SDL_WINDOWEVENT_MINIMIZED: return PLATFORM_EVENT_WINDOW_MINIMIZED;
    case SDL_WINDOWEVENT_MAXIMIZED: return PLATFORM_EVENT_WINDOW_MAXIMIZED;
    case SDL_WINDOWEVENT_RESTORED: return PLATFORM_EVENT_WINDOW_RESTORED;
    case SDL_WINDOWEVENT_ENTER: return PLATFORM_EVENT_WINDOW_MOUSE_ENTER;
    case SDL_WINDOWEVENT_LEAVE: return PLATFORM_EVENT_WINDOW_MOUSE_LEAVE;
    case SDL_WINDOWEVENT_FOCUS_GAINED: return PLATFORM_EVENT_WINDOW_FOCUS_GAINED;
    case SDL_WINDOWEVENT_FOCUS_LOST: return PLATFORM_EVENT_WINDOW_FOCUS_LOST;
    case SDL_WINDOWEVENT_CLOSE: return PLATFORM_EVENT_WINDOW_CLOSE_REQUESTED;
    case SDL_WINDOWEVENT_HIT_TEST: return PLATFORM_EVENT_WINDOW_HIT_TEST;
    case SDL_WINDOWEVENT_ICCPROF_CHANGED: return PLATFORM_EVENT_WINDOW_ICCPROF_CHANGED;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: return PLATFORM_EVENT_WINDOW_DISPLAY_CHANGED;
    default: return PLATFORM_EVENT_UNMAPPED;
    }
}

// Fills `out` with a pixel-size-changed event when the window's drawable
// size differs from the one last seen; the new size is remembered.
bool pixel_size_changed(const SDL_Event& in, PlatformEvent& out) {
    SDL_Window* window = SDL_GetWindowFromID(in.window.windowID);
    // The event can outlive its window in the queue; without a window there is no drawable to
    // measure, so no pixel event is made and `out` stays untouched.
    if (window == nullptr) return false;
    int pw = 0, ph = 0;
    get_window_size_in_pixels(window, &pw, &ph);
    int  old_w = 0, old_h = 0;
    bool known = remembered_pixel_size(in.window.windowID, old_w, old_h);
    // Only a repeated size is silent. A window with no remembered size yet reports its first
    // measurement as a change, so listeners get a starting value.
    if (known && old_w == pw && old_h == ph) return false;
    // Stored before reporting, so a second window event with the same drawable size ends at the
    // comparison above instead of being announced twice.
    remember_pixel_size(in.window.windowID, pw, ph);
    out.type         = PLATFORM_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
    out.window_id    = in.window.windowID;
    out.window.data1 = pw;
    out.window.data2 = ph;
    return true;
}

// Returns how many records of `out` were filled: 0 for a dropped RESIZED, 1 for an ordinary window
// event, 2 when a pixel size change follows it.
int translate_window_event(const SDL_Event& in, PlatformEvent out[2]) {
    // SDL2 announces every size change as SIZE_CHANGED and a user resize
    // once more as RESIZED; the first is the one that maps
    if (in.window.event == SDL_WINDOWEVENT_RESIZED) return 0;
    PlatformEvent& first = out[0];
    first.type         = window_event_type(in.window.event);
    first.window_id    = in.window.windowID;
    first.window.data1 = in.window.data1;
    first.window.data2 = in.window.data2;
    // Moving to another display can change the pixel density while the window's own size stays the
    // same, so a display change is checked as well as a size change.
    const bool may_change_pixels =
        in.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || in.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED;
    // The pixel event goes second, so a listener hears of the new window size before the new
    // drawable size. For example, a resize that also changes the drawable gives WINDOW_RESIZED,
    // then WINDOW_PIXEL_SIZE_CHANGED.
    if (may_change_pixels && pixel_size_changed(in, out[1])) return 2;
    return 1;
}

void translate_display_event(const SDL_Event& in, PlatformEvent& out) {
    switch (in.display.event) {
    case SDL_DISPLAYEVENT_ORIENTATION: out.type = PLATFORM_EVENT_DISPLAY_ORIENTATION; break;
    case SDL_DISPLAYEVENT_CONNECTED: out.type = PLATFORM_EVENT_DISPLAY_ADDED; break;
    case SDL_DISPLAYEVENT_DISCONNECTED: out.type = PLATFORM_EVENT_DISPLAY_REMOVED; break;
    default: out.type = PLATFORM_EVENT_UNMAPPED; break;
    }
    // SDL2 names the display by its index, while platform events carry a display id, so the index
    // is mapped here. This happens for an unmapped display event too.
    out.device.which = display_id_from_index(static_cast<int>(in.display.display));
}

void translate_key(const SDL_Event& in, PlatformEvent& out) {
    out.type         = in.type == SDL_KEYDOWN ? PLATFORM_EVENT_KEY_DOWN : PLATFORM_EVENT_KEY_UP;
    out.window_id    = in.key.windowID;
    out.key.scancode = static_cast<uint32_t>(in.key.keysym.scancode);
    out.key.mod      = in.key.keysym.mod;
    // SDL2's sym ignores the modifiers held, so it is run through apply_key_modifiers with the
    // same bits that go into `mod`. The scancode stays as SDL2 gave it, naming the physical key
    // whatever the modifiers or layout.
    out.key.key      = apply_key_modifiers(static_cast<uint32_t>(in.key.keysym.sym), in.key.keysym.mod);
    out.key.down     = in.key.state == SDL_PRESSED;
    out.key.repeat   = in.key.repeat != 0;
}

// SDL2 gives pointer positions as integers and the platform records hold floats, hence the casts.
// A type without a case leaves `out` unchanged; the caller passes only the four mouse types.
void translate_mouse(const SDL_Event& in, PlatformEvent& out) {
    switch (in.type) {
    case SDL_MOUSEMOTION:
        out.type         = PLATFORM_EVENT_MOUSE_MOTION;
        out.window_id    = in.motion.windowID;
        out.motion.which = in.motion.which;
        out.motion.state = in.motion.state;
        out.motion.x     = static_cast<float>(in.motion.x);
        out.motion.y     = static_cast<float>(in.motion.y);
        out.motion.xrel  = static_cast<float>(in.motion.xrel);
        out.motion.yrel  = static_cast<float>(in.motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.type          = in.type == SDL_MOUSEBUTTONDOWN ? PLATFORM_EVENT_MOUSE_BUTTON_DOWN : PLATFORM_EVENT_MOUSE_BUTTON_UP;
        out.window_id     = in.button.windowID;
        out.button.which  = in.button.which;
        out.button.button = in.button.button;
        out.button.down   = in.button.state == SDL_PRESSED;
        out.button.clicks = in.button.clicks;
        out.button.x      = static_cast<float>(in.button.x);
        out.button.y      = static_cast<float>(in.button.y);
        break;
    case SDL_MOUSEWHEEL:
        out.type            = PLATFORM_EVENT_MOUSE_WHEEL;
        out.window_id       = in.wheel.windowID;
        out.wheel.which     = in.wheel.which;
        // The precise values keep the fractions of a step that smooth-scrolling devices send;
        // SDL2's integer wheel fields hold whole steps only.
        out.wheel.x         = in.wheel.preciseX;
        out.wheel.y         = in.wheel.preciseY;
        // The direction is handed on and not applied: when SDL2 marks the wheel as flipped, x and
        // y still carry the flipped signs, and the reader of the event has to turn them back if it
        // wants to.
        out.wheel.direction = in.wheel.direction;
        out.wheel.mouse_x   = static_cast<float>(in.wheel.mouseX);
        out.wheel.mouse_y   = static_cast<float>(in.wheel.mouseY);
        break;
    default: break;
    }
}

void translate_finger(const SDL_Event& in, PlatformEvent& out) {
    // Whatever is neither down nor up is taken as motion, which holds because the caller sends
    // only the three finger types here.
    out.type = in.type == SDL_FINGERDOWN ? PLATFORM_EVENT_FINGER_DOWN
             : in.type == SDL_FINGERUP   ? PLATFORM_EVENT_FINGER_UP
                                         : PLATFORM_EVENT_FINGER_MOTION;
    out.window_id       = in.tfinger.windowID;
    // SDL2's touch and finger ids are signed 64-bit values; the cast keeps their bits, so equal
    // ids stay equal, but a negative one shows as a large number.
    out.finger.touch_id  = static_cast<uint64_t>(in.tfinger.touchId);
    out.finger.finger_id = static_cast<uint64_t>(in.tfinger.fingerId);
    // Positions and movements stay in SDL2's normalized form, as fractions of the window rather
    // than pixels, unlike the mouse records.
    out.finger.x         = in.tfinger.x;
    out.finger.y         = in.tfinger.y;
    out.finger.dx        = in.tfinger.dx;
    out.finger.dy        = in.tfinger.dy;
    out.finger.pressure  = in.tfinger.pressure;
}

// The platform type of every SDL2 event whose record needs no reshaping,
// named one by one; PLATFORM_EVENT_UNMAPPED for the others. User events keep
// their offset from the first user event.
uint32_t translated_type(uint32_t sdl2_type) {
    switch (sdl2_type) {
    case SDL_QUIT: return PLATFORM_EVENT_QUIT;
    case SDL_APP_TERMINATING: return PLATFORM_EVENT_TERMINATING;
    case SDL_APP_LOWMEMORY: return PLATFORM_EVENT_LOW_MEMORY;
    case SDL_APP_WILLENTERBACKGROUND: return PLATFORM_EVENT_WILL_ENTER_BACKGROUND;
    case SDL_APP_DIDENTERBACKGROUND: return PLATFORM_EVENT_DID_ENTER_BACKGROUND;
    case SDL_APP_WILLENTERFOREGROUND: return PLATFORM_EVENT_WILL_ENTER_FOREGROUND;
    case SDL_APP_DIDENTERFOREGROUND: return PLATFORM_EVENT_DID_ENTER_FOREGROUND;
    case SDL_LOCALECHANGED: return PLATFORM_EVENT_LOCALE_CHANGED;
    case SDL_TEXTEDITING: return PLATFORM_EVENT_TEXT_EDITING;
    case SDL_TEXTINPUT: return PLATFORM_EVENT_TEXT_INPUT;
    case SDL_KEYMAPCHANGED: return PLATFORM_EVENT_KEYMAP_CHANGED;
    case SDL_JOYAXISMOTION: return PLATFORM_EVENT_JOYSTICK_AXIS_MOTION;
    case SDL_JOYBALLMOTION: return PLATFORM_EVENT_JOYSTICK_BALL_MOTION;
    case SDL_JOYHATMOTION: return PLATFORM_EVENT_JOYSTICK_HAT_MOTION;
    case SDL_JOYBUTTONDOWN: return PLATFORM_EVENT_JOYSTICK_BUTTON_DOWN;
    case SDL_JOYBUTTONUP: return PLATFORM_EVENT_JOYSTICK_BUTTON_UP;
    case SDL_JOYDEVICEADDED: return PLATFORM_EVENT_JOYSTICK_ADDED;
    case SDL_JOYDEVICEREMOVED: return PLATFORM_EVENT_JOYSTICK_REMOVED;
    case SDL_JOYBATTERYUPDATED: return PLATFORM_EVENT_JOYSTICK_BATTERY_UPDATED;
    case SDL_CONTROLLERAXISMOTION: return PLATFORM_EVENT_GAMEPAD_AXIS_MOTION;
    case SDL_CONTROLLERBUTTONDOWN: return PLATFORM_EVENT_GAMEPAD_BUTTON_DOWN;
    case SDL_CONTROLLERBUTTONUP: return PLATFORM_EVENT_GAMEPAD_BUTTON_UP;
    case SDL_CONTROLLERDEVICEADDED: return PLATFORM_EVENT_GAMEPAD_ADDED;
    case SDL_CONTROLLERDEVICEREMOVED: return PLATFORM_EVENT_GAMEPAD_REMOVED;
    case SDL_CONTROLLERDEVICEREMAPPED: return PLATFORM_EVENT_GAMEPAD_REMAPPED;
    case SDL_CONTROLLERTOUCHPADDOWN: return PLATFORM_EVENT_GAMEPAD_TOUCHPAD_DOWN;
    case SDL_CONTROLLERTOUCHPADMOTION: return PLATFORM_EVENT_GAMEPAD_TOUCHPAD_MOTION;
    case SDL_CONTROLLERTOUCHPADUP: return PLATFORM_EVENT_GAMEPAD_TOUCHPAD_UP;
    case SDL_CONTROLLERSENSORUPDATE: return PLATFORM_EVENT_GAMEPAD_SENSOR_UPDATE;
    case SDL_CLIPBOARDUPDATE: return PLATFORM_EVENT_CLIPBOARD_UPDATE;
    case SDL_DROPFILE: return PLATFORM_EVENT_DROP_FILE;
    case SDL_DROPTEXT: return PLATFORM_EVENT_DROP_TEXT;
    case SDL_DROPBEGIN: return PLATFORM_EVENT_DROP_BEGIN;
    case SDL_DROPCOMPLETE: return PLATFORM_EVENT_DROP_COMPLETE;
    case SDL_AUDIODEVICEADDED: return PLATFORM_EVENT_AUDIO_DEVICE_ADDED;
    case SDL_AUDIODEVICEREMOVED: return PLATFORM_EVENT_AUDIO_DEVICE_REMOVED;
    case SDL_SENSORUPDATE: return PLATFORM_EVENT_SENSOR_UPDATE;
    case SDL_RENDER_TARGETS_RESET: return PLATFORM_EVENT_RENDER_TARGETS_RESET;
    case SDL_RENDER_DEVICE_RESET: return PLATFORM_EVENT_RENDER_DEVICE_RESET;
    default: break;
    }
    // The offset is kept over the whole user range, both ends included: SDL_USEREVENT + 5 becomes
    // PLATFORM_EVENT_USER + 5.
    if (sdl2_type >= SDL_USEREVENT && sdl2_type <= SDL_LASTEVENT) {
        return PLATFORM_EVENT_USER + (sdl2_type - SDL_USEREVENT);
    }
    return PLATFORM_EVENT_UNMAPPED;
}

// Key modifier bits are passed through as they are: hold SDL2 to that.
static_assert(KMOD_LSHIFT == KEYMOD_LSHIFT && KMOD_RSHIFT == KEYMOD_RSHIFT && KMOD_SHIFT == KEYMOD_SHIFT &&
              KMOD_CAPS == KEYMOD_CAPS);

// The type comes from the shared table and the switch only fills the record that belongs to it, so
// a new gamepad event needs an entry in both places.
void translate_gamepad(const SDL_Event& in, PlatformEvent& out) {
    out.type = translated_type(in.type);
    switch (in.type) {
    case SDL_CONTROLLERAXISMOTION:
        out.gaxis.which = static_cast<uint32_t>(in.caxis.which);
        out.gaxis.axis  = in.caxis.axis;
        out.gaxis.value = in.caxis.value;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        out.gbutton.which  = static_cast<uint32_t>(in.cbutton.which);
        out.gbutton.button = in.cbutton.button;
        out.gbutton.down   = in.cbutton.state == SDL_PRESSED;
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // SDL2 names an added pad by device index; callers expect the instance id
        out.device.which = static_cast<uint32_t>(SDL_JoystickGetDeviceInstanceID(in.cdevice.which));
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
    // Unlike the added event, these two already carry the instance id, so no lookup by device
    // index is needed.
    case SDL_CONTROLLERDEVICEREMAPPED: out.device.which = static_cast<uint32_t>(in.cdevice.which); break;
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    // Touchpad and sensor events carry over only the pad's id; finger positions and sensor
    // readings have to be read from the SDL2 event through `native`.
    case SDL_CONTROLLERTOUCHPADUP: out.device.which = static_cast<uint32_t>(in.ctouchpad.which); break;
    case SDL_CONTROLLERSENSORUPDATE: out.device.which = static_cast<uint32_t>(in.csensor.which); break;
    default: break;
    }
}

} // namespace

// Turns one SDL2 event into at most two platform records and returns how many are valid. Only
// window events can give a count other than 1; an event with no platform type still gives one
// record, typed PLATFORM_EVENT_UNMAPPED.
int translate_sdl2_event(const SDL_Event& in, PlatformEvent out[2]) {
    out[0] = PlatformEvent{};
    out[1] = PlatformEvent{};
    // Both records point at the caller's event instead of copying it, so `native` is good only as
    // long as `in` lives and keeps its contents.
    out[0].native = &in;
    out[1].native = &in;
    switch (in.type) {
    case SDL_WINDOWEVENT: return translate_window_event(in, out);
    case SDL_DISPLAYEVENT: translate_display_event(in, out[0]); return 1;
    case SDL_KEYDOWN:
    case SDL_KEYUP: translate_key(in, out[0]); return 1;
    case SDL_TEXTEDITING:
    case SDL_TEXTINPUT:
        out[0].type      = translated_type(in.type);
        // Typed text and text being composed use different members of SDL2's event union, so the
        // window id must be read from the one matching the type. The text itself is not put in the
        // record; it is reached through `native`.
        out[0].window_id = in.type == SDL_TEXTINPUT ? in.text.windowID : in.edit.windowID;
        return 1;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: translate_mouse(in, out[0]); return 1;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: translate_finger(in, out[0]); return 1;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE:
        out[0].type      = translated_type(in.type);
        out[0].window_id = in.drop.windowID;
        // Only the pointer is passed on. SDL2 allocates this text for the receiver to free, which
        // EventPump::next does on a later call; the begin and complete events carry no text.
        out[0].drop.data = in.drop.file;
        return 1;
    case SDL_AUDIODEVICEADDED:
    case SDL_AUDIODEVICEREMOVED:
        // SDL2 names an added device by index and a removed one by its SDL2
        // device; callers expect the ids of the audio adapter (PlatformAudio.h)
        out[0].type                   = translated_type(in.type);
        out[0].audio_device.recording = in.adevice.iscapture != 0;
        // The two lookups differ because `which` does: an index, paired with the recording flag,
        // for an added device, and an SDL2 device id for a removed one.
        out[0].audio_device.which     = in.type == SDL_AUDIODEVICEADDED
                                            ? audio_device_for_added_event(in.adevice.which, in.adevice.iscapture != 0)
                                            : audio_device_for_removed_event(in.adevice.which);
        return 1;
    default: break;
    }
    // The gamepad types are consecutive numbers in SDL2, so a range test picks them all; one that
    // translated_type does not name comes out unmapped.
    if (in.type >= SDL_CONTROLLERAXISMOTION && in.type <= SDL_CONTROLLERSENSORUPDATE) {
        translate_gamepad(in, out[0]);
        return 1;
    }
    // What is left, such as quit, joystick and user events, gets a type only; details are read
    // through `native`.
    out[0].type = translated_type(in.type);
    return 1;
}

EventPump::~EventPump() {
    // Frees the text of a last dropped file or text that no further call of `next` has released.
    release_owned_text();
}

void EventPump::release_owned_text() {
    if (owned_text_) SDL_free(owned_text_);
    // Clearing the pointer makes a repeated call harmless, which matters because both `next` and
    // the destructor release it.
    owned_text_ = nullptr;
}

bool EventPump::next(PlatformEvent& out) {
    // The second record of a pair is handed out before polling again, so native_ still holds the
    // event that both records point to.
    if (pending_index_ < pending_count_) {
        out = pending_[pending_index_++];
        return true;
    }
    // Released only once the caller comes back for another event, so the `drop.data` and `native`
    // pointers of the last record hold until the next call of `next`.
    release_owned_text();
    keyboard_keeping_reads_events();
    while (SDL_PollEvent(&native_)) {
        // A drop event always translates to one record, so the loop returns right after taking
        // this pointer and cannot overwrite it before release_owned_text has run.
        if (native_.type == SDL_DROPFILE || native_.type == SDL_DROPTEXT) owned_text_ = native_.drop.file;
        // Works on the raw event ahead of translation, so the keyboard bookkeeping is up to date
        // before the application sees the event.
        follow_keyboard_keeping(native_);
        pending_count_ = translate_sdl2_event(native_, pending_);
        pending_index_ = 0;
        // A count of 0, as for a dropped RESIZED, keeps polling. Returning false here would tell
        // the caller that the queue is empty while events still wait.
        if (pending_count_ > 0) {
            out = pending_[pending_index_++];
            return true;
        }
    }
    pending_count_ = pending_index_ = 0;
    return false;
}

} // namespace velumo::platform
