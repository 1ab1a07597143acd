#pragma once
// Hertel-Mehlhorn convex partition of one simple counter-clockwise polygon:
// ear-clipped triangles merged across every diagonal whose removal keeps
// both junctions strictly convex. At most four times the optimal number of
// pieces; no piece has a straight (180-degree) vertex made by a merge.
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include <cstdint>

namespace velumo::partition {

// 1 on success. A polygon without a strictly reflex vertex comes back whole
// (hole flag kept). Fewer than 3 points, or ear clipping failing: 0 with
// nothing appended. Pieces keep the input's orientation.
int32_t convex_partition_hm(const PartitionPolygon& polygon, PartitionPolygonList& parts);

} // namespace velumo::partition
