#pragma once
// Whether the user can see a window of the program now, as the window
// system reports it, and bringing a window to where the user sees it.
//
// In sight: mapped (with every window around it: not minimized, not on a
// desktop that is not shown), neither hidden nor rolled up to its title bar
// (_NET_WM_STATE), on the current desktop, as much of it on the screen as
// fits there, and not obscured at all by the windows above it, as the X
// server's own VisibilityNotify tells (a window kept above it that covers
// a part, the part a message is drawn in perhaps, keeps it out of sight). Where the server cannot tell (a
// compositing manager owns the screen, and every window counts as
// unobscured then; or the window was shown before it was followed) the
// window counts as seen only while it holds the input focus and no window
// stacked above it overlaps it.
//
// Bringing it forward asks for what the window system offers, each only
// when it applies: the window mapped again (ICCCM's way out of the iconic
// state), moved to the current desktop and no longer shaded (EWMH), moved
// back whole onto the screen, raised, and made the active window (EWMH).
// Only requests are sent, and nothing waits for them: a window manager that
// is slow or refuses leaves the window out of sight, which the answer above
// then says. With no window manager, or one without EWMH, the requests that
// go to the server (map, move, raise) still act.
//
// Other video drivers: only the platform's own minimized and hidden flags.
// The X11 side asks on a connection of its own (XCB, which never calls
// Xlib's process-wide handlers: a window another client destroyed is a
// failed reply), and a thread of its own hears the VisibilityNotify events.
// Main thread, except where said.
#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformHandles.h"

namespace velumo::platform {

// The server's last word on how much of the window the windows above leave visible.
enum class Visibility { unknown, unobscured, partly_obscured, fully_obscured };

// What the window system reports of a window.
struct SightFacts {
    bool        viewable           = true;  // mapped, with every window around it
    bool        hidden             = false; // _NET_WM_STATE_HIDDEN (minimized)
    bool        shaded             = false; // _NET_WM_STATE_SHADED (rolled up)
    bool        on_current_desktop = true;
    DisplayRect window;                     // in screen coordinates
    DisplayRect screen;
    Visibility  visibility  = Visibility::unknown;
    bool        composited  = false; // a compositing manager runs: visibility says nothing
    bool        has_focus   = false; // asked only where visibility says nothing
    bool        nothing_above = false; // no mapped window stacked above overlaps it (likewise)
};

// The rule above, on what was reported.
bool in_sight(const SightFacts& facts);

// Whether as much of `window` as fits on `screen` lies on it.
bool placed_on_screen(const DisplayRect& window, const DisplayRect& screen);

// Where `window` goes to lie on `screen` as placed_on_screen asks: centred,
// its corner on the screen's when it is larger.
DisplayRect moved_onto_screen(const DisplayRect& window, const DisplayRect& screen);

// Once the window is made, before its first show: its visibility is
// followed from then on. Other video drivers: nothing.
void follow_window_sight(Window* window);
// Before the program destroys the window.
void forget_window_sight(Window* window);

// Whether the user can see `window` now. True for null.
bool window_in_sight(Window* window);

// Asks the window system to bring `window` where the user sees it.
void bring_window_forward(Window* window);

} // namespace velumo::platform
