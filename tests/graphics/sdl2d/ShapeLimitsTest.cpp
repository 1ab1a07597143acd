// The shape renderer's per-frame limits: 1024 shapes a frame and 4096
// vertices a shape, each with a warning given once per process, so both
// limits are checked in one test in a fixed order.
#include <algorithm>
#include <string>

#include "SDL2DFixture.h"
#include "support/LogCapture.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/sdl2d/UShapeRendererSDL2D.h"

namespace velumo_test {
namespace {

// The limits under test count shapes and vertices only, so the vertices keep their default values.
velumo::UShape stroke_shape(size_t vertex_count) {
    velumo::UShape shape;
    shape.kind   = velumo::LINE_STRIP;
    shape.filled = false;
    shape.vertices.resize(vertex_count);
    return shape;
}

// Counts lines, not occurrences: a line holding the text twice adds one.
size_t lines_containing(const std::vector<std::string>& lines, const std::string& text) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class SDL2DLimits : public SDL2DFixture {};

TEST_F(SDL2DLimits, ShapesPastTheFrameLimitAreDroppedAndLongShapesCutWithOneWarningEach) {
    auto* shapes = dynamic_cast<velumo::UShapeRendererSDL2D*>(velumo::g->shape_renderer);
    ASSERT_NE(shapes, nullptr);

    // The second frame shows that flush() makes room for 1024 new shapes, and that 12 drops over
    // two frames (1030 - 1024 = 6 in each) still give one warning.
    for (int frame = 0; frame < 2; ++frame) {
        for (int i = 0; i < 1030; ++i) {
            // Made anew on each pass because submit_shape() moves the vertices out; a reused
            // record would be empty from its second submission on and would not be counted.
            velumo::UShape shape = stroke_shape(2);
            shapes->submit_shape(&shape);
        }
        EXPECT_EQ(shapes->shape_count, 1024);
        EXPECT_EQ(shapes->shapes.size(), 1024u);
        shapes->flush(velumo::mat4_identity(), velumo::mat4_identity());
        EXPECT_EQ(shapes->shape_count, 0);
    }
    EXPECT_EQ(lines_containing(log.warnings(), "'submit_shape' :: max shapes per frame exceeded (1024), dropping shape"),
              1u);

    // One length at the limit, which must stay whole, the first length past it, and a longer one
    // that must be cut without a second warning.
    velumo::UShape exact = stroke_shape(4096);
    velumo::UShape over  = stroke_shape(4097);
    velumo::UShape far   = stroke_shape(5000);
    shapes->submit_shape(&exact);
    shapes->submit_shape(&over);
    shapes->submit_shape(&far);
    ASSERT_EQ(shapes->shapes.size(), 3u);
    EXPECT_EQ(shapes->shapes[0].vertices.size(), 4096u);
    EXPECT_EQ(shapes->shapes[1].vertices.size(), 4096u);
    EXPECT_EQ(shapes->shapes[2].vertices.size(), 4096u);
    EXPECT_TRUE(over.vertices.empty()) << "the record's vertices move into the renderer";
    shapes->flush(velumo::mat4_identity(), velumo::mat4_identity());
    EXPECT_EQ(lines_containing(log.warnings(), "'submit_shape' :: shape vertex count (4097) exceeds limit (4096), truncating"),
              1u);
    // The line above matched the count 4097; this looser text would also match a warning for 5000,
    // so one match in all means that the third shape was cut silently.
    EXPECT_EQ(lines_containing(log.warnings(), "exceeds limit"), 1u);
}

TEST_F(SDL2DLimits, AFrameOfEmptyShapesDrawsAndLogsNothing) {
    auto* shapes = dynamic_cast<velumo::UShapeRendererSDL2D*>(velumo::g->shape_renderer);
    velumo::UShape empty;
    shapes->submit_shape(&empty);
    // A shape without vertices takes no place among the frame's 1024, so the flush below has
    // nothing to draw.
    EXPECT_EQ(shapes->shape_count, 0);
    shapes->flush(velumo::mat4_identity(), velumo::mat4_identity());
    EXPECT_TRUE(log.problems().empty());
}

} // namespace
} // namespace velumo_test
