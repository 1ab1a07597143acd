// The segment and join triangles of the line programs: vertex counts per
// kind and join, the order and signs of a segment quad, and the guards for
// degenerate joints. Pure geometry: no context needed.
#include <gtest/gtest.h>

#include <vector>

#include "velumo/graphics/opengl/LineShaderGeometry.h"

namespace velumo_test {
namespace {

using namespace velumo;

// Builds an unfilled stroke shape, so the expansion under test has only outline vertices to
// produce. The defaults give an open shape with bevel joins.
UShape stroke_of(int kind, const std::vector<std::array<float, 3>>& points, int join = STROKE_JOIN_BEVEL,
                 bool closed = false) {
    UShape shape;
    shape.kind          = kind;
    shape.filled        = false;
    shape.closed        = closed;
    shape.stroke_join   = join;
    // A weight of 4 gives the half-width of 2 that the tests below expect as +2 or -2 in
    // normal[3], and as the base of the miter length.
    shape.stroke_weight = 4.0f;
    for (const auto& p : points) {
        Vertex v;
        v.position[0] = p[0];
        v.position[1] = p[1];
        v.position[2] = p[2];
        // Red repeats the x coordinate, so an output vertex shows which end of the segment its
        // colour came from.
        v.color[0]    = p[0];
        shape.vertices.push_back(v);
    }
    return shape;
}

struct CountCase {
    const char*                         name;
    int                                 kind;
    std::vector<std::array<float, 3>>   points;
    int                                 join;
    bool                                closed;
    // Expected size of the output: six vertices per segment, plus those of the joins.
    size_t                              vertices;
};

class LineShaderCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(LineShaderCounts, VertexCountAndKindAfterExpansion) {
    const CountCase& c     = GetParam();
    UShape           shape = stroke_of(c.kind, c.points, c.join, c.closed);
    std::vector<Vertex> out;
    expand_stroke_for_line_shader(shape, out);
    EXPECT_EQ(out.size(), c.vertices);
    EXPECT_EQ(shape.kind, LINE_STRIP);
    EXPECT_EQ(shape.vertices.size(), c.points.size()); // the input is only read
}

// Two right-angle turns in three segments; closing it adds a fourth segment from (20, 10) back to
// (0, 0), and joints at both ends.
const std::vector<std::array<float, 3>> ZIGZAG = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}};
const std::vector<std::array<float, 3>> RIGHT_ANGLE = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
const std::vector<std::array<float, 3>> STRAIGHT = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
// The second segment runs (-10, 0.001), almost straight back over the first, where a miter tip
// would be extremely long. The miter case therefore expects the 6 vertices of a bevel, not the 12
// of a miter.
const std::vector<std::array<float, 3>> TURN_BACK = {{0, 0, 0}, {10, 0, 0}, {0, 0.001f, 0}};
// The last two points coincide, so the second segment has no direction. Its six vertices are still
// counted, but miter and round add no join there, while bevel adds its usual 6.
const std::vector<std::array<float, 3>> ZERO_SEGMENT = {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}};

// Separate shapes get no joins, whatever the join setting: four TRIANGLES points make one full
// triangle, 3 edges * 6 = 18, even with round joins. The strip has two triangles, 2 * 3 * 6 = 36,
// its shared edge counted in both, and the quad strip two quads, 2 * 4 * 6 = 48. Closing a
// two-point line adds neither a return segment nor joins. The case names become part of the test
// names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineShaderCounts,
    ::testing::Values(
        // open polyline n = 4: 6(n - 1) segment + 6(n - 2) bevel vertices; closed: 6n + 6n
        CountCase{"OpenBevel", POLYGON, ZIGZAG, STROKE_JOIN_BEVEL, false, 18 + 12},
        CountCase{"ClosedBevel", POLYGON, ZIGZAG, STROKE_JOIN_BEVEL, true, 24 + 24},
        CountCase{"TwoVerticesClosed", POLYGON, {{0, 0, 0}, {5, 5, 0}}, STROKE_JOIN_BEVEL, true, 6},
        CountCase{"NoJoin", POLYGON, ZIGZAG, STROKE_JOIN_NONE, false, 18},
        CountCase{"MiterRightAngle", POLYGON, RIGHT_ANGLE, STROKE_JOIN_MITER, false, 12 + 12},
        CountCase{"RoundRightAngle", POLYGON, RIGHT_ANGLE, STROKE_JOIN_ROUND, false, 12 + 48},
        CountCase{"RoundStraight", POLYGON, STRAIGHT, STROKE_JOIN_ROUND, false, 12},
        CountCase{"MiterTurnBackBevels", POLYGON, TURN_BACK, STROKE_JOIN_MITER, false, 12 + 6},
        CountCase{"MiterZeroSegment", POLYGON, ZERO_SEGMENT, STROKE_JOIN_MITER, false, 12},
        CountCase{"RoundZeroSegment", POLYGON, ZERO_SEGMENT, STROKE_JOIN_ROUND, false, 12},
        CountCase{"BevelZeroSegment", POLYGON, ZERO_SEGMENT, STROKE_JOIN_BEVEL, false, 12 + 6},
        CountCase{"TrianglesIgnoreIncomplete", TRIANGLES, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}},
                  STROKE_JOIN_ROUND, false, 18},
        CountCase{"StripSharedEdgesTwice", TRIANGLE_STRIP, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                  STROKE_JOIN_BEVEL, false, 36},
        CountCase{"LinesOddLastIgnored", LINES, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, STROKE_JOIN_BEVEL, false, 6},
        CountCase{"QuadStrip", QUAD_STRIP, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                  STROKE_JOIN_BEVEL, false, 48},
        CountCase{"SingleVertex", POLYGON, {{0, 0, 0}}, STROKE_JOIN_BEVEL, false, 0}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(LineShaderGeometry, SegmentQuadCarriesDirectionAndSignedHalfWidth) {
    UShape shape = stroke_of(LINES, {{1, 2, 0}, {4, 6, 0}});
    std::vector<Vertex> out;
    expand_stroke_for_line_shader(shape, out);
    // An assertion that stops the test here, because the loop below indexes six vertices.
    ASSERT_EQ(out.size(), 6u);
    // Start is 1 and end is 4. With the signs below, the triangles are start+, end+, start- and
    // start-, end+, end-, sharing a diagonal.
    const float expected_x[6] = {1, 4, 1, 1, 4, 4};
    const float expected_w[6] = {2, 2, -2, -2, 2, -2};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i].position[0], expected_x[i]) << i;
        // The direction is end minus start, (4 - 1, 6 - 2) = (3, 4), left at its length of 5
        // rather than normalised.
        EXPECT_EQ(out[i].normal[0], 3.0f) << i;
        EXPECT_EQ(out[i].normal[1], 4.0f) << i;
        EXPECT_EQ(out[i].normal[3], expected_w[i]) << i;
        EXPECT_EQ(out[i].color[0], expected_x[i]) << "colour of its end";
        EXPECT_EQ(out[i].tex_coord[0], 0.0f);
    }
}

// The first segment fills indices 0 to 5 and its join follows before the second segment, so the
// join starts at index 6.
TEST(LineShaderGeometry, MiterTipIsLengthenedByTheMiterCosine) {
    UShape shape = stroke_of(POLYGON, RIGHT_ANGLE, STROKE_JOIN_MITER);
    std::vector<Vertex> out;
    expand_stroke_for_line_shader(shape, out);
    // join after the first segment: C0, D1+, M+ ...
    const Vertex& tip = out[6 + 2];
    // The turn is 90 degrees, so the half-width is divided by cos 45: 2 / 0.7071 = 2.828.
    EXPECT_NEAR(tip.normal[3], 2.0f / 0.70710678f, 1e-4f);
    // The unit vector halfway between the segment directions (1, 0) and (0, 1).
    EXPECT_NEAR(tip.normal[0], 0.70710678f, 1e-5f);
    EXPECT_NEAR(tip.normal[1], 0.70710678f, 1e-5f);
    EXPECT_EQ(out[6].normal[3], 0.0f); // the join centre stays on the joint
}

} // namespace
} // namespace velumo_test
