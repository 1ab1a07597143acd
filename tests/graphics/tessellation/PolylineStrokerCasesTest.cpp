// The 2D polyline stroker on hand-made cases: straight segments' areas, the
// two-point butt bevel point by point, each join at one corner, the miter
// limit and the hairpin, two points closed, all points in one place, no
// width, appended output, and inputs or settings that are not finite.
#include "PolylineStrokerExpected.h"
#include "PolylineStrokerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace velumo;
using namespace polyline_stroker_test;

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
