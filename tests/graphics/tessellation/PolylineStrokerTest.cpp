// The 2D polyline stroker against geometry built here from first principles.
//
// For every polyline of a table (straight, right angle, left and right turns,
// a turn past the miter limit, a hairpin, collinear points, closed outlines,
// a zero-length segment, repeated points) and every join and cap, the
// expected stroke is written down as a union of convex pieces: one rectangle
// per segment, a bevel triangle, miter kite or round sector on the outer side
// of each joint, and a rectangle, triangle or half disc per cap. The scan-line
// sampler compares that union with the stroker's triangles line by line, so a
// missing, extra or misplaced piece shows as mismatching area; the covered
// area is also checked against closed-form areas. Every triangle must be
// non-degenerate, finite and wound like the segment quads. Round joins and
// caps are further held to the plain definition "every point within half the
// width" on random polylines.
//
// Cap names: STROKE_CAP_BUTT ends flat at the end point (Processing's
// SQUARE), STROKE_CAP_SQUARE projects half the width beyond it (PROJECT).
#include "graphics/tessellation/support/Coverage.h"

#include "velumo/graphics/tessellation/PolylineStroker.h"
#include "velumo/graphics/tessellation/Tessellator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace velumo;
using velumo_test::as_cover;
using velumo_test::Coverage;
using velumo_test::measure_coverage;
using velumo_test::Polygon;
using velumo_test::Ring;
using velumo_test::Triangle;

namespace {

constexpr double pi = 3.14159265358979323846;

struct Vec {
    double x = 0, y = 0;
};
Vec    operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec    operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec    operator*(Vec a, double f) { return {a.x * f, a.y * f}; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double length(Vec a) { return std::sqrt(dot(a, a)); }
Vec    unit(Vec a) { return a * (1.0 / length(a)); }
Vec    left_normal(Vec d) { return {-d.y, d.x}; }
Vec    rotated(Vec a, double angle) {
    return {a.x * std::cos(angle) - a.y * std::sin(angle), a.x * std::sin(angle) + a.y * std::cos(angle)};
}

struct Case {
    std::string      name;
    std::vector<Vec> points;
    bool             closed      = false;
    bool             shared_ends = false; // open, and both ends cap the same point in the same direction
};

constexpr float  weight       = 6.0f;
constexpr double hw           = 3.0;
constexpr float  fine_step    = static_cast<float>(pi / 36); // divides every turn of the table
constexpr float  miter_limit  = 163.0f;
constexpr double apex_40_deg  = 40 * pi / 180;

std::vector<Case> base_cases() {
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
std::vector<Case> all_cases() {
    std::vector<Case> cases = base_cases();
    for (Case c : base_cases()) {
        c.name += ", turned";
        for (Vec& p : c.points) p = rotated(p, pi / 6) + Vec{100, 60};
        cases.push_back(c);
    }
    return cases;
}

std::vector<StrokePoint> as_stroke_points(const std::vector<Vec>& points) {
    std::vector<StrokePoint> out;
    for (Vec p : points) out.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return out;
}

std::vector<Triangle> triangles_of(const std::vector<StrokePoint>& flat) {
    std::vector<Triangle> out;
    for (size_t i = 0; i + 2 < flat.size(); i += 3) {
        out.push_back({velumo_test::Point{flat[i].x, flat[i].y}, velumo_test::Point{flat[i + 1].x, flat[i + 1].y},
                       velumo_test::Point{flat[i + 2].x, flat[i + 2].y}});
    }
    return out;
}

std::vector<Triangle> stroke(const Case& c, int32_t join, int32_t cap, float step = fine_step,
                             float limit = miter_limit, float w = weight) {
    std::vector<StrokePoint> flat;
    stroke_polyline_2d(as_stroke_points(c.points), c.closed, join, cap, flat, w, step, step, limit);
    EXPECT_EQ(flat.size() % 3, 0u);
    return triangles_of(flat);
}

// ---- the expected stroke ----------------------------------------------------

// The polyline as the stroke sees it: repeated points dropped, a closing
// point that repeats the first dropped, two points never closed.
std::vector<Vec> distinct(const Case& c, bool& closed) {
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
Effective effective_join(bool closed, int32_t join, int32_t cap) {
    if (closed || cap == STROKE_CAP_BUTT) return {join, true};
    if (join == STROKE_JOIN_NONE) return {STROKE_JOIN_BEVEL, false};
    return {join, false};
}

Ring ccw(std::vector<Vec> points) {
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i) area += cross(points[i], points[(i + 1) % points.size()]);
    if (area < 0) std::reverse(points.begin(), points.end());
    Ring ring;
    for (Vec p : points) ring.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return ring;
}

// Points center + radius x (from turned by k x step in the sign's sense), for
// every whole step within sweep, then the end of the sweep.
std::vector<Vec> arc(Vec center, Vec from, double sweep, double sign, double step) {
    std::vector<Vec> out;
    const int        steps = static_cast<int>(std::floor(sweep / step + 1e-4));
    for (int k = 0; k <= steps; ++k) out.push_back(center + rotated(from, sign * k * step) * hw);
    out.push_back(center + rotated(from, sign * sweep) * hw);
    return out;
}

// Signed turning angle from direction a to direction b (positive: left in y-up terms).
double turn_of(Vec a, Vec b) { return std::atan2(cross(a, b), dot(a, b)); }

Polygon expected_stroke(const Case& c, int32_t join, int32_t cap, double step, double limit) {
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
double inscribed_sector(double sweep, double step) {
    const int steps = static_cast<int>(std::floor(sweep / step + 1e-4));
    return 0.5 * hw * hw * (steps * std::sin(step) + std::sin(std::max(0.0, sweep - steps * step)));
}

// Segments, less the inner overlap at each joint, plus join pieces and caps:
// for a turn t the two rectangles overlap in a kite of area hw^2 tan(t/2),
// and the outer wedge gains a bevel (hw^2 sin(t) / 2), a miter kite
// (hw^2 tan(t/2)) or a sector. Valid while segments are longer than the
// overlaps, as in the table; a reversal overlaps the whole shorter segment.
double closed_form_area(const Case& c, int32_t join, int32_t cap, double step, double limit) {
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

double ring_perimeters(const Polygon& rings) {
    double sum = 0;
    for (const Ring& r : rings) {
        for (size_t i = 0; i < r.size(); ++i) {
            const auto a = r[i], b = r[(i + 1) % r.size()];
            sum += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        }
    }
    return sum;
}

// ---- properties of every output -----------------------------------------------

double doubled_signed_area(const Triangle& t) {
    return (static_cast<double>(t[1].x) - t[0].x) * (static_cast<double>(t[2].y) - t[0].y) -
           (static_cast<double>(t[2].x) - t[0].x) * (static_cast<double>(t[1].y) - t[0].y);
}

// A triangle is degenerate when its area is at the rounding noise of float
// coordinates of its size and place (each coordinate is off by up to half an
// ulp, so a flat triangle computes to at most about 2 eps x magnitude x edge).
double noise_area(const Triangle& t) {
    double magnitude = 0, longest = 0;
    for (int i = 0; i < 3; ++i) {
        magnitude = std::max({magnitude, std::fabs(static_cast<double>(t[i].x)), std::fabs(static_cast<double>(t[i].y))});
        const auto a = t[i], b = t[(i + 1) % 3];
        longest      = std::max(longest, std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y));
    }
    return 4.0 * FLT_EPSILON * (magnitude + longest) * longest;
}

void expect_well_formed(const std::vector<Triangle>& triangles) {
    for (const Triangle& t : triangles) {
        for (const auto& p : t) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        const double area = doubled_signed_area(t);
        EXPECT_GT(std::fabs(area), noise_area(t)) << "degenerate triangle";
        EXPECT_LT(area, 0.0) << "triangle wound against the segment quads";
    }
}

bool takes_outline_path(const Case& c, int32_t join, int32_t cap) {
    bool closed = false;
    distinct(c, closed);
    if (cap == STROKE_CAP_BUTT || closed) return join == STROKE_JOIN_ROUND;
    return true;
}

const int32_t joins[] = {STROKE_JOIN_NONE, STROKE_JOIN_BEVEL, STROKE_JOIN_MITER, STROKE_JOIN_ROUND};
const int32_t caps[]  = {STROKE_CAP_BUTT, STROKE_CAP_SQUARE, STROKE_CAP_POINTED, STROKE_CAP_ROUND};

std::string join_name(int32_t join) {
    switch (join) {
        case STROKE_JOIN_NONE: return "none";
        case STROKE_JOIN_BEVEL: return "bevel";
        case STROKE_JOIN_MITER: return "miter";
        case STROKE_JOIN_ROUND: return "round";
        default: return std::to_string(join);
    }
}
std::string cap_name(int32_t cap) {
    switch (cap) {
        case STROKE_CAP_BUTT: return "butt";
        case STROKE_CAP_SQUARE: return "square";
        case STROKE_CAP_POINTED: return "pointed";
        case STROKE_CAP_ROUND: return "round";
        default: return std::to_string(cap);
    }
}

} // namespace

// Shape: the sampler evaluates expected pieces and triangles on the same scan
// lines, exactly on each line, so only the float rounding of the stroker's
// points separates the two boundaries. Coordinates stay below 128 here, where
// a float's ulp is 1.5e-5, so the boundaries lie within about that of each
// other and the mismatch within about that times their length: 2e-5 x the
// pieces' perimeters (measured: at most 5.5e-6 x). The smallest piece the
// table could gain, lose or misplace is far above it (round against bevel at
// a 45-degree turn: 0.35; a 5-degree cap step cut short: 0.013).
TEST(PolylineStroker, EveryJoinAndCapCoversTheExpectedStroke) {
    for (const Case& c : all_cases()) {
        for (int32_t join : joins) {
            for (int32_t cap : caps) {
                SCOPED_TRACE(c.name + ", join " + join_name(join) + ", cap " + cap_name(cap));
                const std::vector<Triangle> triangles = stroke(c, join, cap);
                ASSERT_FALSE(triangles.empty());
                expect_well_formed(triangles);
                const Polygon  expected = expected_stroke(c, join, cap, fine_step, miter_limit);
                const Coverage coverage = measure_coverage(expected, 1, as_cover(triangles));
                const double   residue  = 2e-5 * ring_perimeters(expected);
                EXPECT_LE(coverage.mismatch_area, residue)
                    << "expected " << coverage.rule_area << ", covered " << coverage.cover_area;
                if (takes_outline_path(c, join, cap)) {
                    // each piece is emitted once, so places are covered as
                    // often as the pieces overlap there (the inner side of a
                    // turn), no more and no less
                    const double pieces_overlap = measure_coverage({}, 1, expected).overlap_area;
                    EXPECT_NEAR(coverage.overlap_area, pieces_overlap, residue);
                }
            }
        }
    }
}

// Area: a scan sum is exact on each line, and between two lines the covered
// length changes by at most the horizontal extent of the boundary edges in
// between; over the whole shape that adds up to at most the boundary's
// length (bounded by the pieces' perimeters), so the sampled area is within
// line spacing x perimeter of the true area (under 5 here, against areas of
// 240 to 960). This checks the closed forms and the totals; the shape
// test above is the sharp one.
TEST(PolylineStroker, CoveredAreaMatchesClosedFormAreas) {
    const int rows = 4000;
    for (const Case& c : base_cases()) {
        for (int32_t join : joins) {
            for (int32_t cap : caps) {
                SCOPED_TRACE(c.name + ", join " + join_name(join) + ", cap " + cap_name(cap));
                const std::vector<Triangle> triangles = stroke(c, join, cap);
                const Polygon  expected = expected_stroke(c, join, cap, fine_step, miter_limit);
                const Coverage coverage = measure_coverage({}, 1, as_cover(triangles), rows);
                double ymin = 1e300, ymax = -1e300;
                for (const Triangle& t : triangles)
                    for (const auto& p : t) {
                        ymin = std::min<double>(ymin, p.y);
                        ymax = std::max<double>(ymax, p.y);
                    }
                const double bound = (ymax - ymin) / rows * ring_perimeters(expected);
                EXPECT_NEAR(coverage.cover_area, closed_form_area(c, join, cap, fine_step, miter_limit), bound);
            }
        }
    }
}

TEST(PolylineStroker, StraightSegmentAreas) {
    // L = 40, w = 6: butt L w, square (L + w) w, pointed L w + 2 (w/2)^2,
    // round L w + pi (w/2)^2 less the polygon's shortfall
    const Case line{"straight", {{0, 0}, {40, 0}}};
    const auto area = [&](int32_t cap, float step) {
        return measure_coverage({}, 1, as_cover(stroke(line, STROKE_JOIN_BEVEL, cap, step)), 4000).cover_area;
    };
    EXPECT_NEAR(area(STROKE_CAP_BUTT, fine_step), 240.0, 1e-3);
    EXPECT_NEAR(area(STROKE_CAP_SQUARE, fine_step), 46.0 * 6.0, 1e-3);
    EXPECT_NEAR(area(STROKE_CAP_POINTED, fine_step), 240.0 + 2 * 9.0, 1e-3);
    // a disc inscribed with steps s falls short by at most pi hw^2 s^2 / 6
    const double disc = pi * hw * hw;
    for (float step : {0.34906584f, fine_step, 0.01f}) {
        const double shortfall = pi * hw * hw * step * step / 6;
        const double covered   = area(STROKE_CAP_ROUND, step);
        EXPECT_LE(covered, 240.0 + disc + 1e-3);
        EXPECT_GE(covered, 240.0 + disc - shortfall - 1e-3);
    }
}

TEST(PolylineStroker, SpecExampleTwoPointButtBevel) {
    std::vector<StrokePoint> out;
    stroke_polyline_2d({{0, 0}, {10, 0}}, false, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT, out, 2, 0.34906584f,
                       0.34906584f, 163);
    ASSERT_EQ(out.size(), 6u);
    const float expected[6][2] = {{0, 1}, {10, 1}, {0, -1}, {0, -1}, {10, 1}, {10, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(out[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(out[i].y, expected[i][1]);
    }
    std::vector<StrokePoint> none;
    stroke_polyline_2d({{0, 0}, {10, 0}}, false, STROKE_JOIN_NONE, STROKE_CAP_BUTT, none, 2, 0.34906584f, 0.34906584f,
                       163);
    ASSERT_EQ(none.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(none[i].x, out[i].x);
        EXPECT_FLOAT_EQ(none[i].y, out[i].y);
    }
}

TEST(PolylineStroker, JoinNoneLeavesTheOuterCornerOpen) {
    const Case corner{"right angle", {{0, 0}, {40, 0}, {40, 40}}};
    const std::vector<Triangle> triangles = stroke(corner, STROKE_JOIN_NONE, STROKE_CAP_BUTT);
    EXPECT_EQ(triangles.size(), 4u); // two quads
    // the outer corner square (40..43, -3..0) is not covered at all
    Polygon  outer_corner{{{40.01f, -2.99f}, {42.99f, -2.99f}, {42.99f, -0.01f}, {40.01f, -0.01f}}};
    const Coverage c            = measure_coverage(outer_corner, 1, as_cover(triangles));
    const double   intersection = (c.rule_area + c.cover_area - c.mismatch_area) / 2;
    EXPECT_GT(c.rule_area, 8.0);
    EXPECT_NEAR(intersection, 0.0, 1e-4);
}

TEST(PolylineStroker, RightAngleBevelIsTwoQuadsAndAnOuterTriangle) {
    const Case corner{"right angle", {{0, 0}, {40, 0}, {40, 40}}};
    const std::vector<Triangle> triangles = stroke(corner, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT);
    ASSERT_EQ(triangles.size(), 5u);
    // the bevel is the last one: (40, 0), (40, -3), (43, 0) in some order
    double cx = 0, cy = 0;
    for (const auto& p : triangles[4]) {
        cx += p.x / 3.0;
        cy += p.y / 3.0;
    }
    EXPECT_NEAR(cx, 41.0, 1e-5);
    EXPECT_NEAR(cy, -1.0, 1e-5);
    EXPECT_NEAR(std::fabs(doubled_signed_area(triangles[4])) / 2, 4.5, 1e-4);
}

// Past the limit the segment ends square, the next starts at its own offset
// points and a bevel closes the outer corner: no wedge, no missing part.
TEST(PolylineStroker, MiterPastTheLimitEndsSquareAndBevels) {
    const Case sharp{"sharp", {{0, 0}, {40, 0}, Vec{40, 0} + rotated({40, 0}, pi - 10 * pi / 180)}};
    const std::vector<Triangle> mitred  = stroke(sharp, STROKE_JOIN_MITER, STROKE_CAP_BUTT);
    const std::vector<Triangle> beveled = stroke(sharp, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT);
    const Coverage              c = measure_coverage(as_cover(beveled), 1, as_cover(mitred));
    EXPECT_LE(c.mismatch_area, 1e-3);
    EXPECT_EQ(mitred.size(), 5u); // two quads and the bevel
    // raising the limit past the turn gives the miter kite back
    const std::vector<Triangle> kite = stroke(sharp, STROKE_JOIN_MITER, STROKE_CAP_BUTT, fine_step, 175.0f);
    const Coverage              k    = measure_coverage(expected_stroke(sharp, STROKE_JOIN_MITER, STROKE_CAP_BUTT, fine_step, 175.0),
                                                        1, as_cover(kite));
    EXPECT_LE(k.mismatch_area, 1e-2);
    EXPECT_GT(k.cover_area, c.cover_area + 50);
}

TEST(PolylineStroker, HairpinMiterHasNoMiterPointAtAnyLimit) {
    const Case hairpin{"hairpin", {{0, 0}, {40, 0}, {0, 0}}};
    for (float limit : {163.0f, 180.0f, 1000.0f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(limit);
        const std::vector<Triangle> triangles = stroke(hairpin, STROKE_JOIN_MITER, STROKE_CAP_BUTT, fine_step, limit);
        expect_well_formed(triangles);
        // exactly the band: no wedge, no missing part
        Polygon  band{{{0, -3}, {40, -3}, {40, 3}, {0, 3}}};
        Coverage c = measure_coverage(band, 1, as_cover(triangles));
        EXPECT_LE(c.mismatch_area, 1e-3);
    }
}

TEST(PolylineStroker, TwoPointsClosedStrokeAsOpen) {
    for (int32_t join : joins) {
        for (int32_t cap : caps) {
            std::vector<StrokePoint> open, closed;
            stroke_polyline_2d({{1, 2}, {30, 9}}, false, join, cap, open, 4, 0.3f, 0.3f, 163);
            stroke_polyline_2d({{1, 2}, {30, 9}}, true, join, cap, closed, 4, 0.3f, 0.3f, 163);
            ASSERT_EQ(open.size(), closed.size());
            for (size_t i = 0; i < open.size(); ++i) {
                EXPECT_EQ(open[i].x, closed[i].x);
                EXPECT_EQ(open[i].y, closed[i].y);
            }
        }
    }
}

TEST(PolylineStroker, SegmentsOfRepeatedPointsAndTheContinuation) {
    const std::vector<StrokeSegment> s = build_stroke_segments({{0, 0}, {3, 4}, {3, 4}, {3, 10}}, false);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_FLOAT_EQ(s[0].direction.x, 0.6f);
    EXPECT_FLOAT_EQ(s[0].normal.x, -0.8f);
    EXPECT_FLOAT_EQ(s[0].normal.y, 0.6f);
    EXPECT_FLOAT_EQ(s[1].normal.x, 1.0f); // the repeated point: degenerate, normal (1, 0)
    EXPECT_FLOAT_EQ(s[1].normal.y, 0.0f);
    EXPECT_FLOAT_EQ(s[1].direction.x, 0.0f);
    EXPECT_FLOAT_EQ(s[1].direction.y, 0.0f);
    // the continuation: the last segment continued by its own length
    EXPECT_FLOAT_EQ(s[3].start.y, 10.0f);
    EXPECT_FLOAT_EQ(s[3].end.y, 16.0f);
    EXPECT_FLOAT_EQ(s[3].direction.y, 1.0f);
    const std::vector<StrokeSegment> closed = build_stroke_segments({{0, 0}, {4, 0}, {4, 4}}, true);
    EXPECT_FLOAT_EQ(closed[2].end.x, 0.0f);
    EXPECT_FLOAT_EQ(closed[2].end.y, 0.0f);
}

TEST(PolylineStroker, RoundCapsPutTenArcPointsAtEachEndWithTheDefaultStep) {
    const std::vector<StrokeSegment> s = build_stroke_segments({{0, 0}, {10, 0}}, false);
    const std::vector<StrokeContour> pieces =
        build_stroke_pieces(false, OUTLINE_JOIN_BEVEL, STROKE_CAP_ROUND, s, 2, 0.34906584f, 0.34906584f, 163);
    ASSERT_EQ(pieces.size(), 3u); // the segment's rectangle and two half discs
    EXPECT_EQ(pieces[0].size(), 4u);
    for (size_t end = 1; end <= 2; ++end) {
        const StrokeContour& cap = pieces[end];
        ASSERT_EQ(cap.size(), 10u);
        const double cx = end == 1 ? 0 : 10, back = end == 1 ? -1 : 1; // outward along x
        std::vector<double> angles;
        for (const StrokePoint& p : cap) {
            EXPECT_NEAR(std::hypot(p.x - cx, p.y), 2.0, 1e-5);
            EXPECT_GE((p.x - cx) * back, -1e-5); // round the outside of the end
            angles.push_back(std::atan2(p.y, (p.x - cx) * back) * 180 / pi);
        }
        std::sort(angles.begin(), angles.end());
        for (int i = 0; i < 10; ++i) EXPECT_NEAR(angles[static_cast<size_t>(i)], -90.0 + 20.0 * i, 1e-3);
    }
}

TEST(PolylineStroker, CollinearJoinsAddNoPiece) {
    const std::vector<StrokeSegment> s = build_stroke_segments({{0, 0}, {10, 0}, {20, 0}}, false);
    for (int32_t join : {STROKE_JOIN_ROUND, OUTLINE_JOIN_BEVEL, OUTLINE_JOIN_MITER}) {
        EXPECT_EQ(build_stroke_pieces(false, join, STROKE_CAP_BUTT, s, 2, 0.3f, 0.3f, 163).size(), 2u);
    }
    const Case line{"line", {{0, 0}, {10, 0}, {20, 0}}};
    const auto area = [&](int32_t join) {
        return measure_coverage({}, 1, as_cover(stroke(line, join, STROKE_CAP_BUTT, 0.3f, 163, 4)), 2000).cover_area;
    };
    EXPECT_NEAR(area(STROKE_JOIN_ROUND), 80.0, 1e-3);
}

TEST(PolylineStroker, OutlinePiecesAreConvexAndTurnedAlike) {
    const std::vector<StrokeSegment> s =
        build_stroke_segments({{0, 0}, {10, 0}, {10, 10}, {0, 3}, {-5, 3}, {5, 3}}, false);
    for (int32_t join : {STROKE_JOIN_ROUND, OUTLINE_JOIN_BEVEL, OUTLINE_JOIN_MITER}) {
        for (int32_t cap : caps) {
            for (const StrokeContour& piece : build_stroke_pieces(false, join, cap, s, 2, 0.3f, 0.3f, 163)) {
                ASSERT_GE(piece.size(), 3u);
                for (size_t i = 0; i < piece.size(); ++i) {
                    const StrokePoint a = piece[i], b = piece[(i + 1) % piece.size()], c = piece[(i + 2) % piece.size()];
                    const double turn = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) -
                                        (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
                    EXPECT_GE(turn, -1e-9) << "a piece turns right at a corner";
                }
            }
        }
    }
}

TEST(PolylineStroker, AllPointsInOnePlace) {
    const Case dot{"dot", {{5, 5}, {5, 5}, {5, 5}}};
    for (int32_t join : joins) {
        for (int32_t cap : caps) {
            SCOPED_TRACE(join_name(join) + " " + cap_name(cap));
            const std::vector<Triangle> triangles = stroke(dot, join, cap);
            expect_well_formed(triangles);
            const double covered = measure_coverage({}, 1, as_cover(triangles), 2000).cover_area;
            if (cap == STROKE_CAP_ROUND) {
                EXPECT_NEAR(covered, 2 * inscribed_sector(pi, fine_step), 1e-2); // a disc
            } else {
                EXPECT_EQ(covered, 0.0);
            }
        }
    }
}

TEST(PolylineStroker, NothingForNoWidthOrTooFewPoints) {
    for (float w : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        std::vector<StrokePoint> out;
        stroke_polyline_2d({{0, 0}, {10, 0}}, false, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, out, w, 0.3f, 0.3f, 163);
        EXPECT_TRUE(out.empty()) << w;
    }
    std::vector<StrokePoint> out;
    stroke_polyline_2d({{0, 0}}, false, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, out, 3, 0.3f, 0.3f, 163);
    stroke_polyline_2d({}, true, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT, out, 3, 0.3f, 0.3f, 163);
    EXPECT_TRUE(out.empty());
}

TEST(PolylineStroker, OutputIsAppended) {
    std::vector<StrokePoint> out{{7, 7}};
    stroke_polyline_2d({{0, 0}, {10, 0}}, false, STROKE_JOIN_BEVEL, STROKE_CAP_ROUND, out, 2, 0.3f, 0.3f, 163);
    ASSERT_GT(out.size(), 1u);
    EXPECT_EQ(out[0].x, 7.0f);
    EXPECT_EQ((out.size() - 1) % 3, 0u);
}

TEST(PolylineStroker, NotANumberOrInfinityNeverCrashes) {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<StrokePoint>> bad = {
        {{0, 0}, {nan, 0}, {10, 10}}, {{inf, 0}, {10, 0}}, {{0, -inf}, {10, 0}, {20, 5}}, {{nan, nan}, {nan, nan}}};
    for (const auto& points : bad) {
        for (bool closed : {false, true}) {
            for (int32_t join : {48, 49, 50, 51, 52, 53, 7}) {
                for (int32_t cap : {50, 64, 65, 66, 3}) {
                    std::vector<StrokePoint> out;
                    stroke_polyline_2d(points, closed, join, cap, out, 4, 0.3f, 0.3f, 163);
                    EXPECT_TRUE(out.empty());
                }
            }
        }
    }
    // odd settings on good points: bounded output, every coordinate finite
    const std::vector<StrokePoint> zigzag{{0, 0}, {10, 0}, {0, 3}, {10, 6}};
    for (float step : {0.0f, -1.0f, nan, inf, 1e-30f}) {
        for (float limit : {nan, -inf, inf, 0.0f}) {
            for (int32_t join : {50, 53, 49}) {
                for (int32_t cap : {50, 64}) {
                    std::vector<StrokePoint> out;
                    stroke_polyline_2d(zigzag, false, join, cap, out, 4, step, step, limit);
                    EXPECT_LE(out.size(), 3u * 8 * (STROKE_MAX_ARC_STEPS + 20));
                    for (const StrokePoint& p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
                }
            }
        }
    }
    // coordinates far beyond the tessellator's range, and huge weights
    std::vector<StrokePoint> out;
    stroke_polyline_2d({{-3e38f, 0}, {3e38f, 1}, {0, 3e38f}}, true, STROKE_JOIN_MITER, STROKE_CAP_BUTT, out, 1e38f, 0.3f,
                       0.3f, 163);
    stroke_polyline_2d({{-3e38f, 0}, {3e38f, 1}, {0, 3e38f}}, false, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, out, 1e38f,
                       0.3f, 0.3f, 163);
    stroke_polyline_2d({{0, 0}, {1e7f, 0}, {2e7f, 1}}, false, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, out, 3, 0.3f, 0.3f,
                       163);
    for (const StrokePoint& p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

namespace {

Polygon as_rings(const std::vector<StrokeContour>& contours) {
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
Polygon outline_pieces(const std::vector<StrokePoint>& input, bool closed, int32_t join, int32_t cap, float w,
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

} // namespace

// Random polylines with every join and cap: whatever the input, the output
// is whole triangles, finite, non-degenerate and wound alike, and the outline
// path covers exactly its pieces, each once: the union of the pieces, and
// twice only where two pieces overlap.
TEST(PolylineStroker, RandomPolylinesGiveWellFormedTriangles) {
    std::mt19937                          random(20240611u);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::uniform_int_distribution<int>    count(2, 9);
    const int32_t                         all_joins[] = {48, 49, 50, 51, 52, 53};
    const int32_t                         all_caps[]  = {50, 64, 65, 66};
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<StrokePoint> points(static_cast<size_t>(count(random)));
        for (StrokePoint& p : points) {
            // a few repeated points and snapped coordinates for collinear runs
            if (&p != &points.front() && random() % 5 == 0) {
                p = *(&p - 1);
            } else {
                p = {std::round(coordinate(random)), std::round(coordinate(random))};
            }
        }
        const bool    closed = random() % 2 == 0;
        const int32_t join   = all_joins[random() % 6];
        const int32_t cap    = all_caps[random() % 4];
        const float   w      = 0.5f + static_cast<float>(random() % 20);
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<StrokePoint> flat;
        stroke_polyline_2d(points, closed, join, cap, flat, w, 0.3f, 0.4f, 163);
        ASSERT_EQ(flat.size() % 3, 0u);
        const std::vector<Triangle> triangles = triangles_of(flat);
        expect_well_formed(triangles);
        const bool outline = !(cap == STROKE_CAP_BUTT || (closed && points.size() > 2)) || join == 50 || join == 48 ||
                             join == 49;
        if (outline && !triangles.empty()) {
            const Polygon  pieces = outline_pieces(points, closed, join, cap, w, 0.3f, 0.4f);
            const Coverage c      = measure_coverage(pieces, 1, as_cover(triangles), 600);
            const double   tolerance = 1e-4 * c.bbox_area + 1e-3;
            EXPECT_LE(c.mismatch_area, tolerance);
            EXPECT_NEAR(c.overlap_area, measure_coverage({}, 1, pieces, 600).overlap_area, tolerance);
        }
    }
}

namespace {

double distance_to_polyline(Vec q, const std::vector<Vec>& p, bool closed) {
    double best = 1e300;
    const size_t n = p.size(), segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        const Vec    a = p[i], b = p[(i + 1) % n], ab = b - a;
        const double l = dot(ab, ab);
        const double t = l > 0 ? std::clamp(dot(q - a, ab) / l, 0.0, 1.0) : 0.0;
        best           = std::min(best, length(q - (a + ab * t)));
    }
    return best;
}

bool inside_any(Vec q, const std::vector<Triangle>& triangles) {
    for (const Triangle& t : triangles) {
        double s[3];
        for (int i = 0; i < 3; ++i) {
            const auto a = t[i], b = t[(i + 1) % 3];
            s[i] = (static_cast<double>(b.x) - a.x) * (q.y - a.y) - (static_cast<double>(b.y) - a.y) * (q.x - a.x);
        }
        if ((s[0] <= 0 && s[1] <= 0 && s[2] <= 0) || (s[0] >= 0 && s[1] >= 0 && s[2] >= 0)) return true;
    }
    return false;
}

} // namespace

// Round joins with round caps stroke exactly the points within half the width
// of the polyline (inscribed arcs fall short by at most the sagitta
// hw (1 - cos(step / 2))). Random polylines with short segments and sharp
// turns are held to that independent definition on a grid of sample points
// away from the boundary band.
TEST(PolylineStroker, RoundJoinsAndCapsCoverThePointsWithinHalfTheWidth) {
    std::mt19937                          random(77u);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    std::uniform_int_distribution<int>    count(2, 7);
    const float                           step = 0.2f;
    for (int trial = 0; trial < 60; ++trial) {
        // every other polyline small against its width: short segments, sharp turns
        const double scale = trial % 2 == 0 ? 1.0 : 0.2;
        std::vector<Vec> points(static_cast<size_t>(count(random)));
        for (Vec& p : points) p = {coordinate(random) * scale, coordinate(random) * scale};
        const bool                     closed = trial % 3 == 0 && points.size() > 2;
        const float                    w      = 1.0f + static_cast<float>(random() % 12);
        const double                   half   = w / 2.0;
        const std::vector<StrokePoint> input  = as_stroke_points(points);
        for (size_t i = 0; i < points.size(); ++i) points[i] = {input[i].x, input[i].y}; // what the stroker sees
        std::vector<StrokePoint> flat;
        stroke_polyline_2d(input, closed, STROKE_JOIN_ROUND, closed ? STROKE_CAP_BUTT : STROKE_CAP_ROUND, flat, w, step,
                           step, 163);
        const std::vector<Triangle> triangles = triangles_of(flat);
        // arcs may fall short of the circle by the sagitta; float rounding adds the margin
        const double sagitta = half * (1 - std::cos(step / 2.0));
        const double margin  = 1e-3 * half + 1e-4;
        Vec low{1e300, 1e300}, high{-1e300, -1e300};
        for (Vec p : points) {
            low  = {std::min(low.x, p.x - half - 1), std::min(low.y, p.y - half - 1)};
            high = {std::max(high.x, p.x + half + 1), std::max(high.y, p.y + half + 1)};
        }
        int wrong = 0, checked = 0;
        for (int gy = 0; gy < 100; ++gy) {
            for (int gx = 0; gx < 100; ++gx) {
                const Vec q{low.x + (high.x - low.x) * (gx + 0.37) / 100, low.y + (high.y - low.y) * (gy + 0.61) / 100};
                const double d = distance_to_polyline(q, points, closed);
                if (d > half - sagitta - margin && d < half + margin) continue; // the boundary band
                ++checked;
                if ((d < half) != inside_any(q, triangles)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "trial " << trial << " of " << checked << " samples, weight " << w;
    }
}

namespace {

struct ShortCase {
    std::string              name;
    std::vector<StrokePoint> points;
    bool                     closed = false;
};

// Segments of 0.2 to 3.8 pixels under a weight of 10. Coordinates stay below
// 128 so that the float rounding of the boundaries stays as small as in the
// table above.
std::vector<ShortCase> short_segment_cases() {
    std::vector<ShortCase> cases;
    ShortCase zigzag{"zigzag of 1-pixel steps", {}};
    for (int i = 0; i < 60; ++i) zigzag.points.push_back({10.0f + i, 60.0f + 0.8f * static_cast<float>(i % 2)});
    cases.push_back(zigzag);
    ShortCase hairpins{"hairpins 2 pixels long", {}};
    for (int i = 0; i < 40; ++i) {
        hairpins.points.push_back({20.0f + 2.0f * static_cast<float>(i % 2), 40.0f + 0.3f * static_cast<float>(i)});
    }
    cases.push_back(hairpins);
    ShortCase ring{"closed ring smaller than its width", {}, true};
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * pi * i / 24;
        ring.points.push_back({static_cast<float>(64 + 3 * std::cos(a)), static_cast<float>(64 + 3 * std::sin(a))});
    }
    cases.push_back(ring);
    // the benchmark's wavy curve, scaled down: 250 points 0.2 to 3.8 pixels apart
    ShortCase wavy{"wavy curve", {}};
    for (int i = 0; i < 250; ++i) {
        const double a = 2 * pi * i / 250;
        wavy.points.push_back({static_cast<float>(64 + 45 * std::cos(a) + 3 * std::sin(37 * a)),
                               static_cast<float>(64 + 35 * std::sin(a))});
    }
    cases.push_back(wavy);
    ShortCase wavy_closed = wavy;
    wavy_closed.name += ", closed";
    wavy_closed.closed = true;
    cases.push_back(wavy_closed);
    return cases;
}

} // namespace

// Where segments are much shorter than the weight, each place lies under
// many pieces, and the fans must still cover exactly their union: the
// picture of an opaque stroke when the outline path merged its pieces with
// the sweep-line tessellator. The tolerance is the shape test's: 2e-5 x the
// pieces' perimeters. (That merge itself strayed here: for the hairpins with
// bevel joins and round caps it covered 1.98 square pixels outside every
// piece.)
TEST(PolylineStroker, ShortSegmentsCoverTheUnionOfTheirPieces) {
    struct Style {
        int32_t join, cap;
        float   step;
    };
    const Style styles[] = {{STROKE_JOIN_ROUND, STROKE_CAP_ROUND, 0.34906584f},
                            {STROKE_JOIN_ROUND, STROKE_CAP_ROUND, fine_step},
                            {STROKE_JOIN_ROUND, STROKE_CAP_BUTT, 0.34906584f},
                            {STROKE_JOIN_ROUND, STROKE_CAP_SQUARE, 0.34906584f},
                            {STROKE_JOIN_BEVEL, STROKE_CAP_ROUND, 0.34906584f},
                            {STROKE_JOIN_MITER, STROKE_CAP_ROUND, 0.34906584f}};
    for (const ShortCase& c : short_segment_cases()) {
        for (const Style& style : styles) {
            if (c.closed && style.join != STROKE_JOIN_ROUND) continue; // the cheap paths
            SCOPED_TRACE(c.name + ", join " + join_name(style.join) + ", cap " + cap_name(style.cap) + ", step " +
                         std::to_string(style.step));
            std::vector<StrokePoint> flat;
            stroke_polyline_2d(c.points, c.closed, style.join, style.cap, flat, 10.0f, style.step, style.step, 163);
            const std::vector<Triangle> triangles = triangles_of(flat);
            expect_well_formed(triangles);
            const Polygon pieces =
                outline_pieces(c.points, c.closed, style.join, style.cap, 10.0f, style.step, style.step);
            const Coverage coverage = measure_coverage(pieces, 1, as_cover(triangles), 500);
            EXPECT_LE(coverage.mismatch_area, 2e-5 * ring_perimeters(pieces))
                << "union " << coverage.rule_area << ", covered " << coverage.cover_area;
        }
    }
}

// Found by the test above run with 400 polylines instead of 60: the
// sweep-line tessellator left a face of 0.26 out of the union of these three
// triangles under the non-zero rule, where GLU covers it. Two of them share
// the vertex (9.559, 10.141) along nearly parallel edges, which the sweep
// checked for a crossing before that vertex became the event. Reduced from
// the stroke pieces of the polyline (12.206, 4.0697), (-18.157, 0.0126),
// (-7.5671, 19.068), (-12.647, -16.785), (5.7274, 8.9925), (9.2390, -2.7268),
// weight 8, round joins and caps.
TEST(PolylineStroker, TessellatorFillsTheUnionOfThreeTriangles) {
    const Polygon triangles{
        {{8.98455811f, 6.67074013f}, {2.47014666f, 11.3142796f}, {-15.904007f, -14.4627819f}},
        {{1.89567685f, 7.84435272f}, {13.0707178f, -1.57868588f}, {9.55902767f, 10.140667f}},
        {{5.72735214f, 8.99250984f}, {9.55902767f, 10.140667f}, {2.47014666f, 11.3142796f}},
    };
    TESStesselator* tess = tessNewTess(nullptr);
    for (const Ring& ring : triangles) tessAddContour(tess, 2, ring.data(), 8, 3);
    ASSERT_EQ(tessTesselate(tess, WINDING_NONZERO, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
    std::vector<Triangle> out;
    const float*          v = tessGetVertices(tess);
    const int32_t*        e = tessGetElements(tess);
    for (int32_t i = 0; i < tessGetElementCount(tess); ++i) {
        Triangle t;
        for (int k = 0; k < 3; ++k) t[static_cast<size_t>(k)] = {v[2 * e[3 * i + k]], v[2 * e[3 * i + k] + 1]};
        out.push_back(t);
    }
    tessDeleteTess(tess);
    const Coverage c = measure_coverage(triangles, 1, as_cover(out));
    EXPECT_LE(c.mismatch_area, 1e-4);
}
