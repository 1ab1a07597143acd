#pragma once
// Convex partition of one simple polygon into the fewest pieces (Keil and
// Snoeyink's dynamic programming over index intervals, narrowed to the
// candidate splits that keep reflex vertices resolved). Cubic time,
// quadratic memory: meant for small polygons.
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include <cstdint>
#include <list>

namespace velumo::partition {

struct PartitionDiagonal {
    int64_t index1 = 0;
    int64_t index2 = 0;
};

// One cell (i, j), i < j, of the table.
struct ConvexCell {
    bool                         visible = true;
    int64_t                      weight  = 0; // least number of diagonals; 2147483647 when none yet
    std::list<PartitionDiagonal> pairs;       // candidate splits of equal least weight, ordered
};

// 1 on success; every piece keeps the input's orientation, its points in
// index order. Fewer than 3 points, or a cell without pairs while the
// solution is read back: 0 with nothing appended.
//
// Decision over the plain steps: a counter-clockwise triangle (a strict left
// turn) comes back whole as its own single piece; the steps alone would give
// 0, since its closing cell has no pair. A clockwise or degenerate triangle
// still gives 0.
int32_t convex_partition_optimal(const PartitionPolygon& polygon, PartitionPolygonList& parts);

} // namespace velumo::partition
