/*
 * Draws PShape objects on a surface that records what it is handed, and checks those records
 * instead of pixels. One draw may submit a fill and then its outlines, each as a separate record
 * with its own mode, vertices, style and matrix. Summaries condense a record to mode, kind, open
 * or closed, and vertex count. Where the tessellator is free to choose the triangles, tests
 * measure area and coverage rather than exact vertices. Records pile up on the surface, so a test
 * that draws again clears them first.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "ShapeTestSupport.h"
#include "graphics/core/ShapeRecords.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/shapes/PShape.h"
#include "velumo/shapes/ShapeFunctions.h"

using namespace velumo;
using velumo_test::color_is;
using velumo_test::summaries;

namespace {

class PShapeDraw : public ::testing::Test {
protected:
    velumo_test::DrawingSurface surface;
    // A reference into surface, so it must stay declared after it: members are initialised in
    // declaration order.
    std::vector<UShape>&        shapes = surface.shapes();
};

// true when the point lies inside (or on) one of the triangles
bool covered(const std::vector<Vertex>& triangles, float x, float y) {
    // Takes vertices in threes; the bound i + 2 leaves out an incomplete last triangle and copes
    // with an empty list.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const float* a = triangles[i].position;
        const float* b = triangles[i + 1].position;
        const float* c = triangles[i + 2].position;
        // Each value tells by its sign on which side of an edge the point lies. For (0,0), (10,0),
        // (0,10) and the point (1,1) they are 10, 80 and 10, so it is inside. For the point (11,0)
        // they are 0, -10 and 110, and the mixed signs put it outside.
        const float  d1 = (x - b[0]) * (a[1] - b[1]) - (a[0] - b[0]) * (y - b[1]);
        const float  d2 = (x - c[0]) * (b[1] - c[1]) - (b[0] - c[0]) * (y - c[1]);
        const float  d3 = (x - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (y - a[1]);
        const bool   negative = d1 < 0 || d2 < 0 || d3 < 0;
        const bool   positive = d1 > 0 || d2 > 0 || d3 > 0;
        // Only mixed signs rule a point out, so either winding works and a zero, meaning on the
        // edge's line, does not count against it.
        if (!(negative && positive)) return true;
    }
    return false;
}

float area(const std::vector<Vertex>& triangles) {
    float sum = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const float* a = triangles[i].position;
        const float* b = triangles[i + 1].position;
        const float* c = triangles[i + 2].position;
        // Half the cross product of two edges. The absolute value is taken per triangle, so
        // opposite windings cannot cancel out; overlapping triangles, on the other hand, count
        // twice.
        sum += std::abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    }
    return sum;
}

} // namespace

TEST_F(PShapeDraw, APolygonOfFourGivesSixTriangleVerticesAndAClosedOutlineOfFour) {
    PShape shape;
    velumo_test::square(shape, 0, 0, 10);
    shape.fill(255.0f, 0.0f, 0.0f);
    shape.stroke(0.0f, 0.0f, 255.0f);
    shape.strokeWeight(3.0f);
    shape.strokeJoin(STROKE_JOIN_MITER);
    shape.draw(&surface);
    // The fill is recorded before the outline, so the outline lies over it; the indices 0 and 1
    // below rely on that order.
    ASSERT_EQ(summaries(shapes), (std::vector<std::string>{"17 fill open 6", "22 stroke closed 4"}));

    const UShape& fill = shapes[0];
    // The sum of the triangles equals the 10 by 10 square, so nothing is missing or covered twice.
    EXPECT_FLOAT_EQ(area(fill.vertices), 100.0f);
    for (const Vertex& v : fill.vertices) EXPECT_TRUE(color_is(v.color, {1, 0, 0, 1}));
    EXPECT_FALSE(fill.transparent);
    EXPECT_EQ(fill.texture_id, 0);

    const UShape& outline = shapes[1];
    for (const Vertex& v : outline.vertices) EXPECT_TRUE(color_is(v.color, {0, 0, 1, 1}));
    EXPECT_EQ(outline.stroke_weight, 3.0f);
    EXPECT_EQ(outline.stroke_join, STROKE_JOIN_MITER);
    // No cap was set on the shape, so this is its default.
    EXPECT_EQ(outline.stroke_cap, STROKE_CAP_BUTT);
    EXPECT_EQ(velumo_test::positions(outline)[2], (velumo_test::Point{10, 10, 0}));
}

TEST_F(PShapeDraw, AHoleGivesOneFillThatLeavesItOpenAndTwoOutlines) {
    PShape shape;
    shape.beginShape(POLYGON);
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) shape.vertex(x, y);
    shape.beginContour();
    for (auto [x, y] : {std::pair{3, 3}, {7, 3}, {7, 7}, {3, 7}}) shape.vertex(x, y);
    shape.endContour(false);
    shape.endShape(true);
    shape.stroke(0.0f);
    shape.draw(&surface);
    // The ring has eight corners and needs eight triangles, hence 24 vertices. Each outline keeps
    // its own closing flag: endShape(true) closes the outer one, endContour(false) leaves the
    // hole's open.
    ASSERT_EQ(summaries(shapes),
              (std::vector<std::string>{"17 fill open 24", "22 stroke closed 4", "22 stroke open 4"}));
    // The outer 10 by 10 less the hole of 4 by 4: 100 - 16 = 84.
    EXPECT_FLOAT_EQ(area(shapes[0].vertices), 84.0f);
    // The middle of the hole must be bare, while (1, 5), between the outer edge and the hole, must
    // be filled.
    EXPECT_FALSE(covered(shapes[0].vertices, 5, 5));
    EXPECT_TRUE(covered(shapes[0].vertices, 1, 5));
    EXPECT_EQ(velumo_test::positions(shapes[2])[0], (velumo_test::Point{3, 3, 0}));
}

// The crossing of a bow tie is a vertex the tessellator makes; it must not
// come out in the default white.
TEST_F(PShapeDraw, ABowTiesCrossingTakesAColourInterpolatedAlongTheCrossingEdges) {
    PShape shape;
    shape.beginShape(POLYGON);
    shape.fill(255.0f, 0.0f, 0.0f);
    shape.vertex(0, 0);
    shape.fill(0.0f, 0.0f, 255.0f);
    shape.vertex(10, 10);
    shape.fill(255.0f, 0.0f, 0.0f);
    shape.vertex(10, 0);
    shape.fill(0.0f, 0.0f, 255.0f);
    shape.vertex(0, 10);
    shape.endShape(true);
    // fill() recolours every vertex, so the corners are set one by one
    shape.setFill(0, color(255, 0, 0));
    shape.setFill(1, color(0, 0, 255));
    shape.setFill(2, color(255, 0, 0));
    shape.setFill(3, color(0, 0, 255));
    shape.draw(&surface);
    ASSERT_EQ(shapes.size(), 1u);
    const std::vector<Vertex>& fill = shapes[0].vertices;
    // The bow tie comes apart into two triangles that meet at the crossing, which therefore
    // appears twice among the six vertices.
    ASSERT_EQ(fill.size(), 6u);
    int crossings = 0;
    for (const Vertex& v : fill) {
        if (std::abs(v.position[0] - 5) < 1e-4f && std::abs(v.position[1] - 5) < 1e-4f) {
            ++crossings;
            // The edges (0,0)-(10,10) and (10,0)-(0,10) both run from red to blue and meet at
            // their midpoint (5,5), so the new vertex takes half of each colour.
            EXPECT_TRUE(color_is(v.color, {0.5f, 0, 0.5f, 1}, 1e-3f));
        } else {
            EXPECT_TRUE(color_is(v.color, {1, 0, 0, 1}) || color_is(v.color, {0, 0, 1, 1}));
        }
    }
    EXPECT_EQ(crossings, 2);
}

TEST_F(PShapeDraw, ShapesOfLinesAndPointsAreNeverFilled) {
    for (int mode : {LINES, LINE_STRIP, POINTS}) {
        // The surface outlives each round of the loop, so the previous mode's record has to go
        // first.
        shapes.clear();
        PShape shape;
        velumo_test::record(shape, {{0, 0}, {5, 5}, {10, 0}, {15, 5}}, mode, false);
        shape.stroke(0.0f);
        shape.draw(&surface);
        ASSERT_EQ(summaries(shapes), (std::vector<std::string>{std::to_string(mode) + " stroke open 4"}));
    }
}

TEST_F(PShapeDraw, OtherModesReachTheRendererInTheirOwnMode) {
    PShape shape;
    velumo_test::record(shape, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, QUADS, true);
    shape.draw(&surface);
    // The four vertices arrive untouched and still closed, not split into triangles like a
    // polygon's.
    EXPECT_EQ(summaries(shapes), (std::vector<std::string>{"20 fill closed 4"}));
}

TEST_F(PShapeDraw, WithStyleDisabledTheGraphicsStyleAppliesButJoinAndCapStayTheShapes) {
    PShape shape;
    velumo_test::square(shape, 0, 0, 1);
    // A style of the shape's own that must not show once disableStyle() has run.
    shape.fill(0.0f);
    shape.strokeCap(STROKE_CAP_ROUND);
    shape.disableStyle();
    surface.fill_color     = {0.2f, 0.4f, 0.6f, 0.5f};
    surface.stroke_color   = {1, 1, 0, 1};
    surface.stroke_enabled = true;
    surface.stroke_weight  = 6.0f;
    shape.draw(&surface);
    ASSERT_EQ(shapes.size(), 2u);
    for (const Vertex& v : shapes[0].vertices) EXPECT_TRUE(color_is(v.color, {0.2f, 0.4f, 0.6f, 0.5f}));
    // Follows from the alpha of 0.5 in the surface's fill colour.
    EXPECT_TRUE(shapes[0].transparent);
    for (const Vertex& v : shapes[1].vertices) EXPECT_TRUE(color_is(v.color, {1, 1, 0, 1}));
    EXPECT_EQ(shapes[1].stroke_weight, 6.0f);
    EXPECT_EQ(shapes[1].stroke_cap, STROKE_CAP_ROUND);

    shapes.clear();
    // With its style disabled the shape also obeys the surface's switches, so with both off
    // nothing is submitted.
    surface.fill_enabled   = false;
    surface.stroke_enabled = false;
    shape.draw(&surface);
    EXPECT_TRUE(shapes.empty());
}

TEST_F(PShapeDraw, AGroupDrawsItsVisibleChildrenInOrderUnderTheCombinedMatrices) {
    PShape group(GROUP);
    group.translate(100, 0, 0);
    PShape* first  = new PShape();
    PShape* hidden = new PShape();
    PShape* last   = new PShape();
    velumo_test::record(*first, {{0, 0}, {1, 1}}, LINES, false);
    velumo_test::square(*hidden, 0, 0, 1);
    velumo_test::record(*last, {{0, 0}, {1, 0}, {0, 1}}, TRIANGLES, false);
    first->stroke(0.0f);
    first->translate(0, 10, 0);
    hidden->setVisible(false);
    group.addChild(first);
    group.addChild(hidden);
    group.addChild(last);
    // Moves only z, the group only x and the first child only y, so each entry of the combined
    // matrix names its source.
    translate_mat4(surface.model_matrix, 0, 0, 7);

    group.draw(&surface);
    // Two records for three children: the hidden one is left out and the others keep the order in
    // which they were added.
    ASSERT_EQ(summaries(shapes), (std::vector<std::string>{"24 stroke open 2", "17 fill open 3"}));
    const Mat4& m = shapes[0].model_matrix;
    // Elements 12 to 14 hold the translation: 100 from the group, 10 from the child and 7 from the
    // surface.
    EXPECT_EQ(m[12], 100.0f);
    EXPECT_EQ(m[13], 10.0f);
    EXPECT_EQ(m[14], 7.0f);
    // The first child's shift of 10 must not carry over to its sibling.
    EXPECT_EQ(shapes[1].model_matrix[13], 0.0f);

    shapes.clear();
    Mat4 parent = mat4_identity();
    // A matrix passed in takes the place of the surface's own, so the 7 in z disappears.
    group.draw(&surface, parent);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].model_matrix[14], 0.0f);

    shapes.clear();
    group.setVisible(false);
    group.draw(&surface);
    // Made visible again so that the next call is stopped by the null surface and not by the
    // hidden group.
    group.setVisible(true);
    group.draw(nullptr);
    PShape().draw(&surface);
    EXPECT_TRUE(shapes.empty());
}

TEST_F(PShapeDraw, PerVertexStrokeColoursApplyOnlyWhileTheyMatchTheVertexCount) {
    PShape shape;
    velumo_test::record(shape, {{0, 0}, {1, 0}, {1, 1}}, LINE_STRIP, false);
    // Only vertex 1 gets a colour; its neighbours keep the shape's black stroke.
    shape.setStroke(1, color(255, 0, 0));
    shape.draw(&surface);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_TRUE(color_is(shapes[0].vertices[0].color, {0, 0, 0, 1}));
    EXPECT_TRUE(color_is(shapes[0].vertices[1].color, {1, 0, 0, 1}));

    shapes.clear();
    shape.vertex(2, 2);
    shape.draw(&surface);
    ASSERT_EQ(shapes.size(), 1u);
    // With a fourth vertex the three colours no longer match the count, so the whole line falls
    // back to the shape's stroke and vertex 1 turns black.
    EXPECT_TRUE(color_is(shapes[0].vertices[1].color, {0, 0, 0, 1}));
}

TEST_F(PShapeDraw, ATintMultipliesTheFillOfATexturedShapeOnly) {
    PShape shape;
    velumo_test::record(shape, {{0, 0}, {1, 0}, {0, 1}}, TRIANGLES, false);
    shape.fill(255.0f, 255.0f, 255.0f);
    shape.tint(255.0f, 128.0f, 0.0f, 128.0f);
    shape.draw(&surface);
    // Without a texture the tint is ignored, its alpha included, so the fill stays white and
    // opaque.
    EXPECT_TRUE(color_is(shapes[0].vertices[0].color, {1, 1, 1, 1}));
    EXPECT_FALSE(shapes[0].transparent);

    shapes.clear();
    PImage image;
    // An empty image is enough to make the shape count as textured.
    shape.texture(&image);
    shape.setTint(2, color(0, 255, 0, 255));
    shape.draw(&surface);
    ASSERT_EQ(shapes.size(), 1u);
    // White times the tint: 255 gives 1, 128 gives 128/255 and 0 gives 0. Vertex 2 has a tint of
    // its own, which replaces the shape's.
    EXPECT_TRUE(color_is(shapes[0].vertices[0].color, {1, 128.0f / 255, 0, 128.0f / 255}));
    EXPECT_TRUE(color_is(shapes[0].vertices[2].color, {0, 1, 0, 1}));
    EXPECT_TRUE(shapes[0].transparent);
    EXPECT_EQ(shapes[0].texture_id, 0); // the base graphics keeps no textures
}

TEST_F(PShapeDraw, AFillThatTessellatesToNothingStillHasItsOutline) {
    PShape shape;
    // The three points lie on one line, so there is no area to fill, but the outline does not
    // depend on the fill's result.
    velumo_test::record(shape, {{0, 0}, {5, 0}, {10, 0}});
    shape.stroke(0.0f);
    shape.draw(&surface);
    EXPECT_EQ(summaries(shapes), (std::vector<std::string>{"22 stroke closed 3"}));

    shapes.clear();
    PShape broken;
    // A coordinate that is not a number makes the fill fail. No stroke is set, so no outline is
    // recorded in its place.
    velumo_test::record(broken, {{0, 0}, {NAN, 0}, {10, 10}});
    velumo_test::LogCapture log;
    broken.draw(&surface);
    broken.draw(&surface);
    EXPECT_TRUE(shapes.empty());
    // Two failing draws may log one warning at the most, so a shape drawn each frame cannot flood
    // the log.
    EXPECT_LE(log.warnings().size(), 1u);
    // the tessellator still works for the next shape
    PShape fine;
    velumo_test::square(fine, 0, 0, 2);
    fine.draw(&surface);
    EXPECT_EQ(summaries(shapes), (std::vector<std::string>{"17 fill open 6"}));
}

// Contour ranges that do not fit the vertex list are never followed.
TEST_F(PShapeDraw, OutlinesAndFillsSkipRangesBeyondTheVertexList) {
    PShape shape;
    velumo_test::square(shape, 0, 0, 10);
    // Only the first range fits the four vertices; the second reaches far past the end and the
    // third starts below zero.
    shape.contour_ranges       = {{0, 4}, {3, 50}, {-2, 3}};
    shape.contour_range_closed = {true, true, true};
    shape.stroke(0.0f);
    shape.draw(&surface);
    // The same result as for a plain square, so the bad ranges disturb neither the fill nor the
    // good outline.
    EXPECT_EQ(summaries(shapes), (std::vector<std::string>{"17 fill open 6", "22 stroke closed 4"}));
}

// Without a vertex buffer on this graphics the fill is drawn the immediate way.
TEST_F(PShapeDraw, TheVertexBufferRouteIsOnlyTakenOnOpenGLRenderers) {
    PShape shape;
    velumo_test::square(shape, 0, 0, 10);
    shape.setUseVertexBuffer(true);
    shape.draw(&surface);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].vertex_buffer, nullptr);
    EXPECT_EQ(shapes[0].vertices.size(), 6u);
    // Asking for a buffer must not create one here, neither on the record nor on the shape.
    EXPECT_EQ(shape.vertex_buffer, nullptr);
}

TEST(PShapeFillTriangles, PolygonsAndTrianglesCanBeKeptOtherModesCannot) {
    PShape polygon;
    velumo_test::square(polygon, 0, 0, 4);
    // A corner with zero alpha still counts as geometry: the square keeps its six vertices and its
    // area of 4 by 4.
    polygon.setFill(0, color(0, 0, 0, 0));
    const PShape::FillTriangles from_polygon = polygon.build_fill_triangles();
    EXPECT_TRUE(from_polygon.usable);
    EXPECT_EQ(from_polygon.vertices.size(), 6u);
    EXPECT_FLOAT_EQ(area(from_polygon.vertices), 16.0f);

    PShape triangles;
    velumo_test::record(triangles, {{0, 0}, {1, 0}, {0, 1}}, TRIANGLES, false);
    EXPECT_TRUE(triangles.build_fill_triangles().usable);
    EXPECT_EQ(triangles.build_fill_triangles().vertices.size(), 3u);

    PShape strip;
    velumo_test::record(strip, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, TRIANGLE_STRIP, false);
    // A strip's vertices are shared between neighbouring triangles, so they do not form a plain
    // list of threes, and the result is marked unusable.
    EXPECT_FALSE(strip.build_fill_triangles().usable);
}
