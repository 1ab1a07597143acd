// The partitioner's front door; see PolygonPartitioner.h.
#include "velumo/graphics/tessellation/PolygonPartitioner.h"

#include "velumo/graphics/tessellation/PartitionConvexHM.h"
#include "velumo/graphics/tessellation/PartitionEarClipping.h"
#include "velumo/graphics/tessellation/PartitionHoles.h"
#include "velumo/graphics/tessellation/PartitionMonotone.h"
#include "velumo/graphics/tessellation/PartitionMonotoneTriangulation.h"
#include "velumo/graphics/tessellation/PartitionOptimalConvex.h"
#include "velumo/graphics/tessellation/PartitionOptimalTriangulation.h"

namespace velumo {

namespace {

using SingleForm = int32_t (*)(const PartitionPolygon&, PartitionPolygonList&);

// Joins holes into their outer polygons, then hands each resulting polygon to the single-polygon
// routine. The function pointer type also selects the matching overload when a routine's name has
// several.
int32_t run_on_each_after_holes(SingleForm single, const PartitionPolygonList& polygons, PartitionPolygonList& out) {
    PartitionPolygonList joined;
    // The joined polygons go to a local list, so a failure here leaves out unchanged and success
    // adds only final pieces to it.
    if (partition::remove_holes(polygons, joined) == 0) return 0;
    for (const PartitionPolygon& polygon : joined) {
        // Stops at the first failing polygon; the output of earlier ones is already in out and is
        // not taken back.
        if (single(polygon, out) == 0) return 0;
    }
    return 1;
}

} // namespace

// The namespace must be written out in these forwarding methods: inside the class the bare name
// finds the member first, and the call would come back to itself.
bool PolygonPartitioner::is_convex(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3) const {
    return partition::is_convex(p1, p2, p3);
}
bool PolygonPartitioner::is_reflex(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3) const {
    return partition::is_reflex(p1, p2, p3);
}
bool PolygonPartitioner::is_inside(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3,
                                   const PartitionPoint& p) const {
    return partition::is_inside(p1, p2, p3, p);
}
bool PolygonPartitioner::in_cone(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3,
                                 const PartitionPoint& p) const {
    return partition::in_cone(p1, p2, p3, p);
}
// Takes the corner from a linked vertex instead of three separate points, so the vertex needs
// valid previous and next links before the call.
bool PolygonPartitioner::in_cone(const EarVertex& v, const PartitionPoint& p) const { return partition::in_cone(v, p); }
int32_t PolygonPartitioner::intersects(const PartitionPoint& p11, const PartitionPoint& p12, const PartitionPoint& p21,
                                       const PartitionPoint& p22) const {
    return partition::intersects(p11, p12, p21, p22);
}
PartitionPoint PolygonPartitioner::normalize(const PartitionPoint& p) const { return partition::normalize(p); }
double PolygonPartitioner::distance(const PartitionPoint& p1, const PartitionPoint& p2) const {
    return partition::distance(p1, p2);
}
bool PolygonPartitioner::below(const PartitionPoint& a, const PartitionPoint& b) const { return partition::below(a, b); }
void PolygonPartitioner::update_vertex(EarVertex& v, const EarVertex* vertices, int64_t n) const {
    partition::update_vertex(v, vertices, n);
}
void PolygonPartitioner::update_vertex_reflexity(EarVertex& v) const { partition::update_vertex_reflexity(v); }

int32_t PolygonPartitioner::triangulate_ear_clipping(const PartitionPolygon& polygon,
                                                     PartitionPolygonList& triangles) const {
    return partition::triangulate_ear_clipping(polygon, triangles);
}
// Holes may be mixed into the list, because the joining step runs before any ear is clipped.
int32_t PolygonPartitioner::triangulate_ear_clipping(const PartitionPolygonList& polygons,
                                                     PartitionPolygonList& triangles) const {
    return run_on_each_after_holes(partition::triangulate_ear_clipping, polygons, triangles);
}
int32_t PolygonPartitioner::convex_partition_hm(const PartitionPolygon& polygon, PartitionPolygonList& parts) const {
    return partition::convex_partition_hm(polygon, parts);
}
// Uses the same path as the ear clipping list form, so the order of the pieces follows the order
// of the joined polygons.
int32_t PolygonPartitioner::convex_partition_hm(const PartitionPolygonList& polygons,
                                                PartitionPolygonList& parts) const {
    return run_on_each_after_holes(partition::convex_partition_hm, polygons, parts);
}
int32_t PolygonPartitioner::remove_holes(const PartitionPolygonList& polygons, PartitionPolygonList& result) const {
    return partition::remove_holes(polygons, result);
}

// Takes one outline without joining holes; a caller that has holes must run remove_holes first and
// pass each joined polygon. The same goes for convex_partition_optimal.
int32_t PolygonPartitioner::triangulate_optimal(const PartitionPolygon& polygon, PartitionPolygonList& triangles) const {
    return partition::triangulate_optimal(polygon, triangles);
}
int32_t PolygonPartitioner::convex_partition_optimal(const PartitionPolygon& polygon,
                                                     PartitionPolygonList& parts) const {
    return partition::convex_partition_optimal(polygon, parts);
}
// Takes the whole list at once instead of going through run_on_each_after_holes, so outer polygons
// and holes reach the partition together.
int32_t PolygonPartitioner::monotone_partition(const PartitionPolygonList& polygons,
                                               PartitionPolygonList& pieces) const {
    return partition::monotone_partition(polygons, pieces);
}
// For a polygon already monotone in y; other outlines have to go through triangulate_monotone,
// which partitions them first.
int32_t PolygonPartitioner::triangulate_monotone_piece(const PartitionPolygon& polygon,
                                                       PartitionPolygonList& triangles) const {
    return partition::triangulate_monotone_piece(polygon, triangles);
}
// The routine below accepts only lists, so the polygon is copied into a temporary one that lives
// until the call returns. The caller's polygon is not modified.
int32_t PolygonPartitioner::triangulate_monotone(const PartitionPolygon& polygon,
                                                 PartitionPolygonList& triangles) const {
    return partition::triangulate_monotone(PartitionPolygonList{polygon}, triangles);
}
// No hole joining is needed beforehand, since the monotone partition accepts holes in its input
// list.
int32_t PolygonPartitioner::triangulate_monotone(const PartitionPolygonList& polygons,
                                                 PartitionPolygonList& triangles) const {
    return partition::triangulate_monotone(polygons, triangles);
}

} // namespace velumo
