#pragma once
// Linear-time triangulation of y-monotone polygons, and the triangulation of
// any polygons with holes through the monotone partition.
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include <cstdint>

namespace velumo::partition {

// One polygon monotone in y (under `below`). 1 on success: a
// counter-clockwise piece of n points gives n - 2 counter-clockwise
// triangles; 3 points come back as a copy (hole flag kept). Fewer than 3
// points, or a polygon that is not y-monotone: 0 with nothing appended.
int32_t triangulate_monotone_piece(const PartitionPolygon& polygon, PartitionPolygonList& triangles);

// Monotone partition, then each piece triangulated in order. A failing
// partition appends nothing; a failing piece ends the run with 0 and the
// triangles of earlier pieces stay.
int32_t triangulate_monotone(const PartitionPolygonList& polygons, PartitionPolygonList& triangles);

} // namespace velumo::partition
