// The 2D polyline stroker against geometry built here from first principles
// (PolylineStrokerExpected.h), for every polyline of the table and every
// join and cap. The scan-line sampler compares the expected union of pieces
// with the stroker's triangles line by line, so a missing, extra or
// misplaced piece shows as mismatching area; the covered area is also
// checked against closed-form areas. Every triangle must be
// non-degenerate, finite and wound like the segment quads.
#include "PolylineStrokerExpected.h"
#include "PolylineStrokerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace velumo;
using namespace polyline_stroker_test;

namespace {

bool takes_outline_path(const Case& c, int32_t join, int32_t cap) {
    bool closed = false;
    distinct(c, closed);
    if (cap == STROKE_CAP_BUTT || closed) return join == STROKE_JOIN_ROUND;
    return true;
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
