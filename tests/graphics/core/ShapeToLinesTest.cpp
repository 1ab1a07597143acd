// Shape-to-lines: primitives become one vertex pair per edge, line kinds are
// kept, everything else becomes a strip or loop by its closed flag.
#include <gtest/gtest.h>

#include "velumo/graphics/ShapeToLines.h"

namespace velumo_test {
namespace {

using namespace velumo;

// Vertex i carries its own number in x, so order_of can read the index order back after a
// conversion. Small whole numbers are exact in a float, which keeps the cast back to int lossless.
UShape numbered(int kind, int n, bool closed = false) {
    UShape shape;
    shape.kind   = kind;
    shape.closed = closed;
    for (int i = 0; i < n; ++i) {
        Vertex v;
        v.position[0] = static_cast<float>(i);
        shape.vertices.push_back(v);
    }
    return shape;
}

std::vector<int> order_of(const UShape& shape) {
    std::vector<int> out;
    for (const Vertex& v : shape.vertices) out.push_back(static_cast<int>(v.position[0]));
    return out;
}

struct EdgeCase {
    int              kind;
    int              n;
    std::vector<int> expected;
};

class ShapeToLinesEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ShapeToLinesEdges, OnePairPerPrimitiveEdge) {
    UShape shape = numbered(GetParam().kind, GetParam().n);
    convert_shape_to_lines(shape);
    EXPECT_EQ(shape.kind, LINES);
    EXPECT_FALSE(shape.filled);
    EXPECT_EQ(order_of(shape), GetParam().expected);
}

// A fourth vertex after one triangle completes nothing, so TRIANGLES gives three pairs. Edges
// shared by neighbours are not merged: the strip's triangles (0,1,2) and (1,2,3) both list edge
// 1-2. A quad strip stores its vertices in pairs, so the way round the quad is 0, 1, 3, 2.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShapeToLinesEdges,
    ::testing::Values(EdgeCase{TRIANGLES, 4, {0, 1, 1, 2, 2, 0}},
                      EdgeCase{TRIANGLE_STRIP, 4, {0, 1, 1, 2, 2, 0, 1, 2, 2, 3, 3, 1}},
                      EdgeCase{TRIANGLE_FAN, 4, {0, 1, 1, 2, 2, 0, 0, 2, 2, 3, 3, 0}},
                      EdgeCase{QUADS, 4, {0, 1, 1, 2, 2, 3, 3, 0}},
                      EdgeCase{QUAD_STRIP, 4, {0, 1, 1, 3, 3, 2, 2, 0}}));

TEST(ShapeToLines, LineKindsStayAndOthersFollowTheClosedFlag) {
    UShape strip = numbered(LINE_STRIP, 3);
    convert_shape_to_lines(strip);
    EXPECT_EQ(strip.kind, LINE_STRIP);
    EXPECT_EQ(strip.vertices.size(), 3u);

    UShape open = numbered(POLYGON, 3);
    convert_shape_to_lines(open);
    EXPECT_EQ(open.kind, LINE_STRIP);
    EXPECT_FALSE(open.filled);

    // The closing edge from 2 back to 0 is carried by the kind LINE_LOOP alone. The vertex list
    // must stay at three, with the first vertex not repeated at the end.
    UShape closed = numbered(POLYGON, 3, true);
    convert_shape_to_lines(closed);
    EXPECT_EQ(closed.kind, LINE_LOOP);
    EXPECT_EQ(order_of(closed), (std::vector<int>{0, 1, 2}));
}

} // namespace
} // namespace velumo_test
