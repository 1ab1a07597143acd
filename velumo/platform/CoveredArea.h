#pragma once
// How much of a rectangle other rectangles cover together: the area of
// their union inside it, each covered pixel counted once however many of
// them lie over it. The window sight rule (WindowSight.h) weighs a part of
// a window against the windows stacked above it with it.
//
// A sweep over the rectangles' edges with a tree of the covered columns, so
// the cost grows as n log n: a desktop with thousands of windows is asked
// every frame while a message waits to be read, and a cost that grew with
// every pair of them would make that frame late.
#include <cstdint>
#include <vector>

#include "velumo/platform/PlatformDisplays.h"

namespace velumo::platform {

// The part of `r` that `clip` holds (w or h 0 when none).
DisplayRect overlap_of(const DisplayRect& r, const DisplayRect& clip);

// w * h, 0 for an empty rectangle.
int64_t area_of(const DisplayRect& r);

// The pixels of `part` under at least one of `covers`.
int64_t covered_area(const DisplayRect& part, const std::vector<DisplayRect>& covers);

} // namespace velumo::platform
