// Whether the window system shows a part of a window, decided on what it reported: see WindowSight.h.
#include "velumo/platform/WindowSight.h"

#include <algorithm>

namespace velumo::platform {

namespace {

DisplayRect overlap_of(const DisplayRect& a, const DisplayRect& b) {
    const int left   = std::max(a.x, b.x);
    const int top    = std::max(a.y, b.y);
    const int right  = std::min(a.x + a.w, b.x + b.w);
    const int bottom = std::min(a.y + a.h, b.y + b.h);
    return DisplayRect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

bool empty(const DisplayRect& r) { return r.w <= 0 || r.h <= 0; }

} // namespace

bool placed_on_screen(const DisplayRect& part, const DisplayRect& screen) {
    if (empty(part)) return false;
    const DisplayRect on = overlap_of(part, screen);
    return on.w >= std::min(part.w, screen.w) && on.h >= std::min(part.h, screen.h);
}

bool in_sight(const SightFacts& facts) {
    if (!facts.viewable || facts.hidden || facts.shaded || !facts.on_current_desktop) return false;
    // what the window does not hold is not drawn, and no one reads it
    const DisplayRect part = overlap_of(facts.area, facts.window);
    if (!placed_on_screen(part, facts.screen)) return false;
    return std::none_of(facts.above.begin(), facts.above.end(),
                        [&](const DisplayRect& other) { return !empty(overlap_of(part, other)); });
}

} // namespace velumo::platform
