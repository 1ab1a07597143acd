// Inputs that send the sweep through its repair paths: edges that leave a
// vertex on top of each other, and vertices or edges that meet another edge
// only to within float rounding (points of a 0.1 grid, a crossing at a
// third). A sweep that skips one of these repairs still covers about the
// right area, so the coverage tests pass; what gives it away is the shape of
// the result: a second crossing vertex a rounding error away from the first,
// a sliver triangle along a doubled edge, or a piece of the polygon lost or
// filled twice. Each case therefore pins the triangle and vertex counts the
// sweep gives today, besides checking coverage and that no triangle is a
// sliver.
#include "graphics/tessellation/support/CoverageChecks.h"
#include "graphics/tessellation/support/Coverage.h"
#include "graphics/tessellation/support/PolygonFixtures.h"
#include "graphics/tessellation/support/TessRunners.h"

#include "velumo/graphics/tessellation/Tessellator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace velumo_test;

namespace {

struct SweepCase {
    const char* name;
    Polygon     polygon;
    int32_t     rule;
    size_t      triangles;
    int32_t     vertices;
};

void expect_shape(const SweepCase& c) {
    SCOPED_TRACE(std::string(c.name) + " rule " + std::to_string(c.rule));
    const TessResult ours = tessellate_ours(c.polygon, c.rule);
    ASSERT_TRUE(ours.ok);
    EXPECT_EQ(ours.triangles.size(), c.triangles);
    EXPECT_EQ(ours.vertex_count, c.vertices);

    const Coverage cov = measure_coverage(c.polygon, c.rule, as_cover(ours.triangles));
    const double   tol = 1e-5 * cov.bbox_area + 1e-6;
    EXPECT_LE(cov.mismatch_area, tol);
    EXPECT_LE(cov.overlap_area, tol);
    // The smallest triangle of these cases is far above this; the slivers of
    // a skipped repair are a rounding error wide.
    for (const Triangle& t : ours.triangles) {
        const double area = 0.5 * std::fabs((double(t[1].x) - t[0].x) * (double(t[2].y) - t[0].y) -
                                            (double(t[2].x) - t[0].x) * (double(t[1].y) - t[0].y));
        EXPECT_GT(area, 1e-4 * cov.bbox_area) << "sliver at (" << t[0].x << ", " << t[0].y << ")";
    }
}


} // namespace

// An antenna from (1, 1) out to (3, 0) and back encloses nothing, but it
// crosses the triangle's edge from (1, 0) to (2, 1) at (5/3, 2/3). Its two
// edges leave (1, 1) to the right on top of each other; unless they become one
// edge there, each gets its own crossing vertex, the two a rounding error
// apart, with a sliver face between them.
TEST(TessellatorSweepPaths, EdgesLeavingAVertexOnTopOfEachOtherBecomeOne) {
    const Polygon doubled  = {ring({{1, 1}, {1, 0}, {2, 1}, {1, 1}, {3, 0}})};
    const Polygon stepped  = {ring({{1, 1}, {1, 0}, {2, 1}, {1, 1}, {2, 0.5f}, {3, 0}})};
    const SweepCase cases[] = {
        // The triangle with the crossing vertex on its edge: 4 vertices, 2
        // triangles; it winds +1, so the negative rule fills nothing.
        {"antenna doubled back", doubled, velumo::WINDING_ODD, 2, 4},
        {"antenna doubled back", doubled, velumo::WINDING_NONZERO, 2, 4},
        {"antenna doubled back", doubled, velumo::WINDING_POSITIVE, 2, 4},
        {"antenna doubled back", doubled, velumo::WINDING_NEGATIVE, 0, 0},
        // The way out stops at (2, 0.5) on the way back: edges of different
        // length along one line.
        {"antenna through its midpoint", stepped, velumo::WINDING_ODD, 2, 4},
        {"antenna through its midpoint", stepped, velumo::WINDING_NEGATIVE, 0, 0},
    };
    for (const SweepCase& c : cases) expect_shape(c);
}

// Edges that the sweep first orders apart and that touch only once a later
// split has moved an endpoint: they must still be joined then, and the pair
// that has become the same edge twice must become one.
TEST(TessellatorSweepPaths, EdgesThatMeetOnlyAfterASplitAreJoined) {
    // (0.2, 0.2) and (0.3, 0.4) lie on one line through (0.1, 0), to within
    // rounding.
    const Polygon from_one_vertex = {ring({{0.1f, 0}, {0.3f, 0.4f}, {0.2f, 0}, {0, 0.4f}, {0.2f, 0.2f}})};
    // y = 2, y = 1.5 x and y = 6 - 3 x all pass through (4/3, 2): one vertex
    // there, though the crossings found on the way are an ulp apart.
    const Polygon three_through_one = {ring({{2, 3}, {0, 2}, {3, 2}, {0, 0}}), ring({{1, 0}, {1, 3}, {2, 0}})};
    // A flat contour along x + y = 0.5, whose line also holds the vertex
    // (0.1, 0.4) of the crossed quadrilateral.
    const Polygon flat_on_vertex = {ring({{0, 0.1f}, {0.5f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.4f}}),
                                    ring({{0.4f, 0.1f}, {0, 0.5f}, {0.5f, 0}})};
    const SweepCase cases[] = {
        {"two edges along one line", from_one_vertex, velumo::WINDING_ODD, 3, 5},
        {"two edges along one line", from_one_vertex, velumo::WINDING_NEGATIVE, 3, 5},
        {"three edges through one point", three_through_one, velumo::WINDING_ODD, 8, 14},
        {"flat contour through a vertex", flat_on_vertex, velumo::WINDING_ODD, 4, 7},
        {"flat contour through a vertex", flat_on_vertex, velumo::WINDING_POSITIVE, 3, 5},
        {"flat contour through a vertex", flat_on_vertex, velumo::WINDING_NEGATIVE, 1, 3},
    };
    for (const SweepCase& c : cases) expect_shape(c);
}

// A vertex whose two edges both come from the left and that lies on another
// contour's edge, but only to within rounding: the edges above and below it
// then cross at the vertex itself, and that crossing has to be merged into
// the vertex from above or from below.
TEST(TessellatorSweepPaths, VertexEndingOnAnEdgeWithinRoundingJoinsIt) {
    // (0.2, 0.4) on the edge from (0.1, 0.5) to (0.3, 0.3).
    const Polygon on_upper_a = {ring({{0.4f, 0.5f}, {0.3f, 0.3f}, {0.1f, 0.5f}, {0.1f, 0.3f}}),
                                ring({{0.1f, 0.5f}, {0.2f, 0.4f}, {0, 0.1f}})};
    // (0.2, 0.2) on the edge from (0.3, 0) to (0.1, 0.4).
    const Polygon on_upper_b = {ring({{0.1f, 0}, {0.5f, 0.3f}, {0.1f, 0.4f}, {0.2f, 0.2f}}),
                                ring({{0.1f, 0.4f}, {0.5f, 0.4f}, {0.3f, 0}})};
    // (0.3, 0.1) on the edge from (0, 0.4) to (0.4, 0).
    const Polygon on_upper_c = {ring({{0.3f, 0.3f}, {0.1f, 0.1f}, {0.5f, 0}}),
                                ring({{0.4f, 0}, {0.2f, 0}, {0.3f, 0.1f}, {0, 0.4f}})};
    // (0.2, 0.3) on the edge from (0.1, 0.2) to (0.4, 0.5).
    const Polygon on_lower = {ring({{0.1f, 0.2f}, {0.4f, 0.5f}, {0.3f, 0.1f}}),
                              ring({{0, 0.2f}, {0.5f, 0.5f}, {0.1f, 0.2f}, {0.2f, 0.3f}})};
    const SweepCase cases[] = {
        {"upper edge a", on_upper_a, velumo::WINDING_ODD, 4, 8},
        {"upper edge a", on_upper_a, velumo::WINDING_NEGATIVE, 3, 7},
        {"upper edge b", on_upper_b, velumo::WINDING_ODD, 4, 9},
        {"upper edge b", on_upper_b, velumo::WINDING_NEGATIVE, 2, 6},
        {"upper edge c", on_upper_c, velumo::WINDING_ODD, 7, 9},
        {"upper edge c", on_upper_c, velumo::WINDING_POSITIVE, 5, 7},
        {"lower edge", on_lower, velumo::WINDING_ODD, 4, 9},
        {"lower edge", on_lower, velumo::WINDING_ABS_GEQ_TWO, 3, 5},
    };
    for (const SweepCase& c : cases) expect_shape(c);
}
