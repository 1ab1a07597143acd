/*
 * Checks how a primitive type and its parameter list become baked vertices, a drawing mode and a
 * style. The main test walks a table whose rows hold the input, the expected state and a few
 * sample vertices. The others cover an unsupported type, a primitive baked over an earlier
 * recording, and the ownership of new shapes. Results of createShape() go into a unique_ptr
 * because the caller has to free them.
 */
#include <array>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "velumo/shapes/PShape.h"
#include "velumo/shapes/ShapeFunctions.h"

using namespace velumo;

namespace {

constexpr float PI = 3.14159265f;

// One table row: the arguments for createShape() and the state they must lead to. The vertex index
// in checks is stored as a float beside the coordinates and cast back to size_t, which is exact
// for such small numbers.
struct PrimitiveCase {
    const char*        label;
    int                type;
    std::vector<float> params;
    int                mode;
    bool               closed;
    bool               fill;
    size_t             vertex_count;
    // (index, x, y, z) of vertices to check
    std::vector<std::array<float, 4>> checks;
};

} // namespace

TEST(PShapePrimitives, EachTypeBakesItsVerticesModeAndStyle) {
    // Ellipses and arcs take centre, width and height, so {0, 0, 100, 50} has radii 50 and 25; its
    // 36 vertices are 10 degrees apart, which puts vertex 9 at 90 degrees, (0, 25). A half turn
    // takes 37 points with both ends, and a pie puts the centre in front as vertex 0, hence 38. An
    // arc mode of 26.9 is cut to 26. A line needs all six values to be spatial, and coordinates
    // missing from a quad count as 0.
    const std::vector<PrimitiveCase> cases{
        {"rect", RECT, {10, 20, 30, 40}, POLYGON, true, true, 4,
         {{0, 10, 20, 0}, {1, 40, 20, 0}, {2, 40, 60, 0}, {3, 10, 60, 0}}},
        {"ellipse", ELLIPSE, {0, 0, 100, 50}, POLYGON, true, true, 36, {{0, 50, 0, 0}, {9, 0, 25, 0}}},
        {"pie without mode", ARC, {0, 0, 2, 2, 0, PI}, POLYGON, true, true, 38,
         {{0, 0, 0, 0}, {1, 1, 0, 0}, {37, -1, 0, 0}}},
        {"open arc", ARC, {0, 0, 2, 2, 0, PI, 25}, POLYGON, false, false, 37, {{0, 1, 0, 0}}},
        {"chord, mode truncated", ARC, {0, 0, 2, 2, 0, PI, 26.9f}, POLYGON, true, true, 37, {{0, 1, 0, 0}}},
        {"pie", ARC, {4, 5, 2, 2, 0, PI, 27}, POLYGON, true, true, 38, {{0, 4, 5, 0}}},
        {"arc with a NaN mode is open", ARC, {0, 0, 2, 2, 0, PI, NAN}, POLYGON, false, false, 37, {}},
        {"point without parameters", POINT, {}, POINTS, false, false, 1, {{0, 0, 0, 0}}},
        {"point in space", POINT, {1, 2, 3}, POINTS, false, false, 1, {{0, 1, 2, 3}}},
        {"line of five is flat", LINE, {1, 2, 3, 4, 5}, LINES, false, false, 2, {{0, 1, 2, 0}, {1, 3, 4, 0}}},
        {"line of six is spatial", LINE, {1, 2, 3, 4, 5, 6}, LINES, false, false, 2, {{0, 1, 2, 3}, {1, 4, 5, 6}}},
        {"triangle", TRIANGLE, {0, 0, 4, 0, 0, 3}, POLYGON, true, true, 3, {{2, 0, 3, 0}}},
        {"quad with a short list", QUAD, {1, 1, 2, 2, 3, 3}, POLYGON, true, true, 4, {{2, 3, 3, 0}, {3, 0, 0, 0}}},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<PShape> shape(createShape(c.type, c.params));
        EXPECT_EQ(shape->kind, PRIMITIVE);
        EXPECT_EQ(shape->primitive_type, c.type);
        EXPECT_EQ(shape->mode, c.mode);
        EXPECT_EQ(shape->closed, c.closed);
        EXPECT_EQ(shape->fill_enabled, c.fill);
        EXPECT_TRUE(shape->stroke_enabled);
        // This check has to stop the test when it fails, because the loop below indexes into the
        // vertices.
        ASSERT_EQ(shape->vertices.size(), c.vertex_count);
        for (const auto& check : c.checks) {
            const Vertex& v = shape->vertices[static_cast<size_t>(check[0])];
            EXPECT_NEAR(v.position[0], check[1], 1e-5f) << "vertex " << check[0];
            EXPECT_NEAR(v.position[1], check[2], 1e-5f) << "vertex " << check[0];
            EXPECT_NEAR(v.position[2], check[3], 1e-5f) << "vertex " << check[0];
        }
    }
}

TEST(PShapePrimitives, AnUnknownTypeWarnsOnceAndLeavesAnEmptyGeometryThatKeepsItsParameters) {
    velumo_test::LogCapture log;
    std::unique_ptr<PShape> shape(createShape(251, {7, 8}));
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("PShape::set_primitive() unsupported primitive kind; only 2D primitives "
                                     "(POINT/LINE/TRIANGLE/QUAD/RECT/ELLIPSE/ARC) are baked in this build"),
              std::string::npos);
    EXPECT_EQ(shape->kind, GEOMETRY);
    EXPECT_TRUE(shape->vertices.empty());
    EXPECT_TRUE(shape->fill_enabled);
    EXPECT_TRUE(shape->stroke_enabled);
    EXPECT_EQ(shape->getParam(0), 7.0f);
    EXPECT_EQ(log.warnings().size(), 1u);

    // The list {7, 8} ends at index 1, so index 2 answers 0 and logs the second warning; the valid
    // read of index 0 above logged none.
    EXPECT_EQ(shape->getParam(2), 0.0f);
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_NE(log.warnings()[1].find("PShape::getParam() index out of range"), std::string::npos);
}

// A primitive given to a shape recorded with contours: the old ranges would
// describe vertices that are gone.
TEST(PShapePrimitives, BakingForgetsContoursAndCurveVerticesOfAnEarlierRecording) {
    PShape shape;
    shape.beginShape(POLYGON);
    for (int i = 0; i < 6; ++i) shape.vertex(static_cast<float>(i), static_cast<float>(i * i));
    shape.beginContour();
    for (int i = 0; i < 6; ++i) shape.vertex(static_cast<float>(i), 1.0f);
    shape.curveVertex(1, 1);
    shape.endShape(true);
    ASSERT_FALSE(shape.contour_ranges.empty());

    shape.set_primitive(TRIANGLE, {0, 0, 4, 0, 0, 4});
    EXPECT_TRUE(shape.contour_ranges.empty());
    EXPECT_TRUE(shape.contour_range_closed.empty());
    EXPECT_TRUE(shape.contour_starts.empty());
    EXPECT_TRUE(shape.curve_vertices.empty());
    // The point (1, 1) lies inside the triangle (0, 0), (4, 0), (0, 4) because 1 + 1 is less than
    // 4, so the hit test must be using the new vertices.
    EXPECT_TRUE(shape.contains(1, 1));
    EXPECT_TRUE(shape.isContourClosed(0));
}

TEST(PShapePrimitives, CreateShapeFormsAnswerNewShapesTheCallerOwns) {
    std::unique_ptr<PShape> empty(createShape());
    std::unique_ptr<PShape> group(createShape(GROUP));
    EXPECT_EQ(empty->kind, GEOMETRY);
    EXPECT_EQ(group->kind, GROUP);
    EXPECT_NE(empty.get(), group.get());
}
