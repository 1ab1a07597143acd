// Small inputs on a 0.1 grid, whose float coordinates put vertices on nearly
// collinear edges only to within rounding: a vertex the sweep finds on two
// edges at once, an edge found through the event only after the event's own
// edges are placed, two contours with a vertex on the same spot. The filled
// area must still be what a scan-line winding sampler finds inside, and what
// Mesa's GLU tessellator fills.
#include "graphics/tessellation/support/Coverage.h"
#include "graphics/tessellation/support/CoverageChecks.h"
#include "graphics/tessellation/support/PolygonFixtures.h"
#include "graphics/tessellation/support/TessRunners.h"

#include "support/TextJoin.h"
#include "velumo/graphics/tessellation/Tessellator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace velumo_test;

namespace {


struct RoundingCase {
    const char* name;
    Polygon     polygon;
};

std::vector<RoundingCase> rounding_cases() {
    return {
        // The flat first contour runs along y = x through the bow-tie's vertex
        // (0.2, 0.2); it encloses nothing, yet it used to change the filled
        // area from 0.01929 to 0.01329.
        {"flat contour through a bow-tie vertex",
         {ring({{0.3f, 0.3f}, {0.1f, 0.1f}, {0.4f, 0.4f}}),
          ring({{0.5f, 0.5f}, {0.4f, 0.5f}, {0.2f, 0.2f}, {0.2f, 0.4f}})}},
        // (0.2, 0.3) on both of two edges along y = x + 0.1 that only leave
        // (0.1, 0.2) together.
        {"vertex on two edges along one line",
         {ring({{0.5f, 0.1f}, {0.5f, 0.4f}, {0.2f, 0.3f}, {0.2f, 0.2f}}),
          ring({{0, 0}, {0.2f, 0.3f}, {0.2f, 0.3f}}),
          ring({{0.1f, 0.1f}, {0.3f, 0.3f}, {0.2f, 0.4f}, {0.2f, 0.2f}, {0.4f, 0.4f}})}},
        {"doubled vertex on a diagonal",
         {ring({{0.3f, 0.3f}, {0.4f, 0.1f}, {0.3f, 0.3f}, {0.5f, 0}, {0.4f, 0.5f}}),
          ring({{0.5f, 0.5f}, {0.2f, 0.5f}, {0.4f, 0.3f}}),
          ring({{0.1f, 0.1f}, {0.1f, 0.4f}, {0.4f, 0.4f}, {0.2f, 0.2f}, {0.5f, 0.5f}, {0.4f, 0.3f}})}},
        // Edges of different contours ending on the same spot, nearly
        // parallel to each other.
        {"right ends on one spot along y = x - 0.1",
         {ring({{0.3f, 0.2f}, {0.2f, 0.1f}, {0, 0.5f}}),
          ring({{0.3f, 0}, {0.2f, 0.3f}, {0.1f, 0.2f}, {0.1f, 0}, {0.3f, 0.2f}, {0.3f, 0}}),
          ring({{0.1f, 0}, {0.1f, 0.2f}, {0.4f, 0.4f}, {0.5f, 0.2f}, {0, 0.4f}})}},
        {"right ends on one spot along x + y = 0.7",
         {ring({{0.1f, 0.3f}, {0.2f, 0.3f}, {0.4f, 0.4f}, {0.3f, 0.4f}, {0.2f, 0.2f}}),
          ring({{0.4f, 0.3f}, {0.2f, 0.3f}, {0.3f, 0.3f}, {0.4f, 0.2f}, {0.5f, 0}}),
          ring({{0.2f, 0.5f}, {0.1f, 0}, {0.3f, 0.4f}, {0.4f, 0.3f}})}},
    };
}

// A fixed generator of its own: the standard distributions give different
// numbers in different standard libraries.
struct Lcg {
    uint64_t state;
    uint32_t below(uint32_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33) % n;
    }
};

// One to three contours of three to six points on the 0.1 grid of [0, 0.5]^2.
Polygon random_grid_polygon(Lcg& rng) {
    Polygon        polygon(1 + rng.below(3));
    for (Ring& r : polygon) {
        const uint32_t points = 3 + rng.below(4);
        for (uint32_t i = 0; i < points; ++i) {
            const float x = static_cast<float>(rng.below(6)) * 0.1f;
            const float y = static_cast<float>(rng.below(6)) * 0.1f;
            r.push_back({x, y});
        }
    }
    return polygon;
}

std::string describe(const Polygon& polygon) {
    std::string text;
    for (const Ring& r : polygon) {
        text += "{";
        for (Point p : r) text += joined("(", std::to_string(p.x), ", ", std::to_string(p.y), ")");
        text += "}";
    }
    return text;
}

} // namespace

TEST(TessellatorRounding, NearlyCollinearGridInputsFillTheSampledArea) {
    for (const RoundingCase& c : rounding_cases()) {
        for (int32_t rule : all_rules) {
            expect_exact_cover(c.name, c.polygon, rule, true);
        }
    }
}

// Nearly parallel edges that overlap are what this catches: a crossing
// interpolated with float weights, which are then mostly rounding noise, can
// land far from both edges, and the split there moves the boundary (about 1
// in 1,300 of these inputs filled the wrong area that way).
TEST(TessellatorRounding, RandomSmallGridInputsFillTheSampledArea) {
    Lcg                      rng{20260101};
    int                      wrong = 0;
    std::vector<std::string> examples;
    for (int i = 0; i < 3000; ++i) {
        const Polygon polygon = random_grid_polygon(rng);
        for (int32_t rule : {velumo::WINDING_ODD, velumo::WINDING_NONZERO}) {
            const TessResult ours = tessellate_ours(polygon, rule);
            ASSERT_TRUE(ours.ok) << describe(polygon);
            // Fewer lines than the default: a wrong triangle on this grid is
            // far wider than their spacing.
            const Coverage c   = measure_coverage(polygon, rule, as_cover(ours.triangles), 300);
            const double   tol = 1e-4 * c.bbox_area;
            if (c.mismatch_area > tol || c.overlap_area > tol) {
                ++wrong;
                if (examples.size() < 5) {
                    examples.push_back("rule " + std::to_string(rule) + " " + describe(polygon) + " mismatch " +
                                       std::to_string(c.mismatch_area));
                }
            }
        }
    }
    std::string listed;
    for (const std::string& e : examples) listed += "\n  " + e;
    EXPECT_EQ(wrong, 0) << listed;
}
