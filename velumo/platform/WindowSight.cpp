// Whether the window system shows a part of a window, decided on what it reported: see WindowSight.h.
#include "velumo/platform/WindowSight.h"

#include <cstdint>

#include "velumo/platform/CoveredArea.h"

namespace velumo::platform {

bool in_sight(const SightFacts& facts) {
    if (!facts.viewable || facts.hidden || facts.shaded || !facts.on_current_desktop) return false;
    int64_t whole = 0, seen = 0;
    for (const DisplayRect& piece : facts.parts) {
        // what the window does not hold is not drawn, and no one reads it:
        // a window too short for a message's last lines shows only part of it
        whole += area_of(piece);
        const DisplayRect on_screen = overlap_of(overlap_of(piece, facts.window), facts.screen);
        seen += area_of(on_screen) - covered_area(on_screen, facts.above);
    }
    if (whole == 0) return false;
    return 2 * seen >= whole;
}

} // namespace velumo::platform
