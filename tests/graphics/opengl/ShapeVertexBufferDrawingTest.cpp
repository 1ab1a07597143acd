// A PShape drawn through its retained vertex buffer must look exactly like
// the same shape drawn immediately: each case is drawn both ways on a fresh
// frame, read back, and the pictures compared byte for byte.
//
// Exact equality holds because both routes hand the GPU the same triangles
// in the same order with the same colours under the same transform, and GL
// rasterisation is invariant for identical input; only the path the vertices
// take (streamed vs. buffer) differs. A tolerance would hide a route that
// tessellates or colours differently at a few pixels, so none is allowed.
#include <glad/gl.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "RendererCanvas.h"
#include "RendererCanvasFixture.h"
#include "velumo/core/Color.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/shapes/PShape.h"

namespace velumo_test {
namespace {

using namespace velumo;

constexpr int W = 64;
constexpr int H = 64;

void record(PShape& shape, const std::vector<std::array<float, 2>>& points) {
    for (const auto& p : points) shape.vertex(p[0], p[1]);
}

// a square with a square hole, the hole wound the other way
std::unique_ptr<PShape> square_with_hole() {
    auto shape = std::make_unique<PShape>();
    shape->fill(200.0f, 30.0f, 30.0f);
    shape->beginShape();
    record(*shape, {{6, 6}, {58, 6}, {58, 58}, {6, 58}});
    shape->beginContour();
    record(*shape, {{20, 20}, {20, 44}, {44, 44}, {44, 20}});
    shape->endContour();
    shape->endShape(true);
    return shape;
}

// an arrow head: one reflex vertex, so a fan from any corner would be wrong
std::unique_ptr<PShape> concave_polygon() {
    auto shape = std::make_unique<PShape>();
    shape->fill(30.0f, 180.0f, 60.0f);
    shape->beginShape();
    record(*shape, {{4, 4}, {60, 32}, {4, 60}, {24, 32}});
    shape->endShape(true);
    return shape;
}

// a group moved and turned, holding a square and a triangle of its own colours
std::unique_ptr<PShape> transformed_group() {
    auto group = std::make_unique<PShape>(GROUP);
    auto* a    = new PShape();
    a->fill(40.0f, 90.0f, 220.0f);
    a->beginShape();
    record(*a, {{-22, -22}, {0, -22}, {0, 0}, {-22, 0}});
    a->endShape(true);
    auto* b = new PShape();
    b->fill(230.0f, 200.0f, 20.0f);
    b->beginShape();
    record(*b, {{4, 2}, {26, 10}, {6, 26}});
    b->endShape(true);
    group->addChild(a);
    group->addChild(b);
    group->translate(32.0f, 30.0f);
    group->rotate(0.4f);
    return group;
}

// a quad with a different fill at each corner: the colours are interpolated
std::unique_ptr<PShape> per_vertex_colours() {
    auto shape = std::make_unique<PShape>();
    shape->beginShape();
    record(*shape, {{8, 10}, {56, 6}, {52, 54}, {10, 50}});
    shape->endShape(true);
    shape->setFill(0, color(255, 0, 0));
    shape->setFill(1, color(0, 255, 0));
    shape->setFill(2, color(0, 0, 255));
    shape->setFill(3, color(255, 255, 255));
    return shape;
}

// a filled pentagon with a wide mitred outline over its edges
std::unique_ptr<PShape> stroked_shape() {
    auto shape = std::make_unique<PShape>();
    shape->fill(120.0f, 60.0f, 200.0f);
    shape->stroke(250.0f, 140.0f, 0.0f);
    shape->strokeWeight(5.0f);
    shape->strokeJoin(STROKE_JOIN_MITER);
    shape->beginShape();
    record(*shape, {{32, 6}, {58, 26}, {48, 58}, {16, 58}, {6, 26}});
    shape->endShape(true);
    return shape;
}

// the same with a half-transparent fill, which takes the blended, depth-sorted path
std::unique_ptr<PShape> translucent_stroked_shape() {
    auto shape = stroked_shape();
    shape->setFill(color(120, 60, 200, 128));
    return shape;
}

struct BufferCase {
    const char*                              name;
    std::function<std::unique_ptr<PShape>()> make;
};

class ShapeVertexBufferDrawing : public RendererCanvasTest {
protected:
    ShapeVertexBufferDrawing() : RendererCanvasTest(W, H) {}

    // one frame holding only the shape; the shape outlives the flush at endDraw
    // (the flag is per shape, so it is set on every leaf of a group; only a
    // change of route touches it, so a built buffer is drawn as it is)
    std::vector<uint8_t> picture_of(PShape& shape, bool use_buffer) {
        std::vector<PShape*> stack{&shape};
        while (!stack.empty()) {
            PShape* s = stack.back();
            stack.pop_back();
            if (s->use_vertex_buffer != use_buffer) s->setUseVertexBuffer(use_buffer);
            for (int i = 0; i < s->getChildCount(); ++i) stack.push_back(s->getChild(i));
        }
        begin_frame(*canvas);
        shape.draw(canvas.get());
        canvas->endDraw();
        OGL_bind_framebuffer(GL_FRAMEBUFFER, canvas->framebuffer_id);
        return read_pixels(W, H);
    }
};

// where two read-backs differ, for the failure message
::testing::AssertionResult same_picture(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual) {
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "sizes differ";
    int         differing = 0;
    std::string first;
    for (size_t i = 0; i < expected.size(); i += 4) {
        bool same = true;
        for (size_t k = 0; k < 4; ++k) same = same && expected[i + k] == actual[i + k];
        if (same) continue;
        if (differing++ == 0) {
            const size_t p = i / 4;
            first = "first at (" + std::to_string(p % W) + ", " + std::to_string(H - 1 - p / W) + "): " +
                    std::to_string(expected[i]) + "," + std::to_string(expected[i + 1]) + "," +
                    std::to_string(expected[i + 2]) + "," + std::to_string(expected[i + 3]) + " vs " +
                    std::to_string(actual[i]) + "," + std::to_string(actual[i + 1]) + "," +
                    std::to_string(actual[i + 2]) + "," + std::to_string(actual[i + 3]);
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, " << first;
}

int covered_pixels(const std::vector<uint8_t>& pixels) { return count_set(coverage_of(pixels, W, H)); }

// every leaf of the tree holds a built buffer, so the fills really took that route
bool every_leaf_has_a_buffer(const PShape& root) {
    std::vector<const PShape*> stack{&root};
    while (!stack.empty()) {
        const PShape* s = stack.back();
        stack.pop_back();
        if (s->kind != GROUP && s->vertex_buffer == nullptr) return false;
        for (int i = 0; i < s->getChildCount(); ++i) stack.push_back(s->getChild(i));
    }
    return true;
}

class BothRoutes : public ShapeVertexBufferDrawing, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(BothRoutes, DrawTheSamePicture) {
    auto       shape     = GetParam().make();
    const auto immediate = picture_of(*shape, false);
    ASSERT_GT(covered_pixels(immediate), W * H / 8) << "the case draws too little to compare";
    EXPECT_TRUE(same_picture(immediate, picture_of(*shape, true)));
    EXPECT_TRUE(every_leaf_has_a_buffer(*shape));
    // and a buffer already built draws the same again
    EXPECT_TRUE(same_picture(immediate, picture_of(*shape, true)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, BothRoutes,
                         ::testing::Values(BufferCase{"SquareWithHole", square_with_hole},
                                           BufferCase{"ConcavePolygon", concave_polygon},
                                           BufferCase{"TransformedGroup", transformed_group},
                                           BufferCase{"PerVertexColours", per_vertex_colours},
                                           BufferCase{"StrokedShape", stroked_shape},
                                           BufferCase{"TranslucentStrokedShape", translucent_stroked_shape}),
                         [](const ::testing::TestParamInfo<BufferCase>& info) { return info.param.name; });

TEST_F(ShapeVertexBufferDrawing, MovedVerticesAreDrawnFromTheRebuiltBuffer) {
    auto       shape  = concave_polygon();
    const auto before = picture_of(*shape, true);
    shape->setVertex(1, 40.0f, 12.0f);
    shape->setVertex(3, 14.0f, 40.0f);
    const auto after = picture_of(*shape, true);
    EXPECT_FALSE(same_picture(before, after)) << "the buffer still holds the old geometry";
    EXPECT_TRUE(same_picture(picture_of(*shape, false), after));
}

TEST_F(ShapeVertexBufferDrawing, ARecordedAgainShapeIsDrawnFromTheRebuiltBuffer) {
    auto shape = square_with_hole();
    picture_of(*shape, true);
    // the hole gone: a rebuild that kept the old triangles would still show it
    shape->beginShape();
    record(*shape, {{6, 6}, {58, 6}, {58, 58}, {6, 58}});
    shape->endShape(true);
    const auto after = picture_of(*shape, true);
    EXPECT_TRUE(same_picture(picture_of(*shape, false), after));
    const auto centre = pixel_at(after, W, 32, 32);
    EXPECT_NE(centre[3], 0) << "the old hole is still drawn";
}

} // namespace
} // namespace velumo_test
