// Bezier and cardinal curves: how many vertices and shapes they make, that
// they pass through the control points they promise to, and that the
// vertex forms continue from the shape's last vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShapeRecords.h"
#include "velumo/graphics/GraphicsConstants.h"

using namespace velumo;
using velumo_test::DrawingSurface;
using velumo_test::Point;
using velumo_test::positions;
using velumo_test::summaries;

namespace {

// Each test sets up a DrawingSurface, draws one or more curves, and reads back either the finished
// shapes from p.shapes() or the vertices still gathering in fill_vertices and stroke_vertices
// between beginShape and endShape. Bezier points are compared with bezier_reference, which
// evaluates the curve independently in double precision, while the cardinal curves are checked by
// their end points, their joints and their vertex counts. Settings persist on a surface from call
// to call, so the order of detail, stroke and draw calls decides what a test proves. Where a
// surface draws twice, its shapes are cleared in between, so that index 0 is the new curve.
void expect_point_near(const Point& actual, const Point& expected, float tolerance = 1e-4f) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], tolerance) << "axis " << k;
}

// the cubic Bezier curve in double precision
Point bezier_reference(const Point& p1, const Point& p2, const Point& p3, const Point& p4, double t) {
    // The weights are u³, 3u²t, 3ut² and t³, which add up to 1. At t = 0.5 they are 1/8, 3/8, 3/8
    // and 1/8, so the points (0, 0), (10, 20), (30, 20), (40, 0) give x = 3.75 + 11.25 + 5 = 20
    // and y = 7.5 + 7.5 = 15.
    const double u = 1 - t;
    Point        out;
    for (int k = 0; k < 3; ++k) {
        out[k] = static_cast<float>(u * u * u * p1[k] + 3 * u * u * t * p2[k] + 3 * u * t * t * p3[k] +
                                    t * t * t * p4[k]);
    }
    return out;
}

} // namespace

TEST(Curves, BezierIsOneStripFromTheFirstToTheLastPoint) {
    DrawingSurface p;
    p.bezierDetail(2);
    p.bezier(0, 0, 10, 20, 30, 20, 40, 0);
    // Two segments need three points, the last number of the summary. The check has to stop the
    // test on failure because the lines below index the shape and its points.
    ASSERT_EQ(summaries(p.shapes()), std::vector<std::string>{"25 stroke open 3"});
    const auto points = positions(p.shapes()[0]);
    expect_point_near(points[0], {0, 0, 0});
    expect_point_near(points[1], {20, 15, 0}); // t = 0.5
    expect_point_near(points[2], {40, 0, 0});

    p.shapes().clear();
    p.bezierDetail(7);
    // The coordinates differ on each axis and from point to point, so a swapped axis or control
    // point would move the curve.
    const Point p1{1, 2, 3}, p2{-4, 5, 6}, p3{7, -8, 9}, p4{10, 11, -12};
    p.bezier(p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2], p4[0], p4[1], p4[2]);
    ASSERT_EQ(p.shapes().size(), 1u);
    const auto curve = positions(p.shapes()[0]);
    ASSERT_EQ(curve.size(), 8u);
    for (int i = 0; i <= 7; ++i) {
        SCOPED_TRACE(i);
        // The divisor is 7.0 because an integer division would give t = 0 for each point but the
        // last.
        expect_point_near(curve[i], bezier_reference(p1, p2, p3, p4, i / 7.0));
    }
}

TEST(Curves, BezierDrawsNothingWithoutStrokeOrBelowTwoSegments) {
    DrawingSurface p;
    p.bezierDetail(1);
    p.bezier(0, 0, 1, 1, 2, 1, 3, 0);
    // Detail goes back up to 20 so that only the missing stroke can suppress the second curve.
    p.bezierDetail(20);
    p.noStroke();
    p.bezier(0, 0, 1, 1, 2, 1, 3, 0);
    // One check covers both calls, as the events are not cleared between them.
    EXPECT_TRUE(p.renderer.events.empty());
}

TEST(Curves, BezierVertexContinuesFromTheLastVertex) {
    DrawingSurface p;
    p.bezierDetail(4);
    p.noFill();
    p.beginShape(LINE_STRIP);
    p.vertex(0, 0, 0);
    p.bezierVertex(0, 10, 10, 10, 10, 0);   // to (10, 0)
    p.bezierVertex(10, -10, 20, -10, 20, 0); // from (10, 0) to (20, 0)
    p.endShape();
    ASSERT_EQ(p.shapes().size(), 1u);
    const auto points = positions(p.shapes()[0]);
    // The vertex call adds one point and each curve four more; a curve does not repeat the point
    // it starts from, which is why the first ends at index 4 and the second at index 8.
    ASSERT_EQ(points.size(), 1u + 2 * 4);
    expect_point_near(points[4], {10, 0, 0});
    expect_point_near(points[8], {20, 0, 0});
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        expect_point_near(points[i], bezier_reference({0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, i / 4.0));
        expect_point_near(points[4 + i], bezier_reference({10, 0, 0}, {10, -10, 0}, {20, -10, 0}, {20, 0, 0}, i / 4.0));
    }
}

TEST(Curves, BezierVertexOfDetailOneAddsOnlyTheEndPoint) {
    DrawingSurface p;
    p.bezierDetail(1);
    p.beginShape(POLYGON);
    // No vertex comes before this call, yet the end point (7, 8, 9) is still added.
    p.bezierVertex(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(p.fill_vertices.size(), 1u);
    EXPECT_EQ(p.fill_vertices[0].position[0], 7.0f);
    EXPECT_EQ(p.fill_vertices[0].position[2], 9.0f);
    p.bezierDetail(0);
    p.bezierVertex(1, 2, 3, 4, 5, 6);
    // Detail 0 adds nothing, not even the end point, so the count stays at 1.
    EXPECT_EQ(p.fill_vertices.size(), 1u);
    p.endShape();
}

TEST(Curves, CurveIsSeparateLinesFromTheSecondToTheThirdPoint) {
    DrawingSurface p;
    p.curveDetail(4);
    p.curve(0, 0, 10, 0, 20, 10, 30, 10);
    // Detail 4 gives four shapes of two points each, unlike bezier, which makes one connected
    // strip.
    ASSERT_EQ(summaries(p.shapes()),
              (std::vector<std::string>(4, "24 stroke open 2")));
    expect_point_near(positions(p.shapes()[0])[0], {10, 0, 0});
    expect_point_near(positions(p.shapes()[3])[1], {20, 10, 0});
    for (size_t i = 1; i < 4; ++i) {
        // The comparison is exact: a segment has to start on the very floats its predecessor ended
        // on, or a gap could open between them.
        EXPECT_EQ(positions(p.shapes()[i])[0], positions(p.shapes()[i - 1])[1]) << "segments join at " << i;
    }

    p.shapes().clear();
    // The form with z is checked with z values 1 to 4, so the drawn part has to run from z = 2 to
    // z = 3.
    p.curve(0, 0, 1, 10, 0, 2, 20, 10, 3, 30, 10, 4);
    ASSERT_EQ(p.shapes().size(), 4u);
    expect_point_near(positions(p.shapes()[0])[0], {10, 0, 2});
    expect_point_near(positions(p.shapes()[3])[1], {20, 10, 3});
}

TEST(Curves, TightnessOneMakesStraightSegments) {
    DrawingSurface p;
    p.curveDetail(5);
    p.curveTightness(1);
    // The outer control points lie far off the line from (0, 0) to (10, 20), so any pull they
    // still had at this tightness would show.
    p.curve(-50, 80, 0, 0, 10, 20, 90, -30);
    ASSERT_EQ(p.shapes().size(), 5u);
    for (const UShape& shape : p.shapes()) {
        for (const Point& point : positions(shape)) {
            EXPECT_NEAR(point[1], 2 * point[0], 1e-4f); // on the line from (0, 0) to (10, 20)
            // Together with the upper bound this rules out points that lie on the line but
            // overshoot its ends.
            EXPECT_GE(point[0], -1e-4f);
            EXPECT_LE(point[0], 10 + 1e-4f);
        }
    }
}

TEST(Curves, CurveDrawsNothingWithoutStrokeOrSegments) {
    DrawingSurface p;
    p.curveDetail(0);
    p.curve(0, 0, 1, 1, 2, 1, 3, 0);
    p.curveDetail(20);
    p.noStroke();
    p.curve(0, 0, 1, 1, 2, 1, 3, 0);
    EXPECT_TRUE(p.renderer.events.empty());
}

TEST(Curves, CurveVertexRunsEndOnTheNewestButOneControlPoint) {
    const Point controls[] = {{0, 0, 0}, {10, 0, 1}, {20, 10, 2}, {30, 10, 3}, {40, 0, 4}, {50, 5, 5}};
    DrawingSurface p;
    p.curveDetail(3);
    p.noFill();
    p.beginShape(LINE_STRIP);
    size_t expected_count = 0;
    for (size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(i);
        p.curveVertex(controls[i][0], controls[i][1], controls[i][2]);
        // Four control points are needed for a run. The first three calls add nothing, and each
        // later one adds curveDetail vertices, so six controls end with 9.
        if (i >= 3) expected_count += 3;
        ASSERT_EQ(p.stroke_vertices.size(), expected_count);
        if (i >= 3) {
            const Vertex& last = p.stroke_vertices.back();
            // With i = 3 the run ends exactly on controls[2], (20, 10, 2). The newest point only
            // shapes the curve until another one follows.
            EXPECT_EQ(Point({last.position[0], last.position[1], last.position[2]}), controls[i - 1]);
        }
    }
    // the first run starts one step past the second control point, not on it
    EXPECT_NE(p.stroke_vertices[0].position[0], controls[1][0]);
    p.endShape();
    // Control points left behind here would carry over into the curve of the next shape.
    EXPECT_TRUE(p.curve_vertices.empty());
}

TEST(Curves, TwoDimensionalCurveVertexLiesInThePlane) {
    DrawingSurface p;
    p.noStroke();
    p.beginShape(POLYGON);
    for (int i = 0; i < 5; ++i) p.curveVertex(static_cast<float>(i * 10), static_cast<float>(i % 2));
    // Five control points complete two runs, at the fourth and the fifth call, and each adds 20
    // vertices at the detail the surface starts with.
    EXPECT_EQ(p.fill_vertices.size(), 2u * 20);
    for (const Vertex& v : p.fill_vertices) EXPECT_EQ(v.position[2], 0.0f);
    p.endShape();
}
