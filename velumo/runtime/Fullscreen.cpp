// Fullscreen and windowed: see Fullscreen.h.
#include "velumo/runtime/Fullscreen.h"

#include <cstdlib>

#include "velumo/core/Logging.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo {

namespace {

int saved_windowed_width  = 0;
int saved_windowed_height = 0;

platform::DisplayID choose_display(int display_index) {
    const std::vector<platform::DisplayID> displays = platform::get_displays();
    console("available displays: ");
    for (size_t i = 0; i < displays.size(); ++i) {
        console("   [", i, "] (", displays[i], ") ", platform::get_display_name(displays[i]));
    }
    platform::DisplayID target = platform::get_primary_display();
    if (display_index != -1) {
        if (display_index >= 0 && static_cast<size_t>(display_index) < displays.size()) {
            target = displays[static_cast<size_t>(display_index)];
        } else {
            warning("requested display index ", display_index, " out of range; using primary display.");
        }
    }
    return target;
}

// The sketch keeps the window's size until the window takes another: a
// mode's size once the switch is granted, and the size it had when the
// switch is refused. Its pixel array follows at once (PixelBuffer.h): a
// loop over the new `width` and `height` in the same callback indexes it.
void switch_to_fullscreen(platform::Window* window, int asked_width, int asked_height, int display_index) {
    const float windowed_width  = width;
    const float windowed_height = height;
    // the size to come back at is the window's before its first switch: a second one, already fullscreen, would
    // save the screen's
    if ((platform::get_window_flags(window) & platform::WINDOW_FULLSCREEN) == 0) {
        saved_windowed_width  = static_cast<int>(width);
        saved_windowed_height = static_cast<int>(height);
    }
    const platform::DisplayID              target = choose_display(display_index);
    const std::vector<platform::DisplayMode> modes = platform::get_fullscreen_display_modes(target);
    const int chosen = choose_fullscreen_mode(modes, asked_width, asked_height);
    if (chosen >= 0) {
        const platform::DisplayMode& mode = modes[static_cast<size_t>(chosen)];
        console("switching to fullscreen: (", target, ") ", mode.w, "\xC3\x97", mode.h);
        width  = static_cast<float>(mode.w);
        height = static_cast<float>(mode.h);
        platform::set_window_fullscreen_mode(window, &mode);
    } else {
        console("switching to fullscreen: (", target, ") desktop mode");
        platform::set_window_fullscreen_mode(window, nullptr);
    }
    if (!platform::set_window_fullscreen(window, true)) {
        warning("fullscreen: ", platform::platform_error(), " :: staying windowed");
        width  = windowed_width;
        height = windowed_height;
    }
    allocate_pixel_buffer();
}

void leave_fullscreen(platform::Window* window) {
    const int w = saved_windowed_width > 0 ? saved_windowed_width : static_cast<int>(width);
    const int h = saved_windowed_height > 0 ? saved_windowed_height : static_cast<int>(height);
    console("switching to windowed: ", w, "\xC3\x97", h);
    platform::set_window_fullscreen(window, false);
    sdl_set_window_size(w, h);
    // the size the window took: the desktop may have cut the one asked
    int taken_w = 0, taken_h = 0;
    sdl_get_window_size(taken_w, taken_h);
    width  = static_cast<float>(taken_w > 0 ? taken_w : w);
    height = static_cast<float>(taken_h > 0 ? taken_h : h);
    allocate_pixel_buffer();
}

// null when none is registered, with the warning that says so
platform::Window* registered_window() {
    platform::Window* window = get_sdl_window();
    if (window == nullptr) warning("set_fullscreen: no window registered");
    return window;
}

} // namespace

int choose_fullscreen_mode(const std::vector<platform::DisplayMode>& modes, int w, int h) {
    int best          = -1;
    long best_distance = 0;
    for (size_t i = 0; i < modes.size(); ++i) {
        const long distance = std::labs(static_cast<long>(modes[i].w) - w) + std::labs(static_cast<long>(modes[i].h) - h);
        if (best < 0 || distance < best_distance) {
            best          = static_cast<int>(i);
            best_distance = distance;
        }
    }
    return best;
}

void set_fullscreen(bool fullscreen_on, int display_index) {
    if (fullscreen_on) {
        enter_fullscreen(static_cast<int>(width), static_cast<int>(height), display_index);
    } else if (platform::Window* window = registered_window()) {
        leave_fullscreen(window);
    }
}

void enter_fullscreen(int mode_width, int mode_height, int display_index) {
    if (platform::Window* window = registered_window()) {
        switch_to_fullscreen(window, mode_width, mode_height, display_index);
    }
}

} // namespace velumo
