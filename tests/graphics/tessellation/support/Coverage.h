#pragma once
// Independent measure of what a triangulation should cover: horizontal scan
// lines through the input contours give, per line, the stretches whose
// winding number a rule counts as inside; the same lines through the
// triangles give how many triangles cover each stretch. Comparing the two
// along every line shows a wrong area, a missing or extra piece, and
// overlapping triangles, without trusting any part of the tessellator.
#include "graphics/tessellation/support/PolygonFixtures.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velumo_test {

using Triangle = std::array<Point, 3>;

struct Coverage {
    double rule_area     = 0; // where the contours' winding number is inside
    double cover_area    = 0; // where at least one triangle lies
    double mismatch_area = 0; // inside by the rule xor covered by triangles
    double overlap_area  = 0; // covered by two or more triangles
    double bbox_area     = 0;
};

bool winding_inside(int32_t rule, int winding);

// Winding numbers count counter-clockwise in (x, y) as +1. `cover` rings
// count as they are wound: a triangle list goes through as_cover() first, a
// boundary output (holes wound clockwise) goes in unchanged.
Coverage measure_coverage(const Polygon& contours, int32_t rule, const Polygon& cover, int rows = 1500);

// Triangles as rings, each turned counter-clockwise.
Polygon as_cover(const std::vector<Triangle>& triangles);

double total_triangle_area(const std::vector<Triangle>& triangles);

} // namespace velumo_test
