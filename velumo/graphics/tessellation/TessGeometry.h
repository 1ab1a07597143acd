#pragma once
// Geometric predicates of the sweep-line tessellator, on the projected (s, t)
// coordinates of mesh vertices.
//
// Plain float arithmetic, with no exact-arithmetic fallback: the sweep is
// written to stay consistent with these answers rather than with the true
// geometry, so edge_eval is computed from the nearer endpoint to keep its
// rounding error proportional to the distance that matters. The one double
// computation is the crossing of two nearly parallel edges, where float
// weights are too coarse to keep the point on the edges.
#include "velumo/graphics/tessellation/TessMesh.h"

namespace velumo {

inline bool vert_eq(const MeshVertex* u, const MeshVertex* v) { return u->s == v->s && u->t == v->t; }
inline bool vert_leq(const MeshVertex* u, const MeshVertex* v) {
    return u->s < v->s || (u->s == v->s && u->t <= v->t);
}
inline bool trans_leq(const MeshVertex* u, const MeshVertex* v) {
    return u->t < v->t || (u->t == v->t && u->s <= v->s);
}
inline bool edge_goes_left(const MeshHalfEdge* e) { return vert_leq(e->dst(), e->org); }
inline bool edge_goes_right(const MeshHalfEdge* e) { return vert_leq(e->org, e->dst()); }

// t-distance of v above the line u-w at v.s, for u <= v <= w in vertex order.
// Inline: the sweep's ordering calls it more than anything else.
inline float edge_eval(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    const float gap_l = v->s - u->s;
    const float gap_r = w->s - v->s;
    if (gap_l + gap_r > 0) {
        if (gap_l < gap_r) {
            return (u->t - w->t) * (gap_l / (gap_l + gap_r)) + (v->t - u->t);
        }
        return (w->t - u->t) * (gap_r / (gap_l + gap_r)) + (v->t - w->t);
    }
    return 0;
}
// edge_eval times (w.s - u.s): same sign, cheaper.
float edge_sign(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w);
// The same two with s and t exchanged.
float trans_eval(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w);
float trans_sign(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w);

// Collinear counts as counter-clockwise.
bool  vert_ccw(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w);
float in_circle(const MeshVertex* p, const MeshVertex* a, const MeshVertex* b, const MeshVertex* c);

// Where edges o1-d1 and o2-d2 cross, written into v's s and t.
void edge_intersect(const MeshVertex* o1, const MeshVertex* d1, const MeshVertex* o2, const MeshVertex* d2,
                    MeshVertex* v);
// The same crossing with its weights computed in double. For nearly
// parallel edges the float weights are differences of nearly equal values,
// mostly rounding noise, and can put the point far off both edges; the sweep
// takes this one where the float crossing is not already on a vertex and the
// two differ by more than rounding.
void edge_intersect_precise(const MeshVertex* o1, const MeshVertex* d1, const MeshVertex* o2, const MeshVertex* d2,
                            MeshVertex* v);

} // namespace velumo
