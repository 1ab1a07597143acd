// A window's show with a wait that hears the stops: see X11WindowMap.h.
//
// The MapNotify is taken from SDL's queue as SDL's own wait would have
// taken it; every other event read meanwhile stays there for SDL.
#include "velumo/platform/X11WindowMap.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "velumo/core/StopSignals.h"

namespace velumo::platform {

namespace {

Bool is_map_of(Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<::Window*>(window) ? True : False;
}

} // namespace

WindowMap map_window(Window* window, int wait_ms) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return WindowMap::other;
    }
    Display*          display = info.info.x11.display;
    ::Window          id      = info.info.x11.window;
    XWindowAttributes now{};
    if (XGetWindowAttributes(display, id, &now) != 0 && now.map_state != IsUnmapped) return WindowMap::mapped;
    XMapRaised(display, id);
    XFlush(display);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        XEvent event;
        if (XCheckIfEvent(display, &event, &is_map_of, reinterpret_cast<XPointer>(&id))) return WindowMap::mapped;
        if (stop_signal() != 0) return WindowMap::stopped;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return WindowMap::unanswered;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(std::min<long long>(left, stop_poll_ms)));
    }
}

} // namespace velumo::platform
