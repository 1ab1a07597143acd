// Geometric predicates; see TessGeometry.h.
#include "velumo/graphics/tessellation/TessGeometry.h"

#include <cmath>
#include <utility>

namespace velumo {

float edge_sign(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    const float gap_l = v->s - u->s;
    const float gap_r = w->s - v->s;
    if (gap_l + gap_r > 0) {
        const float value = (v->t - w->t) * gap_l + (v->t - u->t) * gap_r;
        return std::isnan(value) ? 0.0f : value;
    }
    return 0;
}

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

bool vert_ccw(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    return ((v->t - w->t) * u->s + (w->t - u->t) * v->s) + (u->t - v->t) * w->s >= 0;
}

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

float midpoint(float x, float y) { return 0.5f * x + 0.5f * y; }

// Point between x and y weighted by the distances a and b of the two edges
// from the crossing; the nearer value gets the larger weight.
float interpolate(float a, float x, float b, float y) {
    a = a < 0 ? 0 : a;
    b = b < 0 ? 0 : b;
    if (a <= b) {
        return b == 0 ? midpoint(x, y) : x + (y - x) * (a / (a + b));
    }
    return y + (x - y) * (b / (a + b));
}

} // namespace

void edge_intersect(const MeshVertex* o1, const MeshVertex* d1, const MeshVertex* o2, const MeshVertex* d2,
                    MeshVertex* v) {
    if (!vert_leq(o1, d1)) std::swap(o1, d1);
    if (!vert_leq(o2, d2)) std::swap(o2, d2);
    if (!vert_leq(o1, o2)) {
        std::swap(o1, o2);
        std::swap(d1, d2);
    }

    if (!vert_leq(o2, d1)) {
        v->s = midpoint(o2->s, d1->s);
    } else if (vert_leq(d1, d2)) {
        float z1 = edge_eval(o1, o2, d1);
        float z2 = edge_eval(o2, d1, d2);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->s = interpolate(z1, o2->s, z2, d1->s);
    } else {
        float z1 = edge_eval(o1, o2, d1);
        float z2 = -edge_eval(o1, d2, d1);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->s = interpolate(z1, o2->s, z2, d2->s);
    }

    if (!trans_leq(o1, d1)) std::swap(o1, d1);
    if (!trans_leq(o2, d2)) std::swap(o2, d2);
    if (!trans_leq(o1, o2)) {
        std::swap(o1, o2);
        std::swap(d1, d2);
    }

    if (!trans_leq(o2, d1)) {
        v->t = midpoint(o2->t, d1->t);
    } else if (trans_leq(d1, d2)) {
        float z1 = trans_eval(o1, o2, d1);
        float z2 = trans_eval(o2, d1, d2);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->t = interpolate(z1, o2->t, z2, d1->t);
    } else {
        float z1 = trans_sign(o1, o2, d1);
        float z2 = -trans_sign(o1, d2, d1);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->t = interpolate(z1, o2->t, z2, d2->t);
    }
}

namespace {

double midpoint_d(double x, double y) { return 0.5 * x + 0.5 * y; }

double interpolate_d(double a, double x, double b, double y) {
    a = a < 0 ? 0 : a;
    b = b < 0 ? 0 : b;
    if (a <= b) {
        return b == 0 ? midpoint_d(x, y) : x + (y - x) * (a / (a + b));
    }
    return y + (x - y) * (b / (a + b));
}

// edge_eval (ordered by s, measuring t) and trans_eval (ordered by t,
// measuring s) in double.
template <float MeshVertex::*order, float MeshVertex::*measure>
double eval_d(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    const double gap_l = static_cast<double>(v->*order) - u->*order;
    const double gap_r = static_cast<double>(w->*order) - v->*order;
    if (gap_l + gap_r > 0) {
        if (gap_l < gap_r) {
            return (static_cast<double>(u->*measure) - w->*measure) * (gap_l / (gap_l + gap_r)) +
                   (static_cast<double>(v->*measure) - u->*measure);
        }
        return (static_cast<double>(w->*measure) - u->*measure) * (gap_r / (gap_l + gap_r)) +
               (static_cast<double>(v->*measure) - w->*measure);
    }
    return 0;
}

double trans_sign_d(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    const double gap_l = static_cast<double>(v->t) - u->t;
    const double gap_r = static_cast<double>(w->t) - v->t;
    if (gap_l + gap_r > 0) {
        return (static_cast<double>(v->s) - w->s) * gap_l + (static_cast<double>(v->s) - u->s) * gap_r;
    }
    return 0;
}

} // namespace

void edge_intersect_precise(const MeshVertex* o1, const MeshVertex* d1, const MeshVertex* o2, const MeshVertex* d2,
                            MeshVertex* v) {
    constexpr auto edge_eval_d  = eval_d<&MeshVertex::s, &MeshVertex::t>;
    constexpr auto trans_eval_d = eval_d<&MeshVertex::t, &MeshVertex::s>;
    if (!vert_leq(o1, d1)) std::swap(o1, d1);
    if (!vert_leq(o2, d2)) std::swap(o2, d2);
    if (!vert_leq(o1, o2)) {
        std::swap(o1, o2);
        std::swap(d1, d2);
    }
    if (!vert_leq(o2, d1)) {
        v->s = static_cast<float>(midpoint_d(o2->s, d1->s));
    } else if (vert_leq(d1, d2)) {
        double z1 = edge_eval_d(o1, o2, d1);
        double z2 = edge_eval_d(o2, d1, d2);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->s = static_cast<float>(interpolate_d(z1, o2->s, z2, d1->s));
    } else {
        double z1 = edge_eval_d(o1, o2, d1);
        double z2 = -edge_eval_d(o1, d2, d1);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->s = static_cast<float>(interpolate_d(z1, o2->s, z2, d2->s));
    }

    if (!trans_leq(o1, d1)) std::swap(o1, d1);
    if (!trans_leq(o2, d2)) std::swap(o2, d2);
    if (!trans_leq(o1, o2)) {
        std::swap(o1, o2);
        std::swap(d1, d2);
    }
    if (!trans_leq(o2, d1)) {
        v->t = static_cast<float>(midpoint_d(o2->t, d1->t));
    } else if (trans_leq(d1, d2)) {
        double z1 = trans_eval_d(o1, o2, d1);
        double z2 = trans_eval_d(o2, d1, d2);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->t = static_cast<float>(interpolate_d(z1, o2->t, z2, d1->t));
    } else {
        double z1 = trans_sign_d(o1, o2, d1);
        double z2 = -trans_sign_d(o1, d2, d1);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->t = static_cast<float>(interpolate_d(z1, o2->t, z2, d2->t));
    }
}

} // namespace velumo
