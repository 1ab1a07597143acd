/*
 * Checks the matrix of a shape and the boxes measured through such matrices. The transform tests
 * build a matrix by method calls and push single points through it, comparing with a small
 * tolerance because a quarter turn is not exact in floats. The bounds tests build small trees and
 * check what counts towards a group's box and when a change makes it dirty. A group's box is in
 * its own space: the matrices of its children count, its own does not.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "ShapeTestSupport.h"
#include "velumo/shapes/PShape.h"

using namespace velumo;

namespace {

constexpr float HALF_PI = 1.5707964f;

// The input w of 1 lets the translation part of the matrix act on the point. The resulting w is
// dropped, which is fine for the affine matrices built here.
Point3 apply(const Mat4& m, float x, float y, float z) {
    float out[4];
    transform_point_mat4(m, x, y, z, 1.0f, out);
    return {out[0], out[1], out[2]};
}

void expect_near(const Point3& actual, const Point3& expected) {
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-5f) << "component " << k;
}

} // namespace

TEST(PShapeTransform, TheNewestTransformActsFirstOnTheVertices) {
    PShape shape;
    shape.rotate(HALF_PI);
    shape.translate(10, 0, 0);
    // The newer translate takes the origin to (10, 0, 0) first, and the quarter turn then swings
    // it to (0, 10, 0). In the opposite order below, the turn leaves the origin in place and only
    // the shift shows.
    expect_near(apply(shape.matrix, 0, 0, 0), {0, 10, 0});

    PShape other;
    other.translate(10, 0);
    other.rotate(HALF_PI);
    expect_near(apply(other.matrix, 0, 0, 0), {10, 0, 0});
    expect_near(apply(other.matrix, 1, 0, 0), {10, 1, 0});

    other.resetMatrix();
    EXPECT_EQ(other.matrix, mat4_identity());
}

TEST(PShapeTransform, RotationsTurnTheUnitAxesAsTheirColumnsSay) {
    struct Case {
        const char* label;
        void (*turn)(PShape&);
        Point3 from, to;
    };
    // The axes (0, 0, 5) and (2, 0, 0) must turn points just as rotateZ and rotateX do, so the
    // length of an axis must not matter. scale(3) stretches z as well, while scale(2, 4) leaves z
    // alone.
    const Case cases[] = {
        {"x", [](PShape& s) { s.rotateX(HALF_PI); }, {0, 1, 0}, {0, 0, 1}},
        {"y", [](PShape& s) { s.rotateY(HALF_PI); }, {1, 0, 0}, {0, 0, -1}},
        {"z", [](PShape& s) { s.rotateZ(HALF_PI); }, {1, 0, 0}, {0, 1, 0}},
        {"axis (0, 0, 5)", [](PShape& s) { s.rotate(HALF_PI, 0, 0, 5); }, {1, 0, 0}, {0, 1, 0}},
        {"axis (2, 0, 0)", [](PShape& s) { s.rotate(HALF_PI, 2, 0, 0); }, {0, 1, 0}, {0, 0, 1}},
        {"scale", [](PShape& s) { s.scale(3); }, {1, 1, 1}, {3, 3, 3}},
        {"scale x y", [](PShape& s) { s.scale(2, 4); }, {1, 1, 1}, {2, 4, 1}},
        {"scale x y z", [](PShape& s) { s.scale(2, 4, 8); }, {1, 1, 1}, {2, 4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PShape shape;
        c.turn(shape);
        expect_near(apply(shape.matrix, c.from[0], c.from[1], c.from[2]), c.to);
    }
}

TEST(PShapeTransform, ARotationAboutNoAxisLeavesTheMatrixAlone) {
    PShape shape;
    shape.translate(3, 4, 5);
    const Mat4 before = shape.matrix;
    // Cleared by hand after translate(), so the last assertion shows that an ignored rotation does
    // not ask for a new measurement.
    shape.bounds_dirty = false;
    shape.rotate(1.0f, 0, 0, 0);
    shape.rotate(1.0f, NAN, 0, 0);
    EXPECT_EQ(shape.matrix, before);
    EXPECT_FALSE(shape.bounds_dirty);
}

TEST(PShapeBounds, AGroupMeasuresItsChildrenThroughTheirMatricesButNotItsOwn) {
    PShape  group(GROUP);
    PShape* child = new PShape(GROUP);
    PShape* leaf  = new PShape();
    velumo_test::square(*leaf, 0, 0, 5);
    child->addChild(leaf);
    child->translate(10, 0, 0);
    group.addChild(child);

    EXPECT_FLOAT_EQ(group.getWidth(), 5.0f);
    EXPECT_FLOAT_EQ(group.getHeight(), 5.0f);
    EXPECT_FLOAT_EQ(group.getDepth(), 0.0f);
    EXPECT_EQ(group.bounds_min, (Point3{10, 0, 0}));
    EXPECT_EQ(group.bounds_max, (Point3{15, 5, 0}));

    group.translate(100, 0, 0);
    group.update_bounds();
    EXPECT_EQ(group.bounds_min, (Point3{10, 0, 0}));

    // a change deep down reaches the group's box
    leaf->scale(2);
    EXPECT_EQ(group.bounds_dirty, true);
    // Scaling doubles the leaf's width from 5 to 10; the shift in its parent moves the box without
    // widening it.
    EXPECT_FLOAT_EQ(group.getWidth(), 10.0f);
}

TEST(PShapeBounds, InvisibleChildrenCountFlatEmptyOnesDoNot) {
    PShape  group(GROUP);
    PShape* hidden = new PShape();
    velumo_test::square(*hidden, 20, 20, 2);
    hidden->setVisible(false);
    PShape* empty = new PShape();
    empty->translate(-50, -50, 0);
    PShape* visible = new PShape();
    velumo_test::square(*visible, 0, 0, 1);
    group.addChild(hidden);
    group.addChild(empty);
    group.addChild(visible);
    EXPECT_EQ(group.bounds_min, (Point3{0, 0, 0}));
    // The bounds fields are read directly here, so the box has to be measured first; getWidth()
    // would do that by itself.
    group.update_bounds();
    EXPECT_EQ(group.bounds_min, (Point3{0, 0, 0}));
    // The hidden square reaches 20 + 2 = 22. Had the empty shape counted, its shift would have
    // pulled the minimum down to -50.
    EXPECT_EQ(group.bounds_max, (Point3{22, 22, 0}));
    EXPECT_EQ(empty->getWidth(), 0.0f);
    EXPECT_EQ(empty->bounds_max, (Point3{0, 0, 0}));
}

TEST(PShapeBounds, AnEmptyGroupOfEmptyGroupsIsAllZero) {
    PShape group(GROUP);
    group.addChild(new PShape(GROUP));
    group.translate(5, 5, 5);
    EXPECT_EQ(group.getWidth(), 0.0f);
    EXPECT_EQ(group.bounds_min, (Point3{0, 0, 0}));
    EXPECT_FALSE(group.bounds_dirty);
}
