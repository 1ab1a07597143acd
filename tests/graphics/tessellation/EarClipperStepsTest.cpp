// What the ear clipper's indexes are for, seen in its own count of steps:
// without the edge grid every hole's bridge is found by a walk over the
// outline, and without the lists of the outline's nodes on shared points
// every hole that touches another is joined by such a walk, so a few
// thousand holes cost thousands of steps per point instead of a few dozen.
// With fewer holes, bridged by walking, the set of shared points keeps a
// hole that touches nothing from walking the outline once for each of its
// points. The results are the same either way, which is why no other test
// sees it.
#include "velumo/graphics/tessellation/EarClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using velumo::EarClipper;
using velumo::EarRing;

EarRing box_ring(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// n holes in cells of side 10 in a square: squares moved by up to a unit
// (bridged through the grid), pairs of squares meeting at a corner (joined
// through the point they share), or 32-gons that touch nothing.
std::vector<EarRing> holes_in_cells(const std::string& kind, int n) {
    const int   cells = kind == "corners" ? (n + 1) / 2 : n;
    const int   side  = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cells))));
    const float width = 10.0f * static_cast<float>(side);
    std::vector<EarRing> rings{box_ring(0, 0, width, width)};
    uint32_t             state = 12345;
    const auto           jitter = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 24) / 256.0f;
    };
    for (int i = 0; static_cast<int>(rings.size()) <= n; ++i) {
        const float x = 10.0f * static_cast<float>(i / side), y = 10.0f * static_cast<float>(i % side);
        if (kind == "corners") {
            rings.push_back(box_ring(x + 1, y + 1, x + 5, y + 5));
            if (static_cast<int>(rings.size()) <= n) rings.push_back(box_ring(x + 5, y + 5, x + 9, y + 9));
        } else if (kind == "32-gons") {
            EarRing ring;
            for (int k = 0; k < 32; ++k) {
                const double angle = 2 * 3.141592653589793 * k / 32;
                ring.push_back({x + 5 + 3 * static_cast<float>(std::cos(angle)),
                                y + 5 + 3 * static_cast<float>(std::sin(angle))});
            }
            rings.push_back(ring);
        } else {
            const float a = x + 2 + jitter(), b = y + 2 + jitter();
            rings.push_back(box_ring(a, b, a + 5, b + 5));
        }
    }
    return rings;
}

TEST(EarClipperSteps, HolesAreBridgedInAFewStepsPerPoint) {
    // With the indexes bridging takes 29 steps per point (squares) and 13
    // (corners), clipping 11 and 13. Walking instead took 4,480 and 1,505
    // per point without the grid, 2,263 for the corners without the lists.
    // The twelve 32-gons are too few for the indexes: bridging them by
    // walking takes 12 steps per point, 392 without the set.
    struct Case {
        const char* kind;
        int         holes;
    };
    const Case cases[] = {{"squares", 3000}, {"corners", 3000}, {"32-gons", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " x " + std::to_string(c.holes));
        const std::vector<EarRing> rings = holes_in_cells(c.kind, c.holes);
        size_t                     points = 0;
        for (const EarRing& ring : rings) points += ring.size();
        EarClipper clipper;
        clipper.triangulate(rings);
        ASSERT_FALSE(clipper.indices.empty());
        EXPECT_FALSE(clipper.stats().swept);
        EXPECT_LE(clipper.stats().bridge_steps, 64 * points);
        EXPECT_LE(clipper.stats().clip_steps, 64 * points);
    }
}

} // namespace
