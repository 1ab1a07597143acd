// Turn tests of the polygon partitioner; see PartitionGeometry.h.
#include "velumo/graphics/tessellation/PartitionGeometry.h"

#include <cmath>

namespace velumo::partition {

// Decides on which side of a line a point lies and builds the partitioner's other predicates on
// that sign. A positive result is a left turn: (0,0), (1,0), (1,1) gives 1. The triangle and cone
// tests combine several such turns, while the segment test uses its own signed offsets. Ear
// clipping gets its vertex ratings here, from a turn, a cosine and a scan for points in the way.
double turn(const PartitionPoint& a, const PartitionPoint& b, const PartitionPoint& c) {
    return (c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y);
}

bool is_inside(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3, const PartitionPoint& p) {
    // For a point inside, going from one corner through p to the next turns right, so a left turn
    // puts p beyond that edge. Zero passes, which keeps the border inside. In the triangle (0,0),
    // (4,0), (0,4), the point (1,1) gives -4 for the first edge.
    if (is_convex(p1, p, p2)) return false;
    if (is_convex(p2, p, p3)) return false;
    if (is_convex(p3, p, p1)) return false;
    return true;
}

bool in_cone(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3, const PartitionPoint& p) {
    if (is_convex(p1, p2, p3)) return is_convex(p1, p2, p) && is_convex(p2, p3, p);
    // At a reflex corner the cone is wider than a half-plane, so being left of either edge is
    // enough.
    return is_convex(p1, p2, p) || is_convex(p2, p3, p);
}

bool in_cone(const EarVertex& v, const PartitionPoint& p) {
    return in_cone(v.previous->point, v.point, v.next->point, p);
}

int32_t intersects(const PartitionPoint& p11, const PartitionPoint& p12, const PartitionPoint& p21,
                   const PartitionPoint& p22) {
    // A shared end point is settled before any arithmetic, so a bridge that ends on a polygon's
    // vertex is not blocked by the two edges meeting there.
    if (same_point(p11, p21)) return 0;
    if (same_point(p11, p22)) return 0;
    if (same_point(p12, p21)) return 0;
    if (same_point(p12, p22)) return 0;

    const double e1x = p12.y - p11.y, e1y = p11.x - p12.x;
    const double e2x = p22.y - p21.y, e2y = p21.x - p22.x;

    const double d11 = (p11.x - p21.x) * e2x + (p11.y - p21.y) * e2y;
    const double d12 = (p12.x - p21.x) * e2x + (p12.y - p21.y) * e2y;
    const double d21 = (p21.x - p11.x) * e1x + (p21.y - p11.y) * e1y;
    const double d22 = (p22.x - p11.x) * e1x + (p22.y - p11.y) * e1y;

    // A positive product means both ends lie strictly on one side of the other segment's line. For
    // (0,0)-(2,0) against (1,-1)-(1,1) the offsets are -2 and 2, so the test goes on.
    if (d11 * d12 > 0) return 0;
    if (d21 * d22 > 0) return 0;
    return 1;
}

PartitionPoint normalize(const PartitionPoint& p) {
    const double n = std::sqrt(p.x * p.x + p.y * p.y);
    PartitionPoint r;
    if (n != 0) {
        r.x = p.x / n;
        r.y = p.y / n;
    }
    return r;
}

double distance(const PartitionPoint& p1, const PartitionPoint& p2) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    return std::sqrt(dx * dx + dy * dy);
}

void update_vertex(EarVertex& v, const EarVertex* vertices, int64_t n) {
    const EarVertex& prev = *v.previous;
    const EarVertex& next = *v.next;
    v.convex = is_convex(prev.point, v.point, next.point);

    const PartitionPoint a = normalize({prev.point.x - v.point.x, prev.point.y - v.point.y, 0});
    const PartitionPoint b = normalize({next.point.x - v.point.x, next.point.y - v.point.y, 0});
    v.angle = a.x * b.x + a.y * b.y;

    if (!v.convex) {
        v.ear = false;
        return;
    }
    v.ear = true;
    for (int64_t i = 0; i < n; ++i) {
        const PartitionPoint& w = vertices[i].point;
        // Points are compared by coordinates, not by index: the copies of a corner that hole
        // joining creates would otherwise lie on the closed triangle's border and stop it from
        // being an ear.
        if (same_point(w, v.point) || same_point(w, prev.point) || same_point(w, next.point)) continue;
        if (is_inside(prev.point, v.point, next.point, w)) {
            v.ear = false;
            return;
        }
    }
}

void update_vertex_reflexity(EarVertex& v) { v.convex = !is_reflex(v.previous->point, v.point, v.next->point); }

} // namespace velumo::partition
