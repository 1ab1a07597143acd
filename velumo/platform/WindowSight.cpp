// Whether the window system shows a part of a window, decided on what it reported: see WindowSight.h.
#include "velumo/platform/WindowSight.h"

#include "velumo/platform/CoveredArea.h"

namespace velumo::platform {

bool in_sight(const SightFacts& facts) {
    if (!facts.viewable || facts.hidden || facts.shaded || !facts.on_current_desktop) return false;
    // what the window does not hold is not drawn, and no one reads it
    const DisplayRect part = overlap_of(facts.area, facts.window);
    const int64_t     whole = area_of(part);
    if (whole == 0) return false;
    const DisplayRect on_screen = overlap_of(part, facts.screen);
    const int64_t     seen      = area_of(on_screen) - covered_area(on_screen, facts.above);
    return 2 * seen >= whole;
}

} // namespace velumo::platform
