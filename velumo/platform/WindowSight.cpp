// Whether the window system shows a window, decided on what it reported: see WindowSight.h.
#include "velumo/platform/WindowSight.h"

#include <algorithm>

namespace velumo::platform {

bool placed_on_screen(const DisplayRect& window, const DisplayRect& screen) {
    if (window.w <= 0 || window.h <= 0) return false;
    const int left   = std::max(window.x, screen.x);
    const int right  = std::min(window.x + window.w, screen.x + screen.w);
    const int top    = std::max(window.y, screen.y);
    const int bottom = std::min(window.y + window.h, screen.y + screen.h);
    return right - left >= std::min(window.w, screen.w) && bottom - top >= std::min(window.h, screen.h);
}

DisplayRect moved_onto_screen(const DisplayRect& window, const DisplayRect& screen) {
    DisplayRect moved = window;
    moved.x           = screen.x + std::max(0, (screen.w - window.w) / 2);
    moved.y           = screen.y + std::max(0, (screen.h - window.h) / 2);
    return moved;
}

bool in_sight(const SightFacts& facts) {
    if (!facts.viewable || facts.hidden || facts.shaded || !facts.on_current_desktop) return false;
    if (!placed_on_screen(facts.window, facts.screen)) return false;
    if (!facts.composited && facts.visibility != Visibility::unknown) {
        // a part covered may be the part that matters (a warning drawn at the top)
        return facts.visibility == Visibility::unobscured;
    }
    return facts.has_focus && facts.nothing_above;
}

} // namespace velumo::platform
