#pragma once
// Random valid polygons on a small integer grid whose holes touch the
// outline and each other: at shared vertices, with a vertex on another
// ring's edge, or along a common edge. Valid means every ring is simple,
// no two edges cross, and the holes lie inside the outline without
// overlapping one another, so the even-odd area is the outline's area less
// the holes'.
#include "graphics/tessellation/support/PolygonFixtures.h"

#include <random>

namespace velumo_test {

// A polygon with coordinates in 0..grid and one to four holes (at least one
// unless `one_hole`, which gives exactly one). Never empty.
Polygon random_touching_holes(std::mt19937& random, int grid, bool one_hole = false);

// Whether the rings form a valid polygon as above (exact on integer points).
bool valid_polygon_with_holes(const Polygon& polygon);

} // namespace velumo_test
