// Windows: see PlatformWindow.h.
#include "velumo/platform/PlatformWindow.h"

#include <SDL2/SDL.h>

#include <string>
#include <unordered_map>

#include "velumo/core/Logging.h"
#include "velumo/platform/PlatformSurface.h"
#include "velumo/platform/WindowFit.h"
#include "velumo/platform/X11Extras.h"
#include "velumo/platform/X11KeyboardKeeping.h"
#include "velumo/platform/X11WindowGone.h"
#include "velumo/platform/X11WindowMap.h"

namespace velumo::platform {

namespace {

// Creates, shows, sizes and destroys SDL windows, and keeps beside each what SDL2 does not: the
// transparency asked for, the wanted exclusive fullscreen mode and a remembered pixel size. These
// records are found by SDL window id, and some setters make one when it is missing. Exclusive
// fullscreen takes two steps: set_window_fullscreen_mode only stores the mode, and
// set_window_fullscreen later reads and applies it. Showing, resizing and teardown also inform the
// X11 and window fitting helpers, so callers should come through here rather than call SDL
// directly.
struct WindowRecord {
    bool        transparent    = false;
    bool        exclusive_mode = false;
    DisplayMode mode{};
    bool        pixel_size_known = false;
    int         pixel_w = 0, pixel_h = 0;
};

std::unordered_map<uint32_t, WindowRecord>& records() {
    static std::unordered_map<uint32_t, WindowRecord> table;
    return table;
}

WindowRecord* record_of(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    // The lookup never inserts, so asking about an unrecorded window leaves the table as it was.
    // The pointer holds until that record is erased; other insertions do not move it.
    auto found = records().find(SDL_GetWindowID(window));
    return found == records().end() ? nullptr : &found->second;
}

// Creates the window with the ARGB visual chosen through SDL2's X11 visual
// hint, restoring the hint afterwards so later windows are unaffected.
SDL_Window* create_with_argb_visual(const char* title, int x, int y, int w, int h, uint32_t sdl2_flags) {
    const unsigned long visual = find_argb_visual_id();
    if (visual == 0) return SDL_CreateWindow(title, x, y, w, h, sdl2_flags);
    const char*       previous = SDL_GetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    // The old hint is copied because setting the hint frees the text `previous` points to; after
    // that, `previous` is only compared with null, to tell an unset hint from an empty one.
    const std::string saved    = previous ? previous : "";
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(visual).c_str());
    SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, sdl2_flags);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, previous ? saved.c_str() : nullptr);
    // a visual the GL driver refuses must not cost the window
    if (window == nullptr) window = SDL_CreateWindow(title, x, y, w, h, sdl2_flags);
    return window;
}

// How long a show waits for the window manager to map the window: one that
// answers at all does in milliseconds; past it the program goes on and the
// window shows when the window manager maps it (X11WindowMap.h).
constexpr int map_wait_ms = 2000;

} // namespace

int window_pos_centered(DisplayID display) {
    // Display 0 stands for no particular display and gives the centre of SDL's first one, index 0.
    // The value is a marker SDL recognises in place of a coordinate, so it must not be used in
    // arithmetic.
    return static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display == 0 ? 0 : display_index_from_id(display)));
}

int window_pos_undefined() {
    return static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
}

SDL_Window* create_window(const char* title, int x, int y, int w, int h, WindowFlags flags) {
    const char* refused = nullptr;
    if ((flags & WINDOW_FULLSCREEN) != 0 && !fullscreen_can_be_granted(&refused)) {
        // SDL2 would report the display's size for a window that keeps w x h,
        // and a canvas of that size would be cut by the window
        warning("fullscreen: ", refused, " :: the window stays at ", w, " x ", h);
        // The bit is dropped before the flags are translated, so SDL creates an ordinary window
        // and never sees the request.
        flags &= ~WINDOW_FULLSCREEN;
    }
    const uint32_t sdl2_flags  = to_sdl2_window_flags(flags);
    const bool     transparent = (flags & WINDOW_TRANSPARENT) != 0;
    SDL_Window*    window      = transparent ? create_with_argb_visual(title ? title : "", x, y, w, h, sdl2_flags)
                                             : SDL_CreateWindow(title ? title : "", x, y, w, h, sdl2_flags);
    if (window == nullptr) return nullptr;
    WindowRecord record;
    record.transparent = transparent;
    // The size is stored at creation so that remembered_pixel_size can answer before
    // remember_pixel_size has been called for this window.
    SDL_GetWindowSizeInPixels(window, &record.pixel_w, &record.pixel_h);
    record.pixel_size_known              = true;
    records()[SDL_GetWindowID(window)] = record;
    adopt_window(window);
    return window;
}

void adopt_window(SDL_Window* window) {
    // No record is made here: a window created elsewhere and only adopted reads as not
    // transparent.
    if (window == nullptr) return;
    note_own_window(window);
    // made shown: SDL's show has already returned
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0) note_window_shown(window);
}

void show_window(SDL_Window* window) {
    if (window == nullptr) return;
    // SDL's show of a window it finds unmapped waits for the map with no bound
    const WindowMap map = map_window(window, map_wait_ms);
    // SDL's own show is called only for these two results; after the others it is skipped so that
    // its unbounded wait cannot begin. The window is noted as shown in either case.
    if (map == WindowMap::mapped || map == WindowMap::other) SDL_ShowWindow(window);
    note_window_shown(window);
}

void show_window_without_focus(SDL_Window* window) {
    // The keyboard is held back before the window can appear, and the last call follows once the
    // show has returned; the order of the three matters.
    keep_keyboard_from(window);
    show_window(window);
    keyboard_kept_window_shown(window);
}

void destroy_window(SDL_Window* window) {
    if (window == nullptr) return;
    // The id and the helpers need a window that still exists, so the records go first and SDL's
    // destroy comes last.
    records().erase(SDL_GetWindowID(window));
    forget_window_fit(window);
    forget_own_window(window);
    SDL_DestroyWindow(window);
}

WindowFlags get_window_flags(SDL_Window* window) {
    if (window == nullptr) return 0;
    WindowFlags flags = from_sdl2_window_flags(SDL_GetWindowFlags(window));
    // SDL2 has no flag for transparency, so this bit comes from the record.
    if (is_window_transparent(window)) flags |= WINDOW_TRANSPARENT;
    return flags;
}

bool is_window_transparent(SDL_Window* window) {
    const WindowRecord* record = record_of(window);
    return record != nullptr && record->transparent;
}

bool get_window_size_in_pixels(SDL_Window* window, int* w, int* h) {
    if (window == nullptr) {
        SDL_SetError("invalid window");
        return false;
    }
    int pw = 0, ph = 0;
    // An OpenGL window is measured by its drawable, others by SDL's pixel size. Either output
    // pointer may be null when only one side is wanted.
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) {
        SDL_GL_GetDrawableSize(window, &pw, &ph);
    } else {
        SDL_GetWindowSizeInPixels(window, &pw, &ph);
    }
    if (w) *w = pw;
    if (h) *h = ph;
    return true;
}

bool set_window_fullscreen_mode(SDL_Window* window, const DisplayMode* mode) {
    if (window == nullptr) {
        SDL_SetError("invalid window");
        return false;
    }
    // Indexing makes a record if the window has none. A null mode returns to desktop fullscreen;
    // the old mode stays stored but is not read while exclusive_mode is false. A window already
    // fullscreen does not change until set_window_fullscreen is called.
    WindowRecord& record  = records()[SDL_GetWindowID(window)];
    record.exclusive_mode = mode != nullptr;
    if (mode) record.mode = *mode;
    return true;
}

bool set_window_fullscreen(SDL_Window* window, bool fullscreen) {
    if (window == nullptr) {
        SDL_SetError("invalid window");
        return false;
    }
    if (!fullscreen) {
        // Read before the change, which clears the flag: a window that was not fullscreen needs no
        // new fit.
        const bool was_fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
        if (SDL_SetWindowFullscreen(window, 0) != 0) return false;
        if (was_fullscreen) fit_after_fullscreen(window, "window size");
        return true;
    }
    // SDL2 would report the display's size for a window that keeps its own
    if (const char* refused = nullptr; !fullscreen_can_be_granted(&refused)) {
        SDL_SetError("%s", refused);
        return false;
    }
    const WindowRecord* record = record_of(window);
    // Without a stored exclusive mode the window covers the desktop at its present resolution, and
    // the display's mode is left alone.
    if (record == nullptr || !record->exclusive_mode) {
        return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }
    // SDL2 goes fullscreen on the display the window is on: move it there first
    if (record->mode.display_id != 0) {
        const int pos = window_pos_centered(record->mode.display_id);
        SDL_SetWindowPosition(window, pos, pos);
    }
    SDL_DisplayMode native{};
    native.w            = record->mode.w;
    native.h            = record->mode.h;
    // SDL2 takes whole rates, so a fraction is cut off: 59.94 is asked for as 59.
    native.refresh_rate = static_cast<int>(record->mode.refresh_rate);
    // The mode must be set before the switch, because SDL uses the window's stored mode when it
    // goes fullscreen.
    if (SDL_SetWindowDisplayMode(window, &native) != 0) return false;
    return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

bool set_window_shape(SDL_Window* window, SDL_Surface* shape) {
    if (window == nullptr) {
        SDL_SetError("invalid window");
        return false;
    }
    // The check reads the record, so a window that did not come from create_window is refused too.
    if (!is_window_transparent(window)) {
        SDL_SetError("window is not transparent");
        return false;
    }
    return apply_x11_shape(window, shape);
}

void set_window_title(Window* window, const char* title) {
    if (window) SDL_SetWindowTitle(window, title ? title : "");
}

std::string get_window_title(Window* window) {
    if (window == nullptr) return {};
    const char* title = SDL_GetWindowTitle(window);
    return title ? title : "";
}

void set_window_position(Window* window, int x, int y) {
    if (window) SDL_SetWindowPosition(window, x, y);
}

void get_window_position(Window* window, int& x, int& y) {
    // For a null window x and y keep the caller's values, so they should be set beforehand.
    if (window) SDL_GetWindowPosition(window, &x, &y);
}

void set_window_size(Window* window, int w, int h) {
    // The size goes through the fitting helper, not straight to SDL, so the window may not end up
    // at exactly w by h.
    if (window) fit_window_size(window, w, h, "window size");
}

void get_window_size(Window* window, int& w, int& h) {
    if (window) SDL_GetWindowSize(window, &w, &h);
}

uint32_t get_window_id(Window* window) {
    return window ? SDL_GetWindowID(window) : 0;
}

DisplayID get_window_display(Window* window) {
    // A null window and a failed SDL query both become a negative index, and both are answered
    // with 0, no display.
    const int index = window ? SDL_GetWindowDisplayIndex(window) : -1;
    return index < 0 ? 0 : display_id_from_index(index);
}

bool remembered_pixel_size(uint32_t window_id, int& w, int& h) {
    auto found = records().find(window_id);
    // On false w and h are left untouched. A record made only to hold a fullscreen mode has no
    // size yet and also answers false.
    if (found == records().end() || !found->second.pixel_size_known) return false;
    w = found->second.pixel_w;
    h = found->second.pixel_h;
    return true;
}

void remember_pixel_size(uint32_t window_id, int w, int h) {
    // An id without a record gets a new one, which reads as not transparent and has no exclusive
    // mode.
    WindowRecord& record    = records()[window_id];
    record.pixel_size_known = true;
    record.pixel_w          = w;
    record.pixel_h          = h;
}

void forget_all_windows() {
    // The windows themselves are not destroyed; one still open afterwards reads as not transparent
    // and has lost its stored fullscreen mode.
    records().clear();
    forget_all_window_fits();
}

} // namespace velumo::platform
