/*
 * Checks the style and vertex state of single shapes: defaults, fill and stroke setters,
 * per-vertex values and the flags that ask for recomputation. Tests change a shape through its
 * methods and then read its fields directly. geometry_changed stands for vertex data to rebuild,
 * bounds_dirty for a box to measure again, and the latter also spreads to the parent group. Some
 * tests clear a flag by hand so that a later assertion shows which call set it.
 */
#include <gtest/gtest.h>

#include "ShapeTestSupport.h"
#include "support/LogCapture.h"
#include "velumo/shapes/PShape.h"

using namespace velumo;
using velumo_test::color_is;

TEST(PShapeModel, NewShapeHasFillWithoutOutlineAndDirtyZeroBounds) {
    PShape shape;
    EXPECT_EQ(shape.kind, GEOMETRY);
    EXPECT_EQ(shape.mode, POLYGON);
    EXPECT_TRUE(shape.fill_enabled);
    EXPECT_FALSE(shape.stroke_enabled);
    EXPECT_EQ(shape.fill_color, (ColorRGBA{1, 1, 1, 1}));
    EXPECT_EQ(shape.stroke_color, (ColorRGBA{0, 0, 0, 1}));
    EXPECT_EQ(shape.matrix, mat4_identity());
    EXPECT_EQ(shape.bounds_min, (Point3{0, 0, 0}));
    EXPECT_EQ(shape.bounds_max, (Point3{0, 0, 0}));
    EXPECT_TRUE(shape.bounds_dirty);
    EXPECT_EQ(shape.stroke_join, 52);
    EXPECT_EQ(shape.stroke_cap, 64);
    EXPECT_EQ(PShape(GROUP).kind, GROUP);
}

TEST(PShapeModel, FillRecoloursEveryVertexInTheColourMode) {
    PShape shape;
    velumo_test::record(shape, {{0, 0}, {1, 0}, {0, 1}});
    shape.fill(128.0f);
    // On the default range of 255, 128 gives 128 / 255 = 0.50196, and alpha stays opaque.
    for (const Vertex& v : shape.vertices) EXPECT_TRUE(color_is(v.color, {0.50196f, 0.50196f, 0.50196f, 1.0f}));

    shape.colorMode(HSB, 100.0f);
    // With all ranges at 100, a hue of 50 lies half way round the colour circle, which is cyan (0,
    // 1, 1).
    shape.fill(50.0f, 100.0f, 100.0f);
    EXPECT_TRUE(color_is(shape.fill_color.data(), {0, 1, 1, 1}));
    EXPECT_TRUE(color_is(shape.vertices[2].color, {0, 1, 1, 1}));

    // vertices added later take the current fill colour
    shape.setFill(color(255, 0, 0));
    shape.vertex(5, 5);
    EXPECT_TRUE(color_is(shape.vertices.back().color, {1, 0, 0, 1}));
}

TEST(PShapeModel, PerVertexStrokeListIsRefilledWhenTheVertexCountChanged) {
    PShape shape;
    velumo_test::record(shape, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    shape.stroke_enabled = false;
    const PackedColor c  = color(10, 20, 30);
    const PackedColor d  = color(40, 50, 60);
    const PackedColor s  = color_pack(0, 0, 0, 1); // the default stroke colour

    // Writing one slot brings the list to one entry per vertex, the others taking the shape's own
    // stroke colour, and turns the outline back on.
    shape.setStroke(1, c);
    ASSERT_EQ(shape.vertex_stroke_colors.size(), 4u);
    EXPECT_TRUE(shape.stroke_enabled);
    EXPECT_EQ(shape.getStroke(0), s);
    EXPECT_EQ(shape.getStroke(1), c);
    EXPECT_EQ(shape.getStroke(3), s);

    shape.vertex(2, 2);
    // Four entries no longer match five vertices, so the whole list is refilled with the shape's
    // colour before slot 0 is written.
    shape.setStroke(0, d);
    ASSERT_EQ(shape.vertex_stroke_colors.size(), 5u);
    EXPECT_EQ(shape.getStroke(0), d);
    EXPECT_EQ(shape.getStroke(1), s); // the earlier value is gone
    EXPECT_EQ(shape.getStroke(4), s);

    // outside the vertex list: nothing is written
    shape.setStroke(5, c);
    shape.setStroke(-1, c);
    EXPECT_EQ(shape.vertex_stroke_colors.size(), 5u);
}

TEST(PShapeModel, GettersOutsideTheirListAnswerTheShapesOwnValue) {
    PShape shape;
    velumo_test::record(shape, {{0, 0}, {1, 0}, {0, 1}});
    shape.setStroke(color(1, 2, 3));
    shape.setStrokeWeight(4.0f);
    EXPECT_EQ(shape.getStroke(7), color(1, 2, 3));
    EXPECT_EQ(shape.getStrokeWeight(0), 4.0f); // list empty
    EXPECT_EQ(shape.getShininess(-3), 64.0f);
    EXPECT_EQ(shape.getAmbient(0), color_pack(0.5f, 0.5f, 0.5f, 1.0f));

    shape.setFill(1, color(9, 8, 7));
    EXPECT_EQ(shape.getFill(1), color(9, 8, 7));
    // Index 3 is one past the last of three vertices, so the shape's white fill answers.
    EXPECT_EQ(shape.getFill(3), color_pack(1, 1, 1, 1));

    shape.setStrokeWeight(2, 7.0f);
    EXPECT_EQ(shape.getStrokeWeight(2), 7.0f);
    EXPECT_EQ(shape.getStrokeWeight(0), 4.0f);
    shape.setStrokeWeight(1.0f); // the whole-shape form forgets the per-vertex weights
    EXPECT_EQ(shape.getStrokeWeight(2), 1.0f);
}

TEST(PShapeModel, FillChangesMarkGeometryButNotBounds) {
    PShape group(GROUP);
    auto*  child = new PShape();
    velumo_test::square(*child, 0, 0, 5);
    group.addChild(child);
    group.update_bounds();
    child->geometry_changed = false;
    ASSERT_FALSE(group.bounds_dirty);

    child->fill(10.0f);
    EXPECT_TRUE(child->geometry_changed);
    EXPECT_FALSE(child->bounds_dirty);
    EXPECT_FALSE(group.bounds_dirty);

    child->stroke(10.0f); // style only
    // Cleared between the two calls, so the assertion below speaks for strokeWeight() alone.
    child->geometry_changed = false;
    child->strokeWeight(3.0f);
    EXPECT_FALSE(child->geometry_changed);

    child->setVertex(2, 8, 8);
    EXPECT_TRUE(child->bounds_dirty);
    EXPECT_TRUE(group.bounds_dirty);
    // Moving a corner to (8, 8) stretches the box from 0..5 to 0..8, and getWidth() measures a
    // dirty box again before it answers.
    EXPECT_FLOAT_EQ(group.getWidth(), 8.0f);
}

TEST(PShapeModel, TurningTheVertexBufferOffForgetsItAndOnRequestsARebuild) {
    PShape shape;
    shape.geometry_changed = false;
    shape.setUseVertexBuffer(true);
    EXPECT_TRUE(shape.use_vertex_buffer);
    EXPECT_TRUE(shape.geometry_changed);
    shape.setUseVertexBuffer(false);
    EXPECT_FALSE(shape.use_vertex_buffer);
    EXPECT_EQ(shape.vertex_buffer, nullptr);
}
