/*
 * Records shapes through PShape's vertex calls and checks the state they leave: the vertex list,
 * the contour ranges that index into it, the closed flags and the depth flag. A recording runs
 * beginShape, vertices, optional contours, endShape, and the ranges are read after endShape. The
 * hit test works on those ranges, so two tests also call contains(). Warnings are read through a
 * LogCapture, which has to exist before the call that logs.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "ShapeTestSupport.h"
#include "support/LogCapture.h"
#include "velumo/shapes/PShape.h"

using namespace velumo;

namespace {

// a 10 x 10 outline with a 4 x 4 hole in its middle
void square_with_hole(PShape& shape) {
    shape.beginShape(POLYGON);
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) shape.vertex(x, y);
    shape.beginContour();
    for (auto [x, y] : {std::pair{3, 3}, {7, 3}, {7, 7}}) shape.vertex(x, y);
    shape.endContour();
    shape.endShape(true);
}

} // namespace

TEST(PShapeRecording, AShapeWithoutContoursIsOneOutlineClosedByEndShape) {
    PShape shape;
    velumo_test::record(shape, {{0, 0}, {1, 0}, {0, 1}});
    EXPECT_EQ(shape.kind, PATH);
    EXPECT_EQ(shape.vertices.size(), 3u);
    EXPECT_TRUE(shape.closed);
    EXPECT_TRUE(shape.contour_ranges.empty());
    // With no ranges recorded, index 0 stands for the outline and reports its closed flag; index 1
    // names nothing and reads as open.
    EXPECT_TRUE(shape.isContourClosed(0));
    EXPECT_FALSE(shape.isContourClosed(1));
}

TEST(PShapeRecording, ContoursBecomeRangesAndHolesAreOutsideForContains) {
    PShape shape;
    square_with_hole(shape);
    // A contour gets no list of its own: the outline is range 0 and the hole range 1, both a first
    // index and a count into the shared vertices.
    ASSERT_EQ(shape.contour_ranges.size(), 2u);
    EXPECT_EQ(shape.contour_ranges[0].first, 0);
    EXPECT_EQ(shape.contour_ranges[0].count, 4);
    EXPECT_EQ(shape.contour_ranges[1].first, 4);
    EXPECT_EQ(shape.contour_ranges[1].count, 3);
    EXPECT_TRUE(shape.isContourClosed(0));
    EXPECT_TRUE(shape.isContourClosed(1));
    EXPECT_FALSE(shape.isContourClosed(2));

    struct Case {
        float x, y;
        bool  inside;
    };
    // the hole is the triangle (3, 3), (7, 3), (7, 7)
    for (const Case& c : {Case{1, 1, true}, Case{6, 4, false}, Case{4, 6, true}, Case{9, 9, true},
                          Case{-1, 5, false}, Case{5, 11, false}, Case{11, 5, false}}) {
        // (6, 4) has x above y and so lies in the triangle, outside the shape; (4, 6) is across
        // the diagonal and stays inside.
        EXPECT_EQ(shape.contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
    }
    EXPECT_FALSE(PShape().contains(0, 0));
    PShape group(GROUP);
    velumo_test::square(group, 0, 0, 10);
    // Set by hand after recording so that the kind alone decides: the square's points surround (5,
    // 5), yet a group answers false.
    group.kind = GROUP;
    EXPECT_FALSE(group.contains(5, 5));
}

TEST(PShapeRecording, EmptyRangesAreSkippedAndEndContourCanOpenAContour) {
    PShape shape;
    shape.beginShape(POLYGON);
    shape.beginContour(); // before any vertex: an empty first range
    shape.vertex(0, 0);
    shape.vertex(1, 0);
    shape.vertex(1, 1);
    shape.endContour(false);
    shape.endShape(true);
    ASSERT_EQ(shape.contour_ranges.size(), 1u);
    EXPECT_EQ(shape.contour_ranges[0].first, 0);
    EXPECT_EQ(shape.contour_ranges[0].count, 3);
    // The false given to endContour holds although endShape(true) came after it.
    EXPECT_FALSE(shape.isContourClosed(0));

    shape.endContour(true); // nothing recorded since beginShape: no effect on ranges
    shape.beginShape(LINES);
    shape.endContour(true); // no contour starts: nothing
    EXPECT_TRUE(shape.contour_start_closed.empty());
}

TEST(PShapeRecording, CurvedVerticesAddDetailPointsEndingOnTheirEndPoint) {
    PShape bezier;
    bezier.beginShape();
    bezier.vertex(0, 0);
    bezier.bezierVertex(10, 0, 20, 10, 30, 40);
    // One start point plus 20 detail points. A segment starts at the last vertex without repeating
    // it, so the second one brings the list to 41, not 42.
    ASSERT_EQ(bezier.vertices.size(), 21u);
    EXPECT_EQ(bezier.vertices.back().position[0], 30.0f);
    EXPECT_EQ(bezier.vertices.back().position[1], 40.0f);
    EXPECT_EQ(bezier.last_vertex, (Point3{30, 40, 0}));

    bezier.quadraticVertex(50, 50, 60, 40);
    ASSERT_EQ(bezier.vertices.size(), 41u);
    EXPECT_EQ(bezier.vertices.back().position[0], 60.0f);
    // the curve passes halfway between the control point and the chord
    EXPECT_NEAR(bezier.vertices[30].position[0], 0.25f * 30 + 0.5f * 50 + 0.25f * 60, 1e-4f);
    // Index 30 is the tenth of the 20 points that begin at index 21, so t = 0.5: x is 7.5 + 25 +
    // 15 = 47.5 and y is 10 + 25 + 10 = 45.
    EXPECT_NEAR(bezier.vertices[30].position[1], 0.25f * 40 + 0.5f * 50 + 0.25f * 40, 1e-4f);

    PShape curve;
    curve.beginShape();
    curve.curveVertex(0, 0);
    curve.curveVertex(10, 0);
    curve.curveVertex(20, 5);
    // A segment needs four points and runs between the middle two, so three calls add nothing. The
    // fourth adds 20 points from (10, 0) to (20, 5), and the next call moves on by one point.
    EXPECT_EQ(curve.vertices.size(), 0u);
    curve.curveVertex(30, 0);
    ASSERT_EQ(curve.vertices.size(), 20u);
    EXPECT_NEAR(curve.vertices.back().position[0], 20.0f, 1e-5f);
    EXPECT_NEAR(curve.vertices.back().position[1], 5.0f, 1e-5f);
    curve.curveVertex(40, 10);
    ASSERT_EQ(curve.vertices.size(), 40u);
    EXPECT_NEAR(curve.vertices.back().position[0], 30.0f, 1e-5f);
    EXPECT_NEAR(curve.vertices.back().position[1], 0.0f, 1e-5f);

    curve.bezier_detail = 0; // raised to one point per segment
    curve.bezierVertex(1, 1, 2, 2, 3, 3);
    EXPECT_EQ(curve.vertices.size(), 41u);
}

TEST(PShapeRecording, DepthIsSetByAnyNonZeroZAndNeverClearedByFlatVertices) {
    PShape shape;
    shape.vertex(1, 2, 3);
    shape.vertex(4, 5);
    EXPECT_TRUE(shape.has_depth);

    PShape flat;
    flat.vertex(1, 2, 0);
    EXPECT_FALSE(flat.has_depth);
    flat.setVertex(0, 1, 2, 5);
    EXPECT_TRUE(flat.has_depth);
}

TEST(PShapeRecording, VertexReadsOutOfRangeWarnWritesAreIgnoredSilently) {
    PShape shape;
    velumo_test::record(shape, {{0, 0}, {1, 0}, {0, 1}});
    velumo_test::LogCapture log;
    const Vertex neutral = shape.getVertex(-1);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("PShape::getVertex() index out of range"), std::string::npos);
    EXPECT_EQ(neutral.position[3], 1.0f);
    EXPECT_TRUE(velumo_test::color_is(neutral.color, {1, 1, 1, 1}));
    // Index 3 equals the vertex count, the first one past the end: it reads as 0 and warns a
    // second time.
    EXPECT_EQ(shape.getVertexX(3), 0.0f);
    EXPECT_EQ(log.warnings().size(), 2u);

    log.clear();
    const std::vector<Vertex> before = shape.vertices;
    shape.setVertex(99, 1, 1);
    shape.setNormal(3, 1, 1, 1);
    shape.setTextureUV(-1, 1, 1);
    EXPECT_TRUE(log.warnings().empty());
    ASSERT_EQ(shape.vertices.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(0, std::memcmp(&before[i], &shape.vertices[i], sizeof(Vertex)));
    }
    // A refused read leaves the outputs as the caller set them, so the 7 must survive.
    float x = 7, y = 7, z = 7;
    shape.getNormal(5, x, y, z);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(shape.getTextureU(5), 0.0f);

    shape.setTextureUV(1, 0.25f, 0.75f);
    EXPECT_EQ(shape.getTextureV(1), 0.75f);
    shape.normal(0, 0, 1);
    shape.vertex(2, 2);
    EXPECT_EQ(shape.getNormalZ(3), 1.0f);
}

TEST(PShapeRecording, BeginShapeOnAGroupResetsButKeepsTheGroup) {
    velumo_test::LogCapture log;
    PShape group(GROUP);
    group.beginShape(LINES);
    EXPECT_EQ(group.kind, GROUP);
    EXPECT_EQ(group.mode, LINES);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("PShape::beginShape() called on a GROUP shape; ignoring"), std::string::npos);
}

TEST(PShapeRecording, SetGeometryReplacesTheListAndForgetsContours) {
    PShape shape;
    square_with_hole(shape);
    std::vector<Vertex> triangle(3);
    triangle[1].position[0] = 1;
    triangle[2].position[2] = 2;
    shape.set_geometry(TRIANGLES, triangle);
    EXPECT_EQ(shape.kind, GEOMETRY);
    EXPECT_EQ(shape.mode, TRIANGLES);
    EXPECT_EQ(shape.vertices.size(), 3u);
    EXPECT_TRUE(shape.contour_ranges.empty());
    EXPECT_TRUE(shape.contour_starts.empty());
    EXPECT_FALSE(shape.closed);
    EXPECT_TRUE(shape.fill_enabled);
    EXPECT_FALSE(shape.stroke_enabled);
    EXPECT_TRUE(shape.has_depth);
}

// Contour ranges that no longer fit the vertex list (set by hand here) are
// skipped by the hit test; the sanitizer would report any read past the list.
TEST(PShapeRecording, RangesBeyondTheVertexListAreNeverRead) {
    PShape shape;
    velumo_test::square(shape, 0, 0, 10);
    // With four vertices only the first range fits: the second runs far past the end, the third
    // starts before 0 and the fourth starts one past the last index.
    shape.contour_ranges       = {{0, 4}, {2, 100}, {-1, 2}, {4, 1}};
    // One flag for four ranges, so index 1 has none and reads as open.
    shape.contour_range_closed = {true};
    EXPECT_TRUE(shape.contains(5, 5));
    EXPECT_FALSE(shape.isContourClosed(1));
}
