// A window that keeps the keyboard from the program's: see X11KeyboardKeeping.h.
//
// The X server's focus, not SDL's, says who holds the keyboard at the show:
// SDL hears of a change only when its events are read, and a user who has
// moved to another program may not have been heard of yet. The while in
// which a gain is handed back starts when the program first reads events
// after the show, not at the show: a start-up on a loaded machine can take
// seconds before it reads the gain the window manager gave at the show.
#include "velumo/platform/X11KeyboardKeeping.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace velumo::platform {

namespace {

// How long a gain read after the show is the window manager's doing: one
// that gives a new window the keyboard does so as it maps it, and SDL
// reports the gain some 200 ms after it reads it.
constexpr uint32_t keeping_ms = 2000;

struct Keeping {
    uint32_t kept_from = 0; // the window that held the keyboard, 0: none kept
    uint32_t shown     = 0; // the window that opened
    bool     armed     = false; // shown, events not yet read since
    uint32_t until     = 0; // SDL ticks, once events were read after the show
};

Keeping keeping;

} // namespace

void keep_keyboard_from(Window* window) {
    keeping        = {};
    Window* holder = SDL_GetKeyboardFocus();
    if (window == nullptr || holder == nullptr || holder == window) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(holder, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Window focus  = 0;
    int      revert = 0;
    XGetInputFocus(info.info.x11.display, &focus, &revert);
    if (focus != info.info.x11.window) return;
    keeping.kept_from = SDL_GetWindowID(holder);
    keeping.shown     = SDL_GetWindowID(window);
}

void keyboard_kept_window_shown(Window* window) {
    keeping.armed = keeping.kept_from != 0 && window != nullptr && SDL_GetWindowID(window) == keeping.shown;
    if (!keeping.armed) keeping = {};
}

void keyboard_keeping_reads_events() {
    if (!keeping.armed) return;
    keeping.armed = false;
    keeping.until = SDL_GetTicks() + keeping_ms;
}

void keyboard_gained(uint32_t window_id) {
    if (keeping.until == 0 || window_id != keeping.shown) return;
    const bool soon   = static_cast<int32_t>(keeping.until - SDL_GetTicks()) > 0;
    Window*    holder = SDL_GetWindowFromID(keeping.kept_from);
    keeping           = {};
    if (soon && holder != nullptr) SDL_SetWindowInputFocus(holder);
}

void keyboard_used_in(uint32_t window_id) {
    if (window_id == keeping.shown) keeping = {};
}

} // namespace velumo::platform
