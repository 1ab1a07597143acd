#pragma once
// Geometric primitives of the ear-clipping triangulator, all in 64-bit floats
// on the node coordinates (which are input floats, so differences of two
// coordinates are exact and a primitive's answer depends only on the points).
#include "velumo/graphics/tessellation/NodePool.h"

#include <algorithm>

namespace velumo::ear {

// Negative for a convex corner q of a ring linked as the outline; 0 when the
// three points are collinear.
inline double signed_area(const EarNode* p, const EarNode* q, const EarNode* r) {
    return (q->y - p->y) * (r->x - q->x) - (q->x - p->x) * (r->y - q->y);
}

inline bool equal(const EarNode* a, const EarNode* b) { return a->x == b->x && a->y == b->y; }

// Points on the boundary count as inside.
inline bool inside_triangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                            double py) {
    return (cx - px) * (ay - py) >= (ax - px) * (cy - py) && (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
           (bx - px) * (cy - py) >= (cx - px) * (by - py);
}

inline bool inside_triangle(const EarNode* a, const EarNode* b, const EarNode* c, const EarNode* p) {
    return inside_triangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y);
}

// q on the segment p..r, for collinear points.
inline bool on_segment(const EarNode* p, const EarNode* q, const EarNode* r) {
    return q->x <= std::max(p->x, r->x) && q->x >= std::min(p->x, r->x) && q->y <= std::max(p->y, r->y) &&
           q->y >= std::min(p->y, r->y);
}

inline int sign(double v) { return (v > 0) - (v < 0); }

inline bool segments_cross(const EarNode* p1, const EarNode* q1, const EarNode* p2, const EarNode* q2) {
    const int o1 = sign(signed_area(p1, q1, p2));
    const int o2 = sign(signed_area(p1, q1, q2));
    const int o3 = sign(signed_area(p2, q2, p1));
    const int o4 = sign(signed_area(p2, q2, q1));
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && on_segment(p1, p2, q1)) return true;
    if (o2 == 0 && on_segment(p1, q2, q1)) return true;
    if (o3 == 0 && on_segment(p2, p1, q2)) return true;
    if (o4 == 0 && on_segment(p2, q1, q2)) return true;
    return false;
}

// Whether the diagonal a-b leaves a into the interior; only b's coordinates
// are used.
inline bool locally_inside(const EarNode* a, const EarNode* b) {
    if (signed_area(a->prev, a, a->next) < 0) {
        return signed_area(a, b, a->next) >= 0 && signed_area(a, a->prev, b) >= 0;
    }
    return signed_area(a, b, a->prev) < 0 || signed_area(a, a->next, b) < 0;
}

// Whether a hole can be joined to the ring at the ring's point p, where the
// hole's point v lies: both of the hole's edges at v leave p into the ring's
// interior.
inline bool touching_bridge(const EarNode* p, const EarNode* v) {
    return equal(p, v) && locally_inside(p, v->next) && locally_inside(p, v->prev);
}

// locally_inside with the sector's edges counted as inside at a reflex
// corner too (a convex corner's test counts them already).
inline bool inside_closed_sector(const EarNode* a, const EarNode* b) {
    if (signed_area(a->prev, a, a->next) < 0) return locally_inside(a, b);
    return signed_area(a, b, a->prev) <= 0 || signed_area(a, a->next, b) <= 0;
}

// touching_bridge where a hole's edge may run along an edge of p: holes
// that share an edge, or a hole lying against the outline.
inline bool touching_bridge_along(const EarNode* p, const EarNode* v) {
    return equal(p, v) && inside_closed_sector(p, v->next) && inside_closed_sector(p, v->prev);
}

// Whether the midpoint of a-b lies inside the ring of a (crossing parity).
inline bool midpoint_inside(const EarNode* a, const EarNode* b) {
    const EarNode* p      = a;
    bool           inside = false;
    const double   px     = (a->x + b->x) * 0.5;
    const double   py     = (a->y + b->y) * 0.5;
    do {
        if (((p->y > py) != (p->next->y > py)) && p->next->y != p->y &&
            (px < (py - p->y) * (p->next->x - p->x) / (p->next->y - p->y) + p->x)) {
            inside = !inside;
        }
        p = p->next;
    } while (p != a);
    return inside;
}

inline bool sector_contains(const EarNode* m, const EarNode* p) {
    return signed_area(m->prev, m, p->prev) < 0 && signed_area(p->next, m, m->next) < 0;
}

} // namespace velumo::ear
