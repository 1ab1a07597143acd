#pragma once
// The polygon partitioner: ear clipping, hole joining and Hertel-Mehlhorn
// convex partition, minimum-weight triangulation, fewest-pieces
// convex partition and monotone partition with its linear triangulation.
// An object without data: create one where it is needed; any
// number of threads may use partitioners at once on different data.
//
// Conventions of every routine: 64-bit floats compared exactly (no
// epsilon); y grows upwards, outer polygons counter-clockwise and holes
// clockwise, never checked; results are appended to the caller's list, whose
// earlier content stays; an integer result is 1 for success and 0 for
// failure, without any message. The routines themselves live one concept per
// file (PartitionEarClipping, PartitionHoles, PartitionConvexHM,
// PartitionOptimalTriangulation, PartitionOptimalConvex, PartitionMonotone,
// PartitionMonotoneTriangulation); this class is their one front door.
#include "velumo/graphics/tessellation/PartitionGeometry.h"
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include <cstdint>

namespace velumo {

using partition::EarVertex;

class PolygonPartitioner {
public:
    // Turn tests (see PartitionGeometry.h).
    bool    is_convex(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3) const;
    bool    is_reflex(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3) const;
    bool    is_inside(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3,
                      const PartitionPoint& p) const;
    bool    in_cone(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3,
                    const PartitionPoint& p) const;
    bool    in_cone(const EarVertex& v, const PartitionPoint& p) const;
    int32_t intersects(const PartitionPoint& p11, const PartitionPoint& p12, const PartitionPoint& p21,
                       const PartitionPoint& p22) const;
    PartitionPoint normalize(const PartitionPoint& p) const;
    double         distance(const PartitionPoint& p1, const PartitionPoint& p2) const;
    bool           below(const PartitionPoint& a, const PartitionPoint& b) const;
    void           update_vertex(EarVertex& v, const EarVertex* vertices, int64_t n) const;
    void           update_vertex_reflexity(EarVertex& v) const;

    // Ear clipping, Hertel-Mehlhorn and hole joining. The list forms join holes first (remove_holes), then run
    // the single-polygon form on each polygon; the first failure ends the
    // run with 0 and what earlier polygons appended stays.
    int32_t triangulate_ear_clipping(const PartitionPolygon& polygon, PartitionPolygonList& triangles) const;
    int32_t triangulate_ear_clipping(const PartitionPolygonList& polygons, PartitionPolygonList& triangles) const;
    int32_t convex_partition_hm(const PartitionPolygon& polygon, PartitionPolygonList& parts) const;
    int32_t convex_partition_hm(const PartitionPolygonList& polygons, PartitionPolygonList& parts) const;
    int32_t remove_holes(const PartitionPolygonList& polygons, PartitionPolygonList& result) const;

    // Optimal and monotone partitions.
    int32_t triangulate_optimal(const PartitionPolygon& polygon, PartitionPolygonList& triangles) const;
    int32_t convex_partition_optimal(const PartitionPolygon& polygon, PartitionPolygonList& parts) const;
    int32_t monotone_partition(const PartitionPolygonList& polygons, PartitionPolygonList& pieces) const;
    int32_t triangulate_monotone_piece(const PartitionPolygon& polygon, PartitionPolygonList& triangles) const;
    int32_t triangulate_monotone(const PartitionPolygon& polygon, PartitionPolygonList& triangles) const;
    int32_t triangulate_monotone(const PartitionPolygonList& polygons, PartitionPolygonList& triangles) const;
};

} // namespace velumo
