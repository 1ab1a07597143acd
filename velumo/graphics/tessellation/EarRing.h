#pragma once
// The ear clipper's input: a ring is a list of 2D points in float, the first
// ring of a polygon its outline, any further rings its holes.
#include <vector>

namespace velumo {

struct EarPoint {
    float x = 0;
    float y = 0;
};
using EarRing = std::vector<EarPoint>;

} // namespace velumo
