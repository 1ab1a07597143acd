#pragma once
// Sweep-line decomposition of polygons with holes into y-monotone pieces:
// vertices are visited from the top down (right to left on equal y), and a
// diagonal is added at every split and merge vertex, so each piece's
// boundary falls monotonically from its top to its bottom point under
// `below`. n log n: a sort and a balanced set of the edges the sweep line
// crosses.
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include <cstdint>

namespace velumo::partition {

enum class SweepVertexType : int32_t {
    REGULAR = 0,
    START   = 1,
    END     = 2,
    SPLIT   = 3,
    MERGE   = 4,
};

struct SweepVertex {
    PartitionPoint point;
    int64_t        previous = 0;
    int64_t        next     = 0;
};

// An entry of the sweep's edge set: the edge from vertex `index` (rewritten
// by add_diagonal while the edge is in the set) to that vertex's next.
struct SweepEdge {
    mutable int64_t index = 0;
    PartitionPoint  p1;
    PartitionPoint  p2;
    mutable int64_t handle = -1; // the sweep's own bookkeeping slot of this entry
};

// The order of the edge set (left to right along the sweep line).
bool edge_less(const SweepEdge& a, const SweepEdge& b);

// Vertex a comes before b in the sweep: greater y, or equal y and greater x.
bool sweep_order(const PartitionPoint& a, const PartitionPoint& b);

// Outer polygons (counter-clockwise) and holes (clockwise) in one list: the
// hole flag is not read. 1 on success (an empty list gives 1); a polygon of
// fewer than 3 points, a NaN coordinate, or a sweep that finds no edge where
// a simple input would have one: 0 with nothing appended. The pieces hold
// copies of input points, hole false.
int32_t monotone_partition(const PartitionPolygonList& polygons, PartitionPolygonList& pieces);

} // namespace velumo::partition
