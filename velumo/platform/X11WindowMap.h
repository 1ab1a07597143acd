#pragma once
// A window's show under X11 with a wait that hears the stops.
//
// SDL2 shows a window by mapping it and then waiting in XIfEvent for its
// MapNotify, with no bound and hearing nothing else. Under a window manager
// that is hung, or died at that moment, or that opens the program iconified
// or on another desktop (an ordinary per-application rule), the map does not
// come until the user shows the window, or ever, and a stop (SIGTERM,
// SIGHUP) waits with it. Here the window is mapped and its MapNotify waited
// for in pieces of `stop_poll_ms` that ask for a stop, for at most a bound;
// SDL's show, which then finds the window mapped, only records it. A window
// the window manager has not mapped by then is left to it: SDL learns of the
// map when it comes, through its event queue, as of any later map.
#include "velumo/platform/PlatformHandles.h"

namespace velumo::platform {

enum class WindowMap {
    mapped,     // the window is mapped (it already was, or the map came)
    other,      // not an X11 window: SDL's own show is the way
    stopped,    // a stop arrived first
    unanswered, // the bound passed first
};

// Maps the window and waits for it, for at most `wait_ms` (main thread).
WindowMap map_window(Window* window, int wait_ms);

} // namespace velumo::platform
