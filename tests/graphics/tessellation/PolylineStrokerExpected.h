#pragma once
// The stroke a table polyline should give, built from first principles: a
// union of convex pieces (one rectangle per segment, a bevel triangle, miter
// kite or round sector on the outer side of each joint, a rectangle,
// triangle or half disc per cap) and, apart from it, the closed-form area of
// that union. Joins are taken as the stroker's choice of path applies them
// (an open polyline with caps goes through the outline path).
#include "PolylineStrokerFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace polyline_stroker_test {

// ---- the expected stroke ----------------------------------------------------

// The polyline as the stroke sees it: repeated points dropped, a closing
// point that repeats the first dropped, two points never closed.
inline std::vector<Vec> distinct(const Case& c, bool& closed) {
    std::vector<Vec> out;
    for (Vec p : c.points) {
        if (out.empty() || length(p - out.back()) > 1e-9) out.push_back(p);
    }
    closed = c.closed;
    while (closed && out.size() > 1 && length(out.back() - out.front()) <= 1e-9) out.pop_back();
    if (out.size() < 3) closed = false;
    return out;
}

// Joins as the stroker's choice of path applies them: an open polyline with
// caps goes through the outline path, where none becomes bevel and a miter
// must stay strictly under the limit.
struct Effective {
    int32_t join;
    bool    miter_at_limit;
};
inline Effective effective_join(bool closed, int32_t join, int32_t cap) {
    if (closed || cap == STROKE_CAP_BUTT) return {join, true};
    if (join == STROKE_JOIN_NONE) return {STROKE_JOIN_BEVEL, false};
    return {join, false};
}

inline Ring ccw(std::vector<Vec> points) {
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i) area += cross(points[i], points[(i + 1) % points.size()]);
    if (area < 0) std::reverse(points.begin(), points.end());
    Ring ring;
    for (Vec p : points) ring.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return ring;
}

// Points center + radius x (from turned by k x step in the sign's sense), for
// every whole step within sweep, then the end of the sweep.
inline std::vector<Vec> arc(Vec center, Vec from, double sweep, double sign, double step) {
    std::vector<Vec> out;
    const int        steps = static_cast<int>(std::floor(sweep / step + 1e-4));
    for (int k = 0; k <= steps; ++k) out.push_back(center + rotated(from, sign * k * step) * hw);
    out.push_back(center + rotated(from, sign * sweep) * hw);
    return out;
}

// Signed turning angle from direction a to direction b (positive: left in y-up terms).
inline double turn_of(Vec a, Vec b) { return std::atan2(cross(a, b), dot(a, b)); }

inline Polygon expected_stroke(const Case& c, int32_t join, int32_t cap, double step, double limit) {
    bool             closed = false;
    std::vector<Vec> p      = distinct(c, closed);
    Polygon          rings;
    const size_t     n        = p.size();
    const size_t     segments = closed ? n : n - 1;
    const Effective  effective = effective_join(closed, join, cap);
    auto             dir       = [&](size_t i) { return unit(p[(i + 1) % n] - p[i]); };

    for (size_t i = 0; i < segments; ++i) {
        const Vec a = p[i], b = p[(i + 1) % n], u = left_normal(dir(i)) * hw;
        rings.push_back(ccw({a + u, b + u, b - u, a - u}));
    }
    for (size_t k = closed ? 0 : 1; k < (closed ? n : n - 1); ++k) {
        const size_t before = (k + segments - 1) % segments;
        const Vec    j = p[k], dr = dir(before), ds = dir(k);
        const double turn = turn_of(dr, ds);
        if (std::fabs(std::sin(turn)) < 1e-9 && std::cos(turn) > 0) continue; // straight on
        const bool   reversal = std::fabs(std::sin(turn)) < 1e-9;
        const double outer    = turn > 0 ? -1.0 : 1.0; // the outer side: right of a left turn
        const Vec    corner_r = j + left_normal(dr) * (outer * hw);
        const Vec    corner_s = j + left_normal(ds) * (outer * hw);
        const double degrees  = std::fabs(turn) * 180 / pi;
        switch (effective.join) {
            case STROKE_JOIN_NONE: break;
            case STROKE_JOIN_ROUND: {
                std::vector<Vec> sector = arc(j, left_normal(dr) * outer, std::fabs(turn), turn > 0 ? 1 : -1, step);
                sector.insert(sector.begin(), j);
                rings.push_back(ccw(sector));
                break;
            }
            case STROKE_JOIN_MITER:
                if (!reversal && (degrees < limit || (effective.miter_at_limit && degrees == limit))) {
                    const Vec bisector = unit(left_normal(dr) + left_normal(ds)) * outer;
                    const Vec miter    = j + bisector * (hw / std::cos(turn / 2));
                    rings.push_back(ccw({j, corner_r, miter, corner_s}));
                    break;
                }
                [[fallthrough]];
            default:
                if (!reversal) rings.push_back(ccw({j, corner_r, corner_s}));
                break;
        }
    }
    if (!closed) {
        for (int end = 0; end < 2; ++end) {
            const Vec q = end == 0 ? p.front() : p.back();
            const Vec d = end == 0 ? dir(0) * -1.0 : dir(n - 2); // outward
            const Vec m = left_normal(d) * hw;
            switch (cap) {
                case STROKE_CAP_SQUARE: rings.push_back(ccw({q + m, q + m + d * hw, q - m + d * hw, q - m})); break;
                case STROKE_CAP_POINTED: rings.push_back(ccw({q + m, q + d * hw, q - m})); break;
                case STROKE_CAP_ROUND: rings.push_back(ccw(arc(q, left_normal(d), pi, -1, step))); break;
                default: break;
            }
        }
    }
    return rings;
}

// ---- closed-form areas --------------------------------------------------------

// A circular sector of radius hw over sweep, cut into the stroker's steps.
inline double inscribed_sector(double sweep, double step) {
    const int steps = static_cast<int>(std::floor(sweep / step + 1e-4));
    return 0.5 * hw * hw * (steps * std::sin(step) + std::sin(std::max(0.0, sweep - steps * step)));
}

// Segments, less the inner overlap at each joint, plus join pieces and caps:
// for a turn t the two rectangles overlap in a kite of area hw^2 tan(t/2),
// and the outer wedge gains a bevel (hw^2 sin(t) / 2), a miter kite
// (hw^2 tan(t/2)) or a sector. Valid while segments are longer than the
// overlaps, as in the table; a reversal overlaps the whole shorter segment.
inline double closed_form_area(const Case& c, int32_t join, int32_t cap, double step, double limit) {
    bool             closed = false;
    std::vector<Vec> p      = distinct(c, closed);
    const size_t     n = p.size(), segments = closed ? n : n - 1;
    const Effective  effective = effective_join(closed, join, cap);
    std::vector<double> lengths;
    for (size_t i = 0; i < segments; ++i) lengths.push_back(length(p[(i + 1) % n] - p[i]));
    double area = 0;
    for (double l : lengths) area += l * 2 * hw;
    for (size_t k = closed ? 0 : 1; k < (closed ? n : n - 1); ++k) {
        const size_t before = (k + segments - 1) % segments;
        const double t = std::fabs(turn_of(unit(p[k] - p[(k + n - 1) % n]), unit(p[(k + 1) % n] - p[k])));
        if (t < 1e-9) continue;
        if (pi - t < 1e-9) {
            area -= std::min(lengths[before], lengths[k]) * 2 * hw;
            if (effective.join == STROKE_JOIN_ROUND) area += inscribed_sector(pi, step);
            continue;
        }
        area -= hw * hw * std::tan(t / 2);
        const double degrees = t * 180 / pi;
        switch (effective.join) {
            case STROKE_JOIN_NONE: break;
            case STROKE_JOIN_ROUND: area += inscribed_sector(t, step); break;
            case STROKE_JOIN_MITER:
                if (degrees < limit || (effective.miter_at_limit && degrees == limit)) {
                    area += hw * hw * std::tan(t / 2);
                    break;
                }
                [[fallthrough]];
            default: area += 0.5 * hw * hw * std::sin(t); break;
        }
    }
    if (!closed) {
        double cap_area = 0;
        if (cap == STROKE_CAP_SQUARE) cap_area = 2 * hw * hw;
        if (cap == STROKE_CAP_POINTED) cap_area = hw * hw;
        if (cap == STROKE_CAP_ROUND) cap_area = inscribed_sector(pi, step);
        area += (c.shared_ends ? 1 : 2) * cap_area;
    }
    return area;
}

inline double ring_perimeters(const Polygon& rings) {
    double sum = 0;
    for (const Ring& r : rings) {
        for (size_t i = 0; i < r.size(); ++i) {
            const auto a = r[i], b = r[(i + 1) % r.size()];
            sum += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        }
    }
    return sum;
}

} // namespace polyline_stroker_test
