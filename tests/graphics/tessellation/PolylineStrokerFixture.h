#pragma once
// What the polyline stroker tests share: plain 2D vectors, the table of
// polylines (each also turned by 30 degrees and moved, so that no edge is
// axis-aligned), one stroke of a table entry as triangles, the properties
// every output must have, and the outline path's pieces for a polyline.
// The weight is 6 (half width `hw` 3) and the step divides every turn of the
// table, so that the expected pieces can be written down exactly.
//
// Cap names: STROKE_CAP_BUTT ends flat at the end point (Processing's
// SQUARE), STROKE_CAP_SQUARE projects half the width beyond it (PROJECT).
#include "graphics/tessellation/support/Coverage.h"

#include "velumo/graphics/tessellation/PolylineStroker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace polyline_stroker_test {

using namespace velumo;
using velumo_test::as_cover;
using velumo_test::Coverage;
using velumo_test::measure_coverage;
using velumo_test::Polygon;
using velumo_test::Ring;
using velumo_test::Triangle;

inline constexpr double pi = 3.14159265358979323846;

struct Vec {
    double x = 0, y = 0;
};
inline Vec    operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec    operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec    operator*(Vec a, double f) { return {a.x * f, a.y * f}; }
inline double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline double length(Vec a) { return std::sqrt(dot(a, a)); }
inline Vec    unit(Vec a) { return a * (1.0 / length(a)); }
inline Vec    left_normal(Vec d) { return {-d.y, d.x}; }
inline Vec    rotated(Vec a, double angle) {
    return {a.x * std::cos(angle) - a.y * std::sin(angle), a.x * std::sin(angle) + a.y * std::cos(angle)};
}

struct Case {
    std::string      name;
    std::vector<Vec> points;
    bool             closed      = false;
    bool             shared_ends = false; // open, and both ends cap the same point in the same direction
};

inline constexpr float  weight       = 6.0f;
inline constexpr double hw           = 3.0;
inline constexpr float  fine_step    = static_cast<float>(pi / 36); // divides every turn of the table
inline constexpr float  miter_limit  = 163.0f;
inline constexpr double apex_40_deg  = 40 * pi / 180;

inline std::vector<Case> base_cases() {
    const Vec a{40 * std::cos(pi / 4), 40 * std::sin(pi / 4)};
    return {
        {"straight", {{0, 0}, {40, 0}}},
        {"right angle", {{0, 0}, {40, 0}, {40, 40}}},
        {"left then right turn", {{0, 0}, {40, 0}, Vec{40, 0} + a, Vec{80, 0} + a}},
        {"turn past the miter limit", {{0, 0}, {40, 0}, Vec{40, 0} + rotated({40, 0}, pi - 10 * pi / 180)}},
        {"hairpin", {{0, 0}, {40, 0}, {0, 0}}, false, true},
        {"collinear", {{0, 0}, {15, 0}, {40, 0}}},
        {"closed square", {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, true},
        {"closed triangle", {{0, 0}, {40, 0}, {20, 40 * std::sin(pi / 3)}}, true},
        {"closed with a sharp corner", {{0, 0}, {40, 0}, Vec{40, 0} + rotated({-40, 0}, apex_40_deg)}, true},
        {"zero-length segment", {{0, 0}, {40, 0}, {40, 0}, {40, 40}}},
        {"duplicate points", {{0, 0}, {0, 0}, {40, 0}, {40, 40}, {40, 40}, {40, 40}}},
        {"closed, first point repeated at the end", {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}, true},
        {"two points closed", {{0, 0}, {40, 0}}, true},
    };
}

// The table as given and turned by 30 degrees and moved into screen-like
// coordinates, so no edge is axis-aligned.
inline std::vector<Case> all_cases() {
    std::vector<Case> cases = base_cases();
    for (Case c : base_cases()) {
        c.name += ", turned";
        for (Vec& p : c.points) p = rotated(p, pi / 6) + Vec{100, 60};
        cases.push_back(c);
    }
    return cases;
}

inline std::vector<StrokePoint> as_stroke_points(const std::vector<Vec>& points) {
    std::vector<StrokePoint> out;
    for (Vec p : points) out.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return out;
}

inline std::vector<Triangle> triangles_of(const std::vector<StrokePoint>& flat) {
    std::vector<Triangle> out;
    for (size_t i = 0; i + 2 < flat.size(); i += 3) {
        out.push_back({velumo_test::Point{flat[i].x, flat[i].y}, velumo_test::Point{flat[i + 1].x, flat[i + 1].y},
                       velumo_test::Point{flat[i + 2].x, flat[i + 2].y}});
    }
    return out;
}

inline std::vector<Triangle> stroke(const Case& c, int32_t join, int32_t cap, float step = fine_step,
                             float limit = miter_limit, float w = weight) {
    std::vector<StrokePoint> flat;
    stroke_polyline_2d(as_stroke_points(c.points), c.closed, join, cap, flat, w, step, step, limit);
    EXPECT_EQ(flat.size() % 3, 0u);
    return triangles_of(flat);
}

// ---- properties of every output -----------------------------------------------

inline double doubled_signed_area(const Triangle& t) {
    return (static_cast<double>(t[1].x) - t[0].x) * (static_cast<double>(t[2].y) - t[0].y) -
           (static_cast<double>(t[2].x) - t[0].x) * (static_cast<double>(t[1].y) - t[0].y);
}

// A triangle is degenerate when its area is at the rounding noise of float
// coordinates of its size and place (each coordinate is off by up to half an
// ulp, so a flat triangle computes to at most about 2 eps x magnitude x edge).
inline double noise_area(const Triangle& t) {
    double magnitude = 0, longest = 0;
    for (int i = 0; i < 3; ++i) {
        magnitude = std::max({magnitude, std::fabs(static_cast<double>(t[i].x)), std::fabs(static_cast<double>(t[i].y))});
        const auto a = t[i], b = t[(i + 1) % 3];
        longest      = std::max(longest, std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y));
    }
    return 4.0 * FLT_EPSILON * (magnitude + longest) * longest;
}

inline void expect_well_formed(const std::vector<Triangle>& triangles) {
    for (const Triangle& t : triangles) {
        for (const auto& p : t) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        const double area = doubled_signed_area(t);
        EXPECT_GT(std::fabs(area), noise_area(t)) << "degenerate triangle";
        EXPECT_LT(area, 0.0) << "triangle wound against the segment quads";
    }
}

inline const int32_t joins[] = {STROKE_JOIN_NONE, STROKE_JOIN_BEVEL, STROKE_JOIN_MITER, STROKE_JOIN_ROUND};
inline const int32_t caps[]  = {STROKE_CAP_BUTT, STROKE_CAP_SQUARE, STROKE_CAP_POINTED, STROKE_CAP_ROUND};

inline std::string join_name(int32_t join) {
    switch (join) {
        case STROKE_JOIN_NONE: return "none";
        case STROKE_JOIN_BEVEL: return "bevel";
        case STROKE_JOIN_MITER: return "miter";
        case STROKE_JOIN_ROUND: return "round";
        default: return std::to_string(join);
    }
}
inline std::string cap_name(int32_t cap) {
    switch (cap) {
        case STROKE_CAP_BUTT: return "butt";
        case STROKE_CAP_SQUARE: return "square";
        case STROKE_CAP_POINTED: return "pointed";
        case STROKE_CAP_ROUND: return "round";
        default: return std::to_string(cap);
    }
}

inline Polygon as_rings(const std::vector<StrokeContour>& contours) {
    Polygon rings;
    for (const StrokeContour& c : contours) {
        Ring ring;
        for (const StrokePoint& p : c) ring.push_back({p.x, p.y});
        rings.push_back(ring);
    }
    return rings;
}

// The pieces of the outline path for a polyline whose repeated points are
// exact copies, with the join as that path takes it.
inline Polygon outline_pieces(const std::vector<StrokePoint>& input, bool closed, int32_t join, int32_t cap, float w,
                       float join_step, float cap_step) {
    std::vector<StrokePoint> points;
    for (const StrokePoint& p : input) {
        if (points.empty() || p.x != points.back().x || p.y != points.back().y) points.push_back(p);
    }
    while (closed && points.size() > 1 && points.back().x == points.front().x && points.back().y == points.front().y) {
        points.pop_back();
    }
    if (points.size() == 1) points.push_back(points.front());
    if (points.size() < 3) closed = false;
    if (!closed && cap != STROKE_CAP_BUTT) {
        if (join == STROKE_JOIN_MITER) join = OUTLINE_JOIN_MITER;
        if (join == STROKE_JOIN_NONE || join == STROKE_JOIN_BEVEL) join = OUTLINE_JOIN_BEVEL;
    }
    return as_rings(build_stroke_pieces(closed, join, cap, build_stroke_segments(points, closed), w / 2, join_step,
                                        cap_step, 163));
}

} // namespace polyline_stroker_test
