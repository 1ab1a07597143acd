// The ear-clipping triangulator on random inputs: grids of holes and random
// rings give the plain reference version's triangles with and without the
// indexed hole bridging, and random valid polygons whose holes touch are
// covered exactly in every quarter turn.
#include "EarClipperFixture.h"
#include "graphics/tessellation/support/TouchingHoles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

using namespace ear_clipper_test;

namespace {

size_t point_count(const Rings& rings) {
    size_t n = 0;
    for (const EarRing& r : rings) n += r.size();
    return n;
}

// Inputs per grid; VELUMO_TOUCHING_HOLES_SAMPLE asks for a larger sample
// (run by hand to measure the rate, not in the test suite).
int touching_holes_sample() {
    const char* asked = std::getenv("VELUMO_TOUCHING_HOLES_SAMPLE");
    return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 300;
}

} // namespace

TEST(EarClipperRandom, ManyHolesAndRandomRingsMatchTheSpecification) {
    std::mt19937 random(20240611);
    auto         uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Rings rings;
        if (round % 3 == 0) {
            // A grid of square or diamond holes, some touching, in a large
            // outline: many bridges, shared coordinates and ties.
            const int side = uniform(2, 9);
            rings          = square(0, 0, static_cast<float>(10 * side), static_cast<float>(10 * side));
            for (int i = 0; i < side; ++i) {
                for (int j = 0; j < side; ++j) {
                    if (uniform(0, 3) == 0) continue;
                    const float x = static_cast<float>(10 * i + uniform(1, 3)), y = static_cast<float>(10 * j + uniform(1, 3));
                    const float s = static_cast<float>(uniform(2, 7));
                    if (uniform(0, 1)) {
                        rings.push_back(square(x, y, x + s, y + s)[0]);
                    } else {
                        rings.push_back({{x, y + s / 2}, {x + s / 2, y}, {x + s, y + s / 2}, {x + s / 2, y + s}});
                    }
                    if (uniform(0, 5) == 0) std::reverse(rings.back().begin(), rings.back().end());
                }
            }
        } else {
            // Random rings on a small grid: crossings, repeats, collinear runs.
            const int ring_count = uniform(1, 6);
            for (int r = 0; r < ring_count; ++r) {
                EarRing ring;
                const int n = r == 0 ? uniform(3, 120) : uniform(1, 12);
                for (int i = 0; i < n; ++i) ring.push_back({static_cast<float>(uniform(-12, 12)), static_cast<float>(uniform(-12, 12))});
                rings.push_back(ring);
            }
        }
        const std::vector<uint32_t> expected = reference(rings);
        EXPECT_EQ(clip(rings), expected);
        EXPECT_EQ(clip(rings, {0, 0}), expected);
        EXPECT_EQ(clip(rings, {0, static_cast<size_t>(uniform(1, 30))}), expected);
        const size_t points = point_count(rings);
        for (uint32_t index : expected) EXPECT_LT(index, points);
    }
}

TEST(EarClipperRandom, TouchingHolesAreCoveredExactlyInEveryTurn) {
    // Valid polygons whose holes touch the outline and each other at
    // vertices, on edges and along edges: the triangles must cover the
    // even-odd area exactly, by the scan-line sampler, in every quarter turn.
    // Bridging alone can lose or double area on some of these (two holes
    // sharing no edge among them); the clipper's self-check catches those and
    // refills them with the sweep.
    const int sample = touching_holes_sample();
    for (const int grid : {6, 10}) {
        for (const bool one_hole : {false, true}) {
            std::mt19937 random(static_cast<uint32_t>(7919 * grid + one_hole));
            int          failures = 0;
            for (int n = 0; n < sample; ++n) {
                const Polygon polygon = random_touching_holes(random, grid, one_hole);
                Rings         rings   = to_rings(polygon);
                bool          failed  = false;
                for (int quarter = 0; quarter < 4; ++quarter, turn(rings)) {
                    const std::vector<Triangle> triangles = triangles_of(rings, clip(rings));
                    // 200 lines: every triangle on the grid spans at least
                    // one unit of height, so at least 20 of them.
                    const Coverage c = measure_coverage(to_polygon(rings), 0, as_cover(triangles), 200);
                    // Holes may fill the whole outline: nothing to cover.
                    const double allowed = sampler_tolerance * std::max(c.rule_area, c.bbox_area);
                    if (c.mismatch_area > allowed || c.overlap_area > allowed) {
                        failed = true;
                    }
                }
                if (failed && ++failures <= 3) {
                    std::ostringstream text;
                    for (const Ring& r : polygon) {
                        text << " [";
                        for (Point p : r) text << " (" << p.x << ", " << p.y << ")";
                        text << " ]";
                    }
                    ADD_FAILURE() << "grid 0.." << grid << ", input " << n << ":" << text.str();
                }
            }
            std::cout << "[ report   ] grid 0.." << grid << (one_hole ? ", one hole: " : ", holes: ") << failures
                      << " of " << sample << " inputs miss or double area in some turn\n";
            EXPECT_EQ(failures, 0);
        }
    }
}

TEST(EarClipperRandom, AGridOfHundredsOfHolesMatchesTheSpecification) {
    // Rows of holes on one line share bands; the outline's sides are long
    // edges: the indexed bridging at its default threshold.
    Rings rings = square(0, 0, 1000, 1000);
    for (int i = 0; i < 25; ++i) {
        for (int j = 0; j < 25; ++j) {
            const float x = 40.0f * i + 5, y = 40.0f * j + 5;
            rings.push_back(square(x, y, x + 20, y + 20 + static_cast<float>(i % 3))[0]);
        }
    }
    const std::vector<uint32_t> indices = clip(rings);
    EXPECT_EQ(indices, reference(rings));
    EXPECT_EQ(deviation(rings, triangles_of(rings, indices)), 0);
}
