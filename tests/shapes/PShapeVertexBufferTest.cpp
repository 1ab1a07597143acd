// The retained fill on renderers that keep vertex buffers, checked through a
// recording surface that answers as an OpenGL renderer would. No GPU is
// needed: a buffer is filled on the CPU and only uploaded by its first draw.
#include <gtest/gtest.h>

#include "ShapeTestSupport.h"
#include "graphics/core/ShapeRecords.h"
#include "velumo/shapes/PShape.h"

#include "velumo/graphics/VertexBuffer.h"

using namespace velumo;

namespace {

class BufferKeepingSurface : public velumo_test::DrawingSurface {
public:
    bool is_opengl_renderer() override { return true; }
};

class PShapeVertexBuffer : public ::testing::Test {
protected:
    BufferKeepingSurface surface;
    std::vector<UShape>& shapes = surface.shapes();
    PShape               shape;

    void SetUp() override {
        velumo_test::square(shape, 0, 0, 10);
        shape.setFill(2, color(255, 0, 0, 128));
    }

    // the fill as the immediate route draws it
    std::vector<Vertex> immediate_fill() {
        const bool use = shape.use_vertex_buffer;
        shape.use_vertex_buffer = false;
        const size_t before     = shapes.size();
        shape.draw(&surface);
        std::vector<Vertex> fill = shapes.at(before).vertices;
        shapes.resize(before);
        shape.use_vertex_buffer = use;
        return fill;
    }
};

void expect_same_vertices(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(a[i].position[k], b[i].position[k]) << "vertex " << i;
        EXPECT_TRUE(velumo_test::color_is(a[i].color, {b[i].color[0], b[i].color[1], b[i].color[2], b[i].color[3]}))
            << "vertex " << i;
    }
}

} // namespace


TEST_F(PShapeVertexBuffer, TheFillIsKeptAsTheSameTrianglesTheImmediateRouteDraws) {
    const std::vector<Vertex> expected = immediate_fill();
    shape.setUseVertexBuffer(true);
    shape.draw(&surface);
    ASSERT_EQ(shapes.size(), 1u);
    const UShape& record = shapes[0];
    EXPECT_EQ(record.kind, POLYGON);
    EXPECT_TRUE(record.filled);
    EXPECT_TRUE(record.vertices.empty());
    ASSERT_NE(record.vertex_buffer, nullptr);
    EXPECT_EQ(record.vertex_buffer, shape.vertex_buffer.get());
    EXPECT_TRUE(record.transparent); // one corner is translucent
    EXPECT_TRUE(record.vertex_buffer->transparent);
    expect_same_vertices(record.vertex_buffer->vertices, expected);
}

TEST_F(PShapeVertexBuffer, TheBufferIsRebuiltOnlyAfterAChangeAndEmptiedWhenTheFillVanishes) {
    shape.setUseVertexBuffer(true);
    shape.draw(&surface);
    VertexBuffer* first = shape.vertex_buffer.get();
    ASSERT_NE(first, nullptr);
    first->vertices.clear(); // marks what an unchanged shape must not rebuild
    shape.draw(&surface);
    EXPECT_TRUE(shape.vertex_buffer->vertices.empty());

    shape.setVertex(2, 20, 20);
    shape.draw(&surface);
    EXPECT_EQ(shape.vertex_buffer->vertices.size(), 6u);
    expect_same_vertices(shape.vertex_buffer->vertices, immediate_fill());

    // all on one line: no triangles, so no stale buffer either
    shapes.clear();
    shape.setVertex(1, 5, 5);
    shape.setVertex(2, 10, 10);
    shape.setVertex(3, 15, 15);
    shape.draw(&surface);
    ASSERT_NE(shape.vertex_buffer, nullptr); // kept for records that may still point at it
    EXPECT_TRUE(shape.vertex_buffer->vertices.empty());
    shape.draw(&surface);
    EXPECT_TRUE(shapes.empty());
    // a fill that comes back is kept again
    shape.setVertex(3, 0, 10);
    shape.draw(&surface);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].vertex_buffer, shape.vertex_buffer.get());
    EXPECT_FALSE(shape.vertex_buffer->vertices.empty());

    shape.setUseVertexBuffer(false);
    EXPECT_EQ(shape.vertex_buffer, nullptr);
}

TEST_F(PShapeVertexBuffer, ModesThatCannotBeKeptAsTrianglesAreDrawnImmediately) {
    PShape strip;
    velumo_test::record(strip, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, TRIANGLE_STRIP, false);
    strip.setUseVertexBuffer(true);
    strip.draw(&surface);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].vertex_buffer, nullptr);
    EXPECT_EQ(shapes[0].kind, TRIANGLE_STRIP);
    EXPECT_EQ(strip.vertex_buffer, nullptr);
}


// Without own style the graphics' colours apply, which a kept buffer could
// not follow: such a shape never uses one.
TEST_F(PShapeVertexBuffer, AShapeDrawnInTheGraphicsStyleKeepsNoBuffer) {
    shape.setUseVertexBuffer(true);
    shape.disableStyle();
    shape.draw(&surface);
    ASSERT_EQ(shapes.size(), 2u); // the graphics strokes by default
    EXPECT_EQ(shapes[0].vertex_buffer, nullptr);
    EXPECT_EQ(shape.vertex_buffer, nullptr);
}

// The retained fill has no texture: a textured shape keeps its texture by
// being drawn the immediate way.
TEST_F(PShapeVertexBuffer, ATexturedShapeIsDrawnImmediatelyWithItsTexture) {
    PImage image(4, 4);
    shape.texture(&image);
    const std::vector<Vertex> expected = immediate_fill();
    shape.setUseVertexBuffer(true);
    shape.draw(&surface);
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes[0].vertex_buffer, nullptr);
    expect_same_vertices(shapes[0].vertices, expected);
    EXPECT_EQ(shape.vertex_buffer, nullptr);
}
