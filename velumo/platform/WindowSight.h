#pragma once
// Whether the user can see a part of a window of the program now (the place
// a message is drawn), as the window system reports it, and bringing a
// window to where the user sees it.
//
// In sight: the window mapped (with every window around it: not minimized,
// not on a desktop that is not shown), neither hidden nor rolled up to its
// title bar (_NET_WM_STATE), on the current desktop; and at least half of
// the part asked about lying inside the window, on the screen, under no
// mapped window stacked above the window's own top-level window (another
// program's, one kept above, a dock, an override-redirect popup or tooltip,
// the program's own other window). A window over a part of it (a clock in
// a corner over a line's end, a notification over a few pixels of its top)
// leaves it read, as a user reads a line whose end a clock hides; one over
// most of it, or over all of it, does not. Each pixel counts once however
// many windows lie over it (CoveredArea.h). The stacking is the X server's
// own (the root's children, bottom to top, with their geometry and map
// state), so the rule is the same with a compositing manager or without
// one. The part is given as the pieces it is made of (a message's lines,
// each as long as its own text), so that the empty ends of short lines
// beside a long one weigh nothing either way.
//
// Bringing it forward asks for what the window system offers, each only
// when it applies: the window mapped again (ICCCM's way out of the iconic
// state), moved to the current desktop and no longer shaded (EWMH), its
// frame moved back into the display's usable area as the desktop fit moves
// it (WindowFit.h), raised, and made the active window (EWMH). Only
// requests are sent, and nothing waits for them: a window manager that is
// slow or refuses leaves the window out of sight, which the answer above
// then says. With no window manager, or one without EWMH, the requests that
// go to the server (map, move, raise) still act.
//
// Other video drivers: only the platform's own minimized and hidden flags.
// The X11 side asks on the session watch's connection (X11SessionWatch.h),
// whose errors never reach Xlib's process-wide handlers: a window another
// client destroyed is a failed reply. Main thread.
#include <vector>

#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformHandles.h"

namespace velumo::platform {

// What the window system reports of a window, in screen coordinates.
struct SightFacts {
    bool                     viewable           = true;  // mapped, with every window around it
    bool                     hidden             = false; // _NET_WM_STATE_HIDDEN (minimized)
    bool                     shaded             = false; // _NET_WM_STATE_SHADED (rolled up)
    bool                     on_current_desktop = true;
    DisplayRect              window; // the window's inside
    std::vector<DisplayRect> parts;  // the part asked about: pieces that do not overlap
    DisplayRect              screen;
    std::vector<DisplayRect> above; // each mapped window stacked above the window's top-level one, borders counted
};

// The rule above, on what was reported.
bool in_sight(const SightFacts& facts);

// Whether the user can see the part made of `parts` (in the window's
// coordinates, not overlapping) of `window` now. True for null.
bool window_in_sight(Window* window, const std::vector<DisplayRect>& parts);

// Asks the window system to bring `window` where the user sees it.
void bring_window_forward(Window* window);

} // namespace velumo::platform
