#pragma once
// Turn tests and small vector helpers of the polygon partitioner, and the
// working vertex of ear clipping.
//
// Everything is plain 64-bit floating point compared exactly: there is no
// epsilon. A NaN makes every strict test false, which the routines built on
// these tests treat as "not convex", "no ear" or "not visible": they fail or
// skip, they never loop.
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include <cstdint>

namespace velumo::partition {

// (c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y), in exactly this form.
double turn(const PartitionPoint& a, const PartitionPoint& b, const PartitionPoint& c);

// Strict left turn at b.
inline bool is_convex(const PartitionPoint& a, const PartitionPoint& b, const PartitionPoint& c) {
    return turn(a, b, c) > 0;
}
// Strict right turn at b. Collinear points are neither convex nor reflex.
inline bool is_reflex(const PartitionPoint& a, const PartitionPoint& b, const PartitionPoint& c) {
    return turn(a, b, c) < 0;
}

inline bool same_point(const PartitionPoint& a, const PartitionPoint& b) { return a.x == b.x && a.y == b.y; }

// The closed counter-clockwise triangle p1 p2 p3 holds p.
bool is_inside(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3, const PartitionPoint& p);

// p lies in the open cone of vertex p2 between its neighbours p1 and p3.
bool in_cone(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3, const PartitionPoint& p);

// 1 when the segments meet (touching and collinear overlap included), 0 when
// they do not or share an end point.
int32_t intersects(const PartitionPoint& p11, const PartitionPoint& p12, const PartitionPoint& p21,
                   const PartitionPoint& p22);

PartitionPoint normalize(const PartitionPoint& p);
double         distance(const PartitionPoint& p1, const PartitionPoint& p2);

// a.y < b.y, or equal y and a.x < b.x: the sweep's "lower".
inline bool below(const PartitionPoint& a, const PartitionPoint& b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

struct EarVertex {
    bool           active = false;
    bool           convex = false; // strictly convex here
    bool           ear    = false; // convex and no other vertex inside its triangle
    PartitionPoint point;
    double         angle    = 0; // cosine between the directions to the neighbours
    EarVertex*     previous = nullptr;
    EarVertex*     next     = nullptr;
};

bool in_cone(const EarVertex& v, const PartitionPoint& p);

// Sets convex, angle and ear of v; scans all n vertices of the array.
void update_vertex(EarVertex& v, const EarVertex* vertices, int64_t n);
// Sets v's convex flag to "not reflex" (collinear counts as convex).
void update_vertex_reflexity(EarVertex& v);

} // namespace velumo::partition
