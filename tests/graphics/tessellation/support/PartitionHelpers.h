#pragma once
// Small helpers of the partitioner tests: polygons from literal points, the
// list of a routine's results as plain point rings, orientation fixes for
// fixtures, and the conversions to the coverage sampler's rings.
#include "graphics/tessellation/support/Coverage.h"
#include "graphics/tessellation/support/PolygonFixtures.h"

#include "velumo/graphics/tessellation/PolygonPartitioner.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace velumo_test {

using XY     = std::pair<double, double>;
using XYRing = std::vector<XY>;

velumo::PartitionPolygon make_polygon(std::initializer_list<XY> points, bool hole = false);
velumo::PartitionPolygon make_polygon(const std::vector<XY>& points, bool hole = false);
XYRing                   rings_of(const velumo::PartitionPolygon& polygon);
std::vector<XYRing>      rings_of(const velumo::PartitionPolygonList& list);
std::string              describe(const std::vector<XYRing>& rings);

// A fixture as a partitioner input: the first ring counter-clockwise and not
// a hole, every further ring clockwise and a hole.
velumo::PartitionPolygonList fixture_polygons(const Polygon& rings);
size_t                       point_count(const Polygon& rings);

// A proper polygon for the partitioner: no point occurs twice (over all
// rings), no two edges meet except neighbours at their shared end, and no
// ring is degenerate. Fixtures outside this are only run for robustness.
bool is_proper_polygon(const Polygon& rings);

// The pieces as coverage rings (as they are wound) and as triangles.
Polygon               cover_of(const velumo::PartitionPolygonList& pieces);
std::vector<Triangle> triangles_of(const velumo::PartitionPolygonList& triangles);

// Signed area (counter-clockwise positive) of a piece.
double signed_area(const velumo::PartitionPolygon& polygon);
// Every vertex a left turn or straight, and the piece simple in the sense of
// winding once: the turn angles add up to one full turn.
bool is_convex_piece(const velumo::PartitionPolygon& polygon);
// Monotone in y under `below`: from the top point the indices fall to the
// bottom point and then rise again.
bool is_y_monotone(const velumo::PartitionPolygon& polygon);

} // namespace velumo_test
