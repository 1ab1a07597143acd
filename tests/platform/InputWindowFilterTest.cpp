/*
 * Sends hand-built mouse-button events through the HID subsystem and counts callback runs,
 * checking that the main window's id and id 0 get through, a second window's does not, and that it
 * does once no main window is set.
 */
#include "velumo/runtime/SubsystemHIDEvents.h"

#include <gtest/gtest.h>

#include <memory>

#include "PlatformFixture.h"
#include "velumo/runtime/InputState.h"

using namespace velumo;
using velumo_test::PlatformTest;

namespace {
// Outlives one run of the test body, so the test zeroes it before registering the callback.
int presses = 0;
void count_press() { ++presses; }
} // namespace

using InputWindowFilter = PlatformTest;

TEST_F(InputWindowFilter, InputOfOtherWindowsIsLeftToTheirListeners) {
    SDL_Window* main_window = open_window(100, 100);
    SDL_Window* second      = open_window(100, 100);
    set_sdl_window(main_window);
    presses = 0;
    set_mouse_pressed_callback(count_press);
    std::unique_ptr<Subsystem> hid(create_subsystem_hid_events());

    struct Case {
        uint32_t window_id;
        bool     handled;
    };
    for (const Case c : {Case{SDL_GetWindowID(main_window), true}, Case{0, true}, Case{SDL_GetWindowID(second), false}}) {
        FrameworkEvent e;
        e.type                = EVENT_MOUSE_BUTTON_DOWN;
        e.window_id           = c.window_id;
        e.mouse_button.button = 1;
        // The count runs on across cases (0 to 1, 1 to 2, then still 2), so each case checks only
        // its own difference.
        const int before      = presses;
        hid->event_in_update_loop(e);
        EXPECT_EQ(presses - before, c.handled ? 1 : 0) << "window " << c.window_id;
    }
    set_sdl_window(nullptr); // without a main window every window's input counts
    FrameworkEvent e;
    e.type      = EVENT_MOUSE_BUTTON_DOWN;
    e.window_id = SDL_GetWindowID(second);
    hid->event_in_update_loop(e);
    // Two handled cases from the loop plus this event: 1 + 1 + 0 + 1.
    EXPECT_EQ(presses, 3);
}
