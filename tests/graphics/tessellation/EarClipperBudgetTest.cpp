// The ear clipper's work budget: past it the sweep's exact cover replaces
// the clipper's triangles, on every kind of many holes and in every quarter
// turn, except for rings the sweep cannot take, where the clipping goes on
// to the end.
#include "EarClipperFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace ear_clipper_test;

namespace {

// Many holes of the kinds bench_earclip measures, on a grid of cells of side
// 10 (coordinates in steps of 1/256, so every area below is exact).
Rings many_holes(const std::string& kind, int n) {
    const int cells = kind == "chessboard" ? 2 * n : n;
    const int side  = kind == "slits" ? n : static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cells))));
    const float w   = 10.0f * static_cast<float>(side + 2);
    Rings       rings = square(0, 0, w, w);
    uint32_t    state = 12345;
    auto        jitter = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 24) / 256.0f;
    };
    for (int cell = 0; static_cast<int>(rings.size()) <= n; ++cell) {
        const int   i = cell / side, j = cell % side;
        const float x = 10.0f * static_cast<float>(i + 1), y = 10.0f * static_cast<float>(j + 1);
        if (kind == "squares") {
            const float a = x + 2 + jitter(), b = y + 2 + jitter();
            rings.push_back(square(a, b, a + 5, b + 5)[0]);
        } else if (kind == "triangles") {
            EarRing t;
            for (int k = 0; k < 3; ++k) t.push_back({x + 1 + 8 * jitter(), y + 1 + 8 * jitter()});
            rings.push_back(t);
        } else if (kind == "corners") { // two squares meeting at a corner
            rings.push_back(square(x + 1, y + 1, x + 5, y + 5)[0]);
            rings.push_back(square(x + 5, y + 5, x + 9, y + 9)[0]);
        } else if (kind == "slits") { // as tall as the outline, side by side
            if (j == 0) rings.push_back(square(x + 1, 1 + jitter(), x + 1.5f, w - 1 - jitter())[0]);
        } else if (kind == "chessboard") { // parts that meet at points only
            if ((i + j) % 2 == 0) rings.push_back(square(x, y, x + 10, y + 10)[0]);
        }
    }
    return rings;
}

} // namespace

TEST(EarClipperBudget, EveryHoleKindIsCoveredExactlyWhenTheSweepTakesOver) {
    // With a budget of one step the sweep's triangles replace the clipper's
    // at once: they must name input points only (the sweep merges points of
    // touching holes into one) and cover the outline less the holes exactly,
    // in every turn. They are another cover than the clipper's, which shows
    // that the sweep made them.
    EarClipper::Tuning at_once;
    at_once.clip_work_budget = 1;
    EarClipper::Tuning unbounded;
    unbounded.clip_work_budget = std::numeric_limits<uint64_t>::max();
    for (const char* kind : {"squares", "triangles", "corners", "slits", "chessboard"}) {
        Rings rings = many_holes(kind, 40);
        for (int quarter = 0; quarter < 4; ++quarter, turn(rings)) {
            SCOPED_TRACE(std::string(kind) + " turned " + std::to_string(90 * quarter));
            const std::vector<uint32_t> indices   = clip(rings, at_once);
            const std::vector<Triangle> triangles = triangles_of(rings, indices);
            EXPECT_EQ(deviation(rings, triangles), 0);
            const Coverage c = measure_coverage(to_polygon(rings), 0, as_cover(triangles), 400);
            EXPECT_LE(c.mismatch_area, sampler_tolerance * c.rule_area);
            EXPECT_LE(c.overlap_area, sampler_tolerance * c.rule_area);
            const std::vector<uint32_t> clipped = clip(rings, unbounded);
            EXPECT_NE(indices, clipped);
            EXPECT_EQ(clipped, reference(rings));
        }
    }
}

TEST(EarClipperBudget, RingsTheSweepCannotTakeKeepTheClippersTriangles) {
    // Where rings cross, the sweep adds points at the crossings, which no
    // index can name; beyond its coordinate range it gives up. Either way the
    // clipping goes on past its budget to the end.
    EarClipper::Tuning at_once;
    at_once.clip_work_budget = 1;
    const Rings cannot[] = {{{{0, 0}, {4, 4}, {4, 0}, {0, 4}}},
                            {{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {4, 12}, {4, 10}, {6, 12}, {0, 10}}},
                            {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{-2, 4}, {6, 4}, {6, 6}, {-2, 6}}},
                            {{{0, 0}, {3e7f, 0}, {3e7f, 3e7f}, {0, 3e7f}}, {{1e7f, 1e7f}, {1e7f, 2e7f}, {2e7f, 2e7f}, {2e7f, 1e7f}}}};
    for (const Rings& rings : cannot) {
        const std::vector<uint32_t> indices = clip(rings, at_once);
        EXPECT_FALSE(indices.empty());
        EXPECT_EQ(indices, reference(rings));
    }
}

TEST(EarClipperBudget, ThreeHundredRandomTriangleHolesRunOutOfTheDefaultBudget) {
    // Random small triangle holes stall the clipping at many places, each
    // cut apart at the cost of a walk over the ring: at 300 holes the
    // default budget runs out and the sweep's exact cover is taken.
    const Rings                 rings   = many_holes("triangles", 300);
    const std::vector<uint32_t> indices = clip(rings);
    EarClipper::Tuning          at_once, unbounded;
    at_once.clip_work_budget   = 1;
    unbounded.clip_work_budget = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(indices, clip(rings, at_once));
    EXPECT_NE(indices, clip(rings, unbounded));
    const std::vector<Triangle> triangles = triangles_of(rings, indices);
    EXPECT_EQ(deviation(rings, triangles), 0);
    const Coverage c = measure_coverage(to_polygon(rings), 0, as_cover(triangles), 400);
    EXPECT_LE(c.mismatch_area, sampler_tolerance * c.rule_area);
    EXPECT_LE(c.overlap_area, sampler_tolerance * c.rule_area);
}
