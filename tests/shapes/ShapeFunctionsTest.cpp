/*
 * Draws shapes onto a test surface and reads back the model matrix recorded for each, then checks
 * how files and vertex lists are turned into shapes. The fixture points the global `g` at its own
 * surface, so a call to shape() ends up in surface.shapes(). That list grows until cleared, so a
 * test that draws repeatedly clears it before looking at entry 0. The LoadShape tests need no
 * surface and read the captured warnings instead.
 */
#include <memory>

#include <gtest/gtest.h>

#include "ShapeTestSupport.h"
#include "graphics/core/ShapeRecords.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/shapes/ShapeFunctions.h"

using namespace velumo;

namespace {

// `g` is this test's surface for its duration
class ShapeFunctions : public ::testing::Test {
protected:
    velumo_test::DrawingSurface surface;

    // `g` is a raw pointer to a member of the fixture, so TearDown has to null it before the
    // surface is destroyed.
    void SetUp() override { g = &surface; }
    void TearDown() override { g = nullptr; }
};

} // namespace

TEST_F(ShapeFunctions, PlacingAShapeByShapeModeTranslatesAndScalesAroundTheDraw) {
    // a 20 x 10 shape whose box starts at (5, 5)
    std::unique_ptr<PShape> s(createShape(RECT, {5, 5, 20, 10}));
    struct Case {
        int   mode;
        float x, y, w, h;
        float tx, ty, sx, sy;
    };
    // The scale is the drawn size over the box size: 40 / 20 = 2 and 30 / 10 = 3. CENTER moves the
    // corner back by half the drawn size, 10 - 40 / 2 = -10 and 20 - 30 / 2 = 5. CORNERS takes the
    // last two numbers as the opposite corner, so 50 - 10 = 40 and 50 - 20 = 30 give the same
    // scale.
    const Case cases[] = {
        {CORNER, 10, 20, 40, 30, 10, 20, 2, 3},
        {CENTER, 10, 20, 40, 30, -10, 5, 2, 3},
        {CORNERS, 10, 20, 50, 50, 10, 20, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        surface.shapes().clear();
        surface.shape_mode = c.mode;
        shape(s.get(), c.x, c.y, c.w, c.h);
        ASSERT_FALSE(surface.shapes().empty());
        // Column-major layout: 12 and 13 hold the translation, 0 and 5 the x and y scale.
        const Mat4& m = surface.shapes()[0].model_matrix;
        EXPECT_FLOAT_EQ(m[12], c.tx);
        EXPECT_FLOAT_EQ(m[13], c.ty);
        EXPECT_FLOAT_EQ(m[0], c.sx);
        EXPECT_FLOAT_EQ(m[5], c.sy);
        EXPECT_EQ(surface.model_matrix, mat4_identity()); // pushed and popped
    }
}

TEST_F(ShapeFunctions, AShapeWithoutSizeIsPlacedButNotScaled) {
    // A point's box has no width or height to divide 100 by, so the scale must stay 1 while the
    // translation still applies.
    std::unique_ptr<PShape> dot(createShape(POINT, {1, 1}));
    shape(dot.get(), 3, 4, 100, 100);
    ASSERT_EQ(surface.shapes().size(), 1u);
    EXPECT_EQ(surface.shapes()[0].model_matrix[0], 1.0f);
    EXPECT_EQ(surface.shapes()[0].model_matrix[12], 3.0f);

    surface.shapes().clear();
    shape(dot.get(), 7, 8);
    EXPECT_EQ(surface.shapes()[0].model_matrix[12], 7.0f);
    surface.shapes().clear();
    shape(dot.get());
    EXPECT_EQ(surface.shapes()[0].model_matrix[12], 0.0f);
}

TEST_F(ShapeFunctions, NothingIsDrawnWithoutAShapeOrAGraphics) {
    shape(nullptr);
    shape(nullptr, 1, 2);
    shape(nullptr, 1, 2, 3, 4);
    std::unique_ptr<PShape> s(createShape(RECT, {0, 0, 1, 1}));
    // The shape is valid from here on, so only the null `g` can stop these three calls.
    g = nullptr;
    shape(s.get());
    shape(s.get(), 1, 2);
    shape(s.get(), 1, 2, 3, 4);
    EXPECT_TRUE(surface.shapes().empty());
}

TEST(LoadShape, TheFileEndingChoosesTheReaderAndAnythingElseIsRefused) {
    struct Case {
        const char* path;
        const char* warning;
    };
    const Case cases[] = {
        {"notes.txt", "loadShape() unsupported file type (expected .obj or .svg): notes.txt"},
        {"obj", "loadShape() unsupported file type (expected .obj or .svg): obj"},
        {"", "loadShape() unsupported file type (expected .obj or .svg): "},
    };
    for (const Case& c : cases) {
        // A fresh capture for each path keeps the count of one warning from including earlier
        // cases.
        velumo_test::LogCapture log;
        EXPECT_EQ(loadShape(c.path), nullptr);
        ASSERT_EQ(log.warnings().size(), 1u) << c.path;
        EXPECT_NE(log.warnings()[0].find(c.warning), std::string::npos) << log.warnings()[0];
    }
}

TEST(LoadShape, ObjTrianglesBecomeASpatialGeometryShape) {
    velumo_test::LogCapture log;
    EXPECT_EQ(shape_from_obj_vertices("empty.obj", {}), nullptr);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("loadShape() OBJ produced no geometry: empty.obj"), std::string::npos);

    // Only one x and one y are set, leaving z untouched, so has_depth cannot come from the
    // coordinates.
    std::vector<Vertex> flat(3);
    flat[1].position[0] = 1;
    flat[2].position[1] = 1;
    std::unique_ptr<PShape> made(shape_from_obj_vertices("flat.obj", flat));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, GEOMETRY);
    EXPECT_EQ(made->mode, TRIANGLES);
    EXPECT_EQ(made->vertices.size(), 3u);
    EXPECT_TRUE(made->has_depth); // even when every z is 0
    EXPECT_TRUE(made->fill_enabled);
    EXPECT_FALSE(made->stroke_enabled);
}
