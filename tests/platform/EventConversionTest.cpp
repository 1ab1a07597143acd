/*
 * Follows SDL2 events on their way into the framework: an event is pushed into SDL's queue, the
 * pump takes it out as a PlatformEvent, and convert_sdl_event makes the FrameworkEvent whose
 * fields are checked. Two tests at the end skip the queue and call the key and type translation
 * directly. One SDL2 event may give no, one or two framework events, so most tests go through
 * helpers that collect or count them. Dropped paths need care with order, because their text
 * belongs to the pump and is freed when it moves on.
 */
#include "velumo/runtime/FrameworkEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "velumo/platform/EventPump.h"
#include "velumo/platform/KeyMap.h"

using namespace velumo;
using velumo_test::PlatformTest;

namespace {

class EventConversion : public PlatformTest {
protected:
    // Pushes one SDL2 event and returns every framework event the pump makes
    // of what is waiting (the pushed event comes first).
    std::vector<FrameworkEvent> push_and_convert(SDL_Event event) {
        // Pumping first brings the window system's waiting events into SDL's queue, so that the
        // flush can discard them along with anything left from earlier steps.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it and
        // a negative value is an error.
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        std::vector<FrameworkEvent> converted;
        platform::PlatformEvent     next;
        while (pump.next(next)) {
            // The comparison is by type, and an event without a native record is kept, so a second
            // event derived from the pushed one is not lost here.
            if (next.native && next.native->type != event.type) continue; // the window system's own traffic
            converted.push_back(convert_sdl_event(next));
        }
        return converted;
    }

    // For events that must convert one to one. A wrong count fails the test, but the run goes on,
    // so an empty result is answered with a blank record instead of reading front() of an empty
    // vector.
    FrameworkEvent push_one(SDL_Event event) {
        std::vector<FrameworkEvent> all = push_and_convert(event);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? FrameworkEvent{} : all.front();
    }

    platform::EventPump pump;
};

// Builds a key press as SDL would report it: the symbol stays the unshifted one for the scancode,
// and the modifiers travel beside it. Applying them is left to the conversion under test.
SDL_Event key_event(SDL_Scancode scancode, uint16_t mod, uint32_t window_id) {
    SDL_Event e{};
    e.type            = SDL_KEYDOWN;
    e.key.state       = SDL_PRESSED;
    e.key.windowID    = window_id;
    e.key.keysym.scancode = scancode;
    // Looked up in the current keyboard layout, so the expected codes for slash and 1 assume a US
    // one.
    e.key.keysym.sym  = SDL_GetKeyFromScancode(scancode);
    e.key.keysym.mod  = mod;
    return e;
}

} // namespace

TEST_F(EventConversion, KeyCodesFollowShiftAndCapsLock) {
    SDL_Window* window = open_window(100, 100);
    const uint32_t id  = SDL_GetWindowID(window);
    struct Case {
        SDL_Scancode scancode;
        uint16_t     mod;
        uint32_t     key_code;
    };
    // Shift changes letters and symbols, caps lock letters only: slash with caps stays '/'. The
    // two cancel out on a letter, so G with both gives 'g'. Function keys and escape keep their
    // SDL key code whatever the modifiers.
    const Case cases[] = {
        {SDL_SCANCODE_R, KMOD_NONE, 'r'},
        {SDL_SCANCODE_R, KMOD_LSHIFT, 'R'},
        {SDL_SCANCODE_SLASH, KMOD_RSHIFT, '?'},
        {SDL_SCANCODE_G, KMOD_CAPS, 'G'},
        {SDL_SCANCODE_G, KMOD_CAPS | KMOD_LSHIFT, 'g'},
        {SDL_SCANCODE_1, KMOD_LSHIFT, '!'},
        {SDL_SCANCODE_SLASH, KMOD_CAPS, '/'},
        {SDL_SCANCODE_F1, KMOD_LSHIFT, uint32_t(SDLK_F1)},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, uint32_t(SDLK_ESCAPE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scancode) + " mod " + std::to_string(c.mod));
        const FrameworkEvent e = push_one(key_event(c.scancode, c.mod, id));
        EXPECT_EQ(e.type, EVENT_KEY_DOWN);
        EXPECT_EQ(e.window_id, id);
        EXPECT_EQ(e.key.scancode, uint32_t(c.scancode));
        EXPECT_EQ(e.key.key_code, c.key_code);
        EXPECT_EQ(e.key.modifiers, c.mod); // the event keeps the modifiers it was sent with
        EXPECT_FALSE(e.key.repeat);
    }
}

TEST_F(EventConversion, PayloadsArriveInTheFrameworkRecord) {
    SDL_Event wheel{};
    wheel.type           = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = 7;
    wheel.wheel.y        = -1; // the integer steps lose the fraction; the precise values keep it
    wheel.wheel.preciseX = 0.5f;
    wheel.wheel.preciseY = -1.25f;
    // The expected values keep their signs, so a flipped direction does not turn them round.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    FrameworkEvent e     = push_one(wheel);
    EXPECT_EQ(e.type, EVENT_MOUSE_WHEEL);
    EXPECT_EQ(e.window_id, 7u);
    EXPECT_FLOAT_EQ(e.mouse_wheel.x, 0.5f);
    EXPECT_FLOAT_EQ(e.mouse_wheel.y, -1.25f);

    SDL_Event button{};
    button.type            = SDL_MOUSEBUTTONUP;
    button.button.windowID = 7;
    button.button.button   = SDL_BUTTON_RIGHT;
    button.button.x        = 12;
    button.button.y        = 34;
    e                      = push_one(button);
    EXPECT_EQ(e.type, EVENT_MOUSE_BUTTON_UP);
    EXPECT_EQ(e.mouse_button.button, 3u);
    EXPECT_FLOAT_EQ(e.mouse_button.x, 12);
    EXPECT_FLOAT_EQ(e.mouse_button.y, 34);

    SDL_Event motion{};
    motion.type          = SDL_MOUSEMOTION;
    motion.motion.x      = 5;
    motion.motion.y      = 6;
    motion.motion.xrel   = -2;
    motion.motion.yrel   = 3;
    e                    = push_one(motion);
    EXPECT_EQ(e.type, EVENT_MOUSE_MOTION);
    EXPECT_FLOAT_EQ(e.mouse_motion.dx, -2);
    EXPECT_FLOAT_EQ(e.mouse_motion.dy, 3);

    struct AxisCase {
        int16_t raw;
        float   value;
    };
    // The raw value is divided by 32767 and not clamped: 32767 gives 1, but -32768 gives
    // -1.0000305, so a reader of the axis must allow for slightly less than -1.
    for (const AxisCase c : {AxisCase{-32768, -1.0000305f}, AxisCase{32767, 1.0f}, AxisCase{0, 0.0f}}) {
        SDL_Event axis{};
        axis.type        = SDL_CONTROLLERAXISMOTION;
        axis.caxis.which = 4;
        axis.caxis.axis  = SDL_CONTROLLER_AXIS_RIGHTY;
        axis.caxis.value = c.raw;
        e                = push_one(axis);
        EXPECT_EQ(e.type, EVENT_GAMEPAD_AXIS_MOTION);
        // Controller events name no window in SDL2, hence id 0.
        EXPECT_EQ(e.window_id, 0u);
        EXPECT_EQ(e.gamepad_axis.gamepad_id, 4u);
        EXPECT_EQ(e.gamepad_axis.axis, uint32_t(SDL_CONTROLLER_AXIS_RIGHTY));
        EXPECT_FLOAT_EQ(e.gamepad_axis.value, c.value);
    }

    SDL_Event pad_up{};
    pad_up.type          = SDL_CONTROLLERBUTTONUP;
    pad_up.cbutton.which = 2;
    pad_up.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    pad_up.cbutton.state = SDL_PRESSED; // the type decides, not the flag
    e                    = push_one(pad_up);
    EXPECT_EQ(e.type, EVENT_GAMEPAD_BUTTON_UP);
    EXPECT_FALSE(e.gamepad_button.down);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(push_one(quit).type, EVENT_QUIT);
}

TEST_F(EventConversion, UnlistedEventsBecomeTypeZeroWithTheirWindowWhereTheyHaveOne) {
    SDL_Event moved{};
    moved.type            = SDL_WINDOWEVENT;
    moved.window.event    = SDL_WINDOWEVENT_MOVED;
    moved.window.windowID = 9;
    // Given a value so that a payload filled in by mistake would show up as a width.
    moved.window.data1    = 100;
    FrameworkEvent e      = push_one(moved);
    EXPECT_EQ(e.type, EVENT_NONE);
    EXPECT_EQ(e.window_id, 9u);
    EXPECT_EQ(e.window_size.width, 0); // no payload for unlisted types

    SDL_Event text{};
    text.type          = SDL_TEXTINPUT;
    text.text.windowID = 9;
    e                  = push_one(text);
    EXPECT_EQ(e.type, EVENT_NONE);
    // The text event names window 9 as well, but its record is expected to carry 0, unlike the
    // window event above.
    EXPECT_EQ(e.window_id, 0u);

    SDL_Event user{};
    user.type = SDL_USEREVENT;
    e         = push_one(user);
    EXPECT_EQ(e.type, EVENT_NONE);
}

TEST_F(EventConversion, FingersAreScaledByTheRegisteredWindowSize) {
    SDL_Event finger{};
    finger.type             = SDL_FINGERDOWN;
    finger.tfinger.touchId  = 11;
    finger.tfinger.fingerId = 22;
    finger.tfinger.x        = 0.5f;
    finger.tfinger.y        = 0.25f;
    finger.tfinger.dx       = 0.1f;
    finger.tfinger.pressure = 0.75f;

    // SDL gives finger positions as fractions of the window. With no window registered there is no
    // size to scale by, so position and movement come out as 0, while the id and pressure, which
    // need no scaling, still arrive.
    FrameworkEvent unregistered = push_one(finger);
    EXPECT_EQ(unregistered.type, EVENT_FINGER_DOWN);
    EXPECT_EQ(unregistered.finger.finger_id, 22u);
    EXPECT_FLOAT_EQ(unregistered.finger.pressure, 0.75f);
    EXPECT_EQ(unregistered.finger.x, 0.0f);
    EXPECT_EQ(unregistered.finger.dx, 0.0f);

    SDL_Window* window = open_window(800, 600);
    set_sdl_window(window);
    finger.tfinger.windowID = SDL_GetWindowID(window);
    FrameworkEvent e        = push_one(finger);
    EXPECT_EQ(e.window_id, SDL_GetWindowID(window));
    EXPECT_EQ(e.finger.touch_id, 11u);
    // Against 800 by 600: 0.5 * 800 = 400, 0.25 * 600 = 150, and the movement 0.1 * 800 = 80.
    EXPECT_FLOAT_EQ(e.finger.x, 400);
    EXPECT_FLOAT_EQ(e.finger.y, 150);
    EXPECT_FLOAT_EQ(e.finger.dx, 80);
}

TEST_F(EventConversion, ADroppedPathIsReadableDuringDeliveryAndInTheQueuedCopy) {
    SDL_Event drop{};
    drop.type          = SDL_DROPFILE;
    drop.drop.windowID = 5;
    // Allocated with SDL_strdup because the text is handed over with the event and later released
    // by the pump; a string literal here could not be freed.
    drop.drop.file     = SDL_strdup("/tmp/dropped sample.wav");
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_EQ(SDL_PushEvent(&drop), 1);

    platform::PlatformEvent next;
    ASSERT_TRUE(pump.next(next));
    const FrameworkEvent e = convert_sdl_event(next);
    EXPECT_EQ(e.type, EVENT_DROP_FILE);
    EXPECT_EQ(e.window_id, 5u);
    EXPECT_STREQ(e.drop.path, "/tmp/dropped sample.wav");
    // The record points at the caller's `next` and holds no copy of it, so it describes this event
    // only until `next` is filled again.
    EXPECT_EQ(e.sdl_event, &next);
    // The queued copy has to be made while the pump still holds the text, that is, before the next
    // call to pump.next().
    QueuedEvent queued = make_queued_event(e);
    while (pump.next(next)) {
    } // the pump frees the platform's text now
    // Comes before the path is read from the queued event. By now the platform's text is gone, so
    // a match shows that the queued event kept its own.
    prepare_queued_delivery(queued);
    EXPECT_STREQ(queued.event.drop.path, "/tmp/dropped sample.wav");
}

TEST_F(EventConversion, DroppedPathsAreFreedWhenThePumpMovesOnOrGoesAway) {
    // LeakSanitizer fails this test when a path outlives its delivery
    for (const char* name : {"/tmp/a.wav", "/tmp/b.wav", "/tmp/c.txt"}) {
        SDL_Event drop{};
        drop.type      = SDL_DROPFILE;
        drop.drop.file = SDL_strdup(name);
        ASSERT_EQ(SDL_PushEvent(&drop), 1);
    }
    // Dropped text uses the same `file` field and is allocated the same way, so it needs freeing
    // just as a path does.
    SDL_Event text{};
    text.type      = SDL_DROPTEXT;
    text.drop.file = SDL_strdup("some text");
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    {
        // Lives in its own block so that its destructor runs while it still holds a delivered
        // path; the loop breaks at the second drop without asking for another event.
        platform::EventPump     own_pump;
        platform::PlatformEvent next;
        int                     drops = 0;
        while (own_pump.next(next)) {
            if (next.type == platform::PLATFORM_EVENT_DROP_FILE) ++drops;
            if (drops == 2) break; // the pump goes away holding the second path
        }
        EXPECT_EQ(drops, 2);
    }
    // Drains what the first pump left behind, so that the remaining texts are delivered and
    // released too.
    platform::PlatformEvent rest;
    while (pump.next(rest)) {
    }
}

TEST_F(EventConversion, APixelSizeEventFollowsOnlyARealChangeOfTheDrawable) {
    SDL_Window*    window = open_window(200, 100);
    const uint32_t id     = SDL_GetWindowID(window);
    // A remembered size that cannot match the 200 by 100 window makes the first size event count
    // as a change of the drawable.
    platform::remember_pixel_size(id, 1, 1); // as if the drawable had been 1 by 1

    SDL_Event size_changed{};
    size_changed.type            = SDL_WINDOWEVENT;
    size_changed.window.event    = SDL_WINDOWEVENT_SIZE_CHANGED;
    size_changed.window.windowID = id;
    size_changed.window.data1    = 200;
    size_changed.window.data2    = 100;
    std::vector<FrameworkEvent> events = push_and_convert(size_changed);
    // The resize comes first and the pixel size after it, both from one pushed event.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EVENT_WINDOW_RESIZED);
    EXPECT_EQ(events[0].window_size.width, 200);
    EXPECT_EQ(events[1].type, EVENT_WINDOW_PIXEL_SIZE_CHANGED);
    int pw = 0, ph = 0;
    // Asked of the platform, not taken as 200 by 100, because a high-density display can have more
    // pixels than the window has units.
    platform::get_window_size_in_pixels(window, &pw, &ph);
    EXPECT_EQ(events[1].window_size.width, pw);
    EXPECT_EQ(events[1].window_size.height, ph);
    EXPECT_EQ(events[1].window_id, id);

    // The same event again: the drawable's size is now the remembered one, so only the resize is
    // reported.
    events = push_and_convert(size_changed);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EVENT_WINDOW_RESIZED);

    // SIZE_CHANGED has already been turned into the resize, so converting RESIZED too would report
    // one user action twice.
    SDL_Event resized_again = size_changed; // SDL2's second notice of a user resize
    resized_again.window.event = SDL_WINDOWEVENT_RESIZED;
    EXPECT_TRUE(push_and_convert(resized_again).empty());
}

TEST(KeyModifiers, ShiftedSymbolsFollowTheUsLayout) {
    struct Case {
        uint32_t key;
        uint16_t mod;
        uint32_t expected;
    };
    // Either shift key counts, and symbols pair up as on a US keyboard, such as '=' with '+'.
    // Space has no shifted form, and a code beyond the character range passes through unchanged.
    const Case cases[] = {{'a', 0, 'a'},          {'a', platform::KEYMOD_RSHIFT, 'A'}, {'z', platform::KEYMOD_CAPS, 'Z'},
                          {'=', platform::KEYMOD_LSHIFT, '+'}, {'\'', platform::KEYMOD_LSHIFT, '"'},
                          {'`', platform::KEYMOD_LSHIFT, '~'}, {' ', platform::KEYMOD_LSHIFT, ' '},
                          {0x40000050u, platform::KEYMOD_LSHIFT, 0x40000050u}};
    for (const Case& c : cases) EXPECT_EQ(platform::apply_key_modifiers(c.key, c.mod), c.expected) << c.key;
}

// Every SDL2 event that needs no reshaping gets the newer numbering by name;
// a slip in the table (or in SDL2's numbers) shows here, not as a silent
// passthrough of the wrong code.
TEST(PlatformEventTypes, SdlTwoTypesTranslateByName) {
    // User events keep their offset, so SDL_USEREVENT + 3 becomes PLATFORM_EVENT_USER + 3. The
    // last two rows have no counterpart and must come out as UNMAPPED, not under their SDL2
    // number.
    const struct {
        uint32_t sdl2;
        uint32_t expected;
    } cases[] = {
        {SDL_QUIT, platform::PLATFORM_EVENT_QUIT},
        {SDL_APP_TERMINATING, platform::PLATFORM_EVENT_TERMINATING},
        {SDL_LOCALECHANGED, platform::PLATFORM_EVENT_LOCALE_CHANGED},
        {SDL_TEXTINPUT, platform::PLATFORM_EVENT_TEXT_INPUT},
        {SDL_KEYMAPCHANGED, platform::PLATFORM_EVENT_KEYMAP_CHANGED},
        {SDL_JOYAXISMOTION, platform::PLATFORM_EVENT_JOYSTICK_AXIS_MOTION},
        {SDL_JOYBATTERYUPDATED, platform::PLATFORM_EVENT_JOYSTICK_BATTERY_UPDATED},
        {SDL_CONTROLLERAXISMOTION, platform::PLATFORM_EVENT_GAMEPAD_AXIS_MOTION},
        {SDL_CONTROLLERSENSORUPDATE, platform::PLATFORM_EVENT_GAMEPAD_SENSOR_UPDATE},
        {SDL_CLIPBOARDUPDATE, platform::PLATFORM_EVENT_CLIPBOARD_UPDATE},
        {SDL_DROPCOMPLETE, platform::PLATFORM_EVENT_DROP_COMPLETE},
        {SDL_AUDIODEVICEREMOVED, platform::PLATFORM_EVENT_AUDIO_DEVICE_REMOVED},
        {SDL_SENSORUPDATE, platform::PLATFORM_EVENT_SENSOR_UPDATE},
        {SDL_RENDER_DEVICE_RESET, platform::PLATFORM_EVENT_RENDER_DEVICE_RESET},
        {SDL_USEREVENT, platform::PLATFORM_EVENT_USER},
        {SDL_USEREVENT + 3, platform::PLATFORM_EVENT_USER + 3},
        {SDL_SYSWMEVENT, platform::PLATFORM_EVENT_UNMAPPED},
        {SDL_MULTIGESTURE, platform::PLATFORM_EVENT_UNMAPPED},
    };
    for (const auto& c : cases) {
        SDL_Event in{};
        // Only the type is filled in; the zeroed rest is enough because these types are translated
        // by number alone.
        in.type = c.sdl2;
        platform::PlatformEvent out[2];
        // The return value counts the slots filled in `out`. These types fill exactly one, and the
        // assertion stops the test before out[0] is read if none was written.
        ASSERT_EQ(platform::translate_sdl2_event(in, out), 1) << std::hex << c.sdl2;
        EXPECT_EQ(out[0].type, c.expected) << std::hex << "SDL2 type 0x" << c.sdl2;
    }
}
