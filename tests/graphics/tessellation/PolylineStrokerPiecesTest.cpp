// The polyline stroker's steps on their own: the segments it builds from the
// points (repeated points, the continuation past the end, closing) and the
// convex pieces of its outline path (round caps, collinear joins, the turn
// of every piece).
#include "PolylineStrokerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace velumo;
using namespace polyline_stroker_test;

// Feeds hand-made polylines to build_stroke_segments and hands the resulting segments to
// build_stroke_pieces, so that a wrong stroke can be traced to one of the two steps before any
// triangles exist. Only the collinear test also runs the whole stroker, to compare the covered
// area. The tests share no state, and the piece builder takes half the stroke's width where the
// stroker takes the full width.
TEST(PolylineStroker, SegmentsOfRepeatedPointsAndTheContinuation) {
    const std::vector<StrokeSegment> s = build_stroke_segments({{0, 0}, {3, 4}, {3, 4}, {3, 10}}, false);
    ASSERT_EQ(s.size(), 4u);
    // The first segment is a 3-4-5 triangle: (3, 4) / 5 gives direction (0.6, 0.8), and its normal
    // is that turned left, (-0.8, 0.6).
    EXPECT_FLOAT_EQ(s[0].direction.x, 0.6f);
    EXPECT_FLOAT_EQ(s[0].normal.x, -0.8f);
    EXPECT_FLOAT_EQ(s[0].normal.y, 0.6f);
    EXPECT_FLOAT_EQ(s[1].normal.x, 1.0f); // the repeated point: degenerate, normal (1, 0)
    EXPECT_FLOAT_EQ(s[1].normal.y, 0.0f);
    EXPECT_FLOAT_EQ(s[1].direction.x, 0.0f);
    EXPECT_FLOAT_EQ(s[1].direction.y, 0.0f);
    // the continuation: the last segment continued by its own length
    EXPECT_FLOAT_EQ(s[3].start.y, 10.0f);
    // The last real segment runs from y = 4 to y = 10, so its length of 6 carries the continuation
    // to 16.
    EXPECT_FLOAT_EQ(s[3].end.y, 16.0f);
    EXPECT_FLOAT_EQ(s[3].direction.y, 1.0f);
    const std::vector<StrokeSegment> closed = build_stroke_segments({{0, 0}, {4, 0}, {4, 4}}, true);
    EXPECT_FLOAT_EQ(closed[2].end.x, 0.0f);
    EXPECT_FLOAT_EQ(closed[2].end.y, 0.0f);
}

TEST(PolylineStroker, RoundCapsPutTenArcPointsAtEachEndWithTheDefaultStep) {
    const std::vector<StrokeSegment> s = build_stroke_segments({{0, 0}, {10, 0}}, false);
    // The step is 20 degrees in radians, so a half turn takes 180 / 20 = 9 steps and has 10
    // points.
    const std::vector<StrokeContour> pieces =
        build_stroke_pieces(false, OUTLINE_JOIN_BEVEL, STROKE_CAP_ROUND, s, 2, 0.34906584f, 0.34906584f, 163);
    ASSERT_EQ(pieces.size(), 3u); // the segment's rectangle and two half discs
    EXPECT_EQ(pieces[0].size(), 4u);
    for (size_t end = 1; end <= 2; ++end) {
        const StrokeContour& cap = pieces[end];
        ASSERT_EQ(cap.size(), 10u);
        // Multiplying by back mirrors the start cap, so both caps span -90 to 90 degrees, clear of
        // the jump of atan2 at 180.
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
        // The three segments include the continuation, which gets no rectangle: two pieces remain.
        EXPECT_EQ(build_stroke_pieces(false, join, STROKE_CAP_BUTT, s, 2, 0.3f, 0.3f, 163).size(), 2u);
    }
    const Case line{"line", {{0, 0}, {10, 0}, {20, 0}}};
    const auto area = [&](int32_t join) {
        // Weight 4 matches the half width of 2 above, so the area is 20 x 4 = 80.
        return measure_coverage({}, 1, as_cover(stroke(line, join, STROKE_CAP_BUTT, 0.3f, 163, 4)), 2000).cover_area;
    };
    EXPECT_NEAR(area(STROKE_JOIN_ROUND), 80.0, 1e-3);
}

TEST(PolylineStroker, OutlinePiecesAreConvexAndTurnedAlike) {
    // The path turns left twice, then right at (0, 3), and doubles back at (-5, 3).
    const std::vector<StrokeSegment> s =
        build_stroke_segments({{0, 0}, {10, 0}, {10, 10}, {0, 3}, {-5, 3}, {5, 3}}, false);
    for (int32_t join : {STROKE_JOIN_ROUND, OUTLINE_JOIN_BEVEL, OUTLINE_JOIN_MITER}) {
        for (int32_t cap : caps) {
            for (const StrokeContour& piece : build_stroke_pieces(false, join, cap, s, 2, 0.3f, 0.3f, 163)) {
                ASSERT_GE(piece.size(), 3u);
                for (size_t i = 0; i < piece.size(); ++i) {
                    const StrokePoint a = piece[i], b = piece[(i + 1) % piece.size()], c = piece[(i + 2) % piece.size()];
                    // The cross product of two successive edges is positive for a left turn; the
                    // small negative bound admits straight corners.
                    const double turn = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) -
                                        (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
                    EXPECT_GE(turn, -1e-9) << "a piece turns right at a corner";
                }
            }
        }
    }
}
