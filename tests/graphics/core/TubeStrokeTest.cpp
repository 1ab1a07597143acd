// Tube stroke geometry: ring counts, closed tubes, the empty cases, and that
// every ring vertex sits at the radius around its point, perpendicular to
// the path, with a unit radial normal.
#include <gtest/gtest.h>

#include <cmath>

#include "velumo/graphics/TubeStroke.h"

namespace velumo_test {
namespace {

using namespace velumo;

std::vector<Vertex> polyline(const std::vector<std::array<float, 3>>& ps) {
    std::vector<Vertex> out;
    for (const auto& p : ps) {
        Vertex v;
        v.position[0] = p[0];
        v.position[1] = p[1];
        v.position[2] = p[2];
        v.color[1]    = 0.5f;
        out.push_back(v);
    }
    return out;
}

TEST(TubeStroke, TwentyFourVerticesPerSegmentAndOneMoreSegmentWhenClosed) {
    const auto path = polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 5}});
    std::vector<Vertex> open, closed;
    convert_polyline_to_tube_triangles(open, path, false, 2.0f);
    convert_polyline_to_tube_triangles(closed, path, true, 2.0f);
    EXPECT_EQ(open.size(), 3u * 24u);
    EXPECT_EQ(closed.size(), 4u * 24u);
}

TEST(TubeStroke, NothingForTooFewPointsOrNoTangent) {
    std::vector<Vertex> out;
    convert_polyline_to_tube_triangles(out, polyline({{1, 1, 1}}), false, 1.0f);
    convert_polyline_to_tube_triangles(out, polyline({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), false, 1.0f);
    EXPECT_TRUE(out.empty());
}

TEST(TubeStroke, RingsSitAtTheRadiusAroundTheStraightPath) {
    // along z: the reference axis is nearly parallel, so the frame must switch axes
    const auto          path = polyline({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
    std::vector<Vertex> out;
    convert_polyline_to_tube_triangles(out, path, false, 3.0f);
    ASSERT_EQ(out.size(), 48u);
    for (const Vertex& v : out) {
        EXPECT_NEAR(std::hypot(v.position[0], v.position[1]), 3.0f, 1e-4f);
        EXPECT_NEAR(std::hypot(v.normal[0], v.normal[1]), 1.0f, 1e-5f);
        EXPECT_NEAR(v.normal[2], 0.0f, 1e-6f);
        EXPECT_EQ(v.normal[3], 0.0f);
        EXPECT_EQ(v.position[3], 1.0f);
        EXPECT_EQ(v.color[1], 0.5f);
    }
}

TEST(TubeStroke, RadiusHoldsAroundABend) {
    const auto          path = polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    std::vector<Vertex> out;
    convert_polyline_to_tube_triangles(out, path, false, 1.5f);
    ASSERT_EQ(out.size(), 48u);
    const float points[3][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    for (const Vertex& v : out) {
        // texture v encodes the point index (index / count)
        const int   i  = static_cast<int>(std::lround(v.tex_coord[1] * 3.0f));
        const float dx = v.position[0] - points[i][0], dy = v.position[1] - points[i][1],
                    dz = v.position[2] - points[i][2];
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.5f, 1e-4f);
    }
}

} // namespace
} // namespace velumo_test
