// Geometric predicates; see TessGeometry.h.
#include "velumo/graphics/tessellation/TessGeometry.h"

#include <cmath>
#include <utility>

namespace velumo {

// Skips the division of edge_eval, so only the sign and ratios over the same u and w mean
// anything. With u (0,0), v (1,3), w (4,4) the gaps are 1 and 3 and the result is -1*1 + 3*3 = 8,
// the distance 2 times the width 4.
float edge_sign(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    const float gap_l = v->s - u->s;
    const float gap_r = w->s - v->s;
    if (gap_l + gap_r > 0) {
        const float value = (v->t - w->t) * gap_l + (v->t - u->t) * gap_r;
        // Overflowing products can cancel to NaN, which would fail every comparison; 0 makes v
        // count as on the line.
        return std::isnan(value) ? 0.0f : value;
    }
    return 0;
}

// Interpolates from whichever end is nearer to v in t. With u (0,0), v (3,1), w (4,4) that is u:
// -4 * 1/4 + 3 = 2, since the line is at s = 1 there. When all three share one t the result is 0.
float trans_eval(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    const float gap_l = v->t - u->t;
    const float gap_r = w->t - v->t;
    if (gap_l + gap_r > 0) {
        if (gap_l < gap_r) {
            return (u->s - w->s) * (gap_l / (gap_l + gap_r)) + (v->s - u->s);
        }
        return (w->s - u->s) * (gap_r / (gap_l + gap_r)) + (v->s - w->s);
    }
    return 0;
}

float trans_sign(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    const float gap_l = v->t - u->t;
    const float gap_r = w->t - v->t;
    if (gap_l + gap_r > 0) {
        return (v->s - w->s) * gap_l + (v->s - u->s) * gap_r;
    }
    return 0;
}

// The sum is twice the signed area: (0,0), (1,0), (1,1) gives 1, and the reverse order gives -1.
bool vert_ccw(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    return ((v->t - w->t) * u->s + (w->t - u->t) * v->s) + (u->t - v->t) * w->s >= 0;
}

// Positive when p lies inside the circle through a, b and c, provided these run counter-clockwise;
// a clockwise triangle flips the sign. Working relative to p keeps the products small for nearby
// points.
float in_circle(const MeshVertex* p, const MeshVertex* a, const MeshVertex* b, const MeshVertex* c) {
    const float adx = a->s - p->s, ady = a->t - p->t;
    const float bdx = b->s - p->s, bdy = b->t - p->t;
    const float cdx = c->s - p->s, cdy = c->t - p->t;
    const float ab  = adx * bdy - ady * bdx;
    const float bc  = bdx * cdy - bdy * cdx;
    const float ca  = ady * cdx - adx * cdy;
    return ab * (cdx * cdx + cdy * cdy) + (bc * (adx * adx + ady * ady) + ca * (bdx * bdx + bdy * bdy));
}

namespace {

// The crossing is computed by one procedure in two precisions: float, as the
// sweep's other predicates are, and double for the sweep to fall back on
// where the float weights are mostly rounding noise (see TessGeometry.h).
template <typename Real>
Real midpoint(Real x, Real y) {
    // Halving before adding keeps the sum of two very large values from overflowing.
    return Real(0.5) * x + Real(0.5) * y;
}

// Point between x and y weighted by the distances a and b of the two edges
// from the crossing; the nearer value gets the larger weight.
template <typename Real>
Real interpolate(Real a, Real x, Real b, Real y) {
    // Rounding can leave one weight slightly negative, which would push the result outside the
    // range from x to y.
    a = a < 0 ? 0 : a;
    b = b < 0 ? 0 : b;
    if (a <= b) {
        // Here a <= b, so b == 0 means both weights are zero and the ratio would be 0/0. Otherwise
        // a = 1, x = 0, b = 3, y = 8 gives 0 + 8 * 1/4 = 2.
        return b == 0 ? midpoint(x, y) : x + (y - x) * (a / (a + b));
    }
    return y + (x - y) * (b / (a + b));
}

// edge_eval (ordered by s, measuring t) and trans_eval (ordered by t,
// measuring s) in the given precision.
template <typename Real, float MeshVertex::*order, float MeshVertex::*measure>
Real eval(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    // The cast comes before the subtraction, so in double the difference itself is not rounded to
    // float.
    const Real gap_l = static_cast<Real>(v->*order) - u->*order;
    const Real gap_r = static_cast<Real>(w->*order) - v->*order;
    if (gap_l + gap_r > 0) {
        if (gap_l < gap_r) {
            return (static_cast<Real>(u->*measure) - w->*measure) * (gap_l / (gap_l + gap_r)) +
                   (static_cast<Real>(v->*measure) - u->*measure);
        }
        return (static_cast<Real>(w->*measure) - u->*measure) * (gap_r / (gap_l + gap_r)) +
               (static_cast<Real>(v->*measure) - w->*measure);
    }
    return 0;
}

// trans_sign in the given precision.
template <typename Real>
Real trans_sign_in(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    const Real gap_l = static_cast<Real>(v->t) - u->t;
    const Real gap_r = static_cast<Real>(w->t) - v->t;
    if (gap_l + gap_r > 0) {
        return (static_cast<Real>(v->s) - w->s) * gap_l + (static_cast<Real>(v->s) - u->s) * gap_r;
    }
    return 0;
}

// The weights of one coordinate's interpolation, made positive together.
template <typename Real>
Real weighted(Real z1, Real x, Real z2, Real y) {
    // Only the ratio counts, so both signs flip together: -4 and -2 become 4 and 2.
    if (z1 + z2 < 0) {
        z1 = -z1;
        z2 = -z2;
    }
    return interpolate(z1, x, z2, y);
}

// Finds s and t in two separate passes, each sorting the endpoints in its own order; the swaps
// touch only the local pointers. Since v->s is written before the second pass reads the endpoints,
// v must not be one of them.
template <typename Real>
void crossing(const MeshVertex* o1, const MeshVertex* d1, const MeshVertex* o2, const MeshVertex* d2, MeshVertex* v) {
    constexpr auto edge_eval_in  = eval<Real, &MeshVertex::s, &MeshVertex::t>;
    constexpr auto trans_eval_in = eval<Real, &MeshVertex::t, &MeshVertex::s>;
    if (!vert_leq(o1, d1)) std::swap(o1, d1);
    if (!vert_leq(o2, d2)) std::swap(o2, d2);
    if (!vert_leq(o1, o2)) {
        std::swap(o1, o2);
        std::swap(d1, d2);
    }
    // With o1 the first of all, the crossing must lie between the middle two endpoints. If edge 1
    // ends before edge 2 starts there is no overlap, and the midpoint of the gap is used.
    if (!vert_leq(o2, d1)) {
        v->s = static_cast<float>(midpoint<Real>(o2->s, d1->s));
    } else if (vert_leq(d1, d2)) {
        // Edges (0,0)-(4,4) and (1,3)-(5,-1): o2 is 2 above edge 1 and d1 is 4 above edge 2, so s
        // = 1 + 3 * 2/6 = 2.
        v->s = static_cast<float>(weighted<Real>(edge_eval_in(o1, o2, d1), o2->s, edge_eval_in(o2, d1, d2), d1->s));
    } else {
        // Edge 2 lies within edge 1's span, so both its ends are measured against edge 1. They
        // fall on opposite sides at a crossing, hence the minus to give the weights one sign.
        v->s = static_cast<float>(weighted<Real>(edge_eval_in(o1, o2, d1), o2->s, -edge_eval_in(o1, d2, d1), d2->s));
    }

    if (!trans_leq(o1, d1)) std::swap(o1, d1);
    if (!trans_leq(o2, d2)) std::swap(o2, d2);
    if (!trans_leq(o1, o2)) {
        std::swap(o1, o2);
        std::swap(d1, d2);
    }
    if (!trans_leq(o2, d1)) {
        v->t = static_cast<float>(midpoint<Real>(o2->t, d1->t));
    } else if (trans_leq(d1, d2)) {
        v->t = static_cast<float>(weighted<Real>(trans_eval_in(o1, o2, d1), o2->t, trans_eval_in(o2, d1, d2), d1->t));
    } else {
        // Both values carry the same factor, d1.t - o1.t, which cancels in the ratio, so the
        // undivided form serves.
        v->t = static_cast<float>(
            weighted<Real>(trans_sign_in<Real>(o1, o2, d1), o2->t, -trans_sign_in<Real>(o1, d2, d1), d2->t));
    }
}

} // namespace

void edge_intersect(const MeshVertex* o1, const MeshVertex* d1, const MeshVertex* o2, const MeshVertex* d2,
                    MeshVertex* v) {
    crossing<float>(o1, d1, o2, d2, v);
}

void edge_intersect_precise(const MeshVertex* o1, const MeshVertex* d1, const MeshVertex* o2, const MeshVertex* d2,
                            MeshVertex* v) {
    // Only the arithmetic is in double; the result is still rounded to float when stored in v.
    crossing<double>(o1, d1, o2, d2, v);
}

} // namespace velumo
