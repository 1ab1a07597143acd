#pragma once
// Runs a polygon through this project's tessellator or through Mesa's GLU
// tessellator (the independent oracle) and returns plain triangles.
#include "graphics/tessellation/support/Coverage.h"
#include "graphics/tessellation/support/PolygonFixtures.h"

#include <cstdint>
#include <vector>

namespace velumo_test {

struct TessResult {
    bool                  ok = false;
    std::vector<Triangle> triangles;
    int32_t               vertex_count = 0; // our output's vertex array; GLU runs leave 0
};

// Our tessellator, with the normal (0, 0, 1) so that winding numbers count
// counter-clockwise in (x, y) as the sampler does.
TessResult tessellate_ours(const Polygon& polygon, int32_t rule);

// GLU with the same rule and normal, restricted to independent triangles.
TessResult tessellate_glu(const Polygon& polygon, int32_t rule);

} // namespace velumo_test
