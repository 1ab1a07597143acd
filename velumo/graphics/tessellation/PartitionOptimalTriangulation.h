#pragma once
// Minimum-weight triangulation of one simple polygon: the triangulation whose
// diagonals have the least total length, by dynamic programming over index
// intervals. Cubic time, quadratic memory: meant for small polygons.
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include <cstdint>

namespace velumo::partition {

// One cell (i, j), i < j, of the table.
struct TriangulationCell {
    bool    visible     = true; // i-j may serve as a diagonal, or is a polygon edge
    double  weight      = 0;    // least total diagonal length of the sub-polygon i .. j
    int64_t best_vertex = -1;   // apex of the triangle on (i, j); -1 when none
};

// 1 on success; triangles come out breadth-first from the closing edge
// (n-1, 0), each in the input's orientation. Fewer than 3 points, or a
// visible cell without any apex: 0 with nothing appended.
int32_t triangulate_optimal(const PartitionPolygon& polygon, PartitionPolygonList& triangles);

} // namespace velumo::partition
