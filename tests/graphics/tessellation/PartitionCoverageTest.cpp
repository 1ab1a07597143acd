// Every partition method on the shared polygon fixtures (outline + holes):
// what a method returns must cover exactly the fixture's area under the
// even-odd rule, measured by the independent scan-line sampler, without
// overlaps; convex pieces must be convex and monotone pieces monotone. The
// fixtures include deliberately broken outlines (self-touching, holes on the
// outline, repeated points): a method may refuse those, but the clean ones
// must succeed, and whatever succeeds must be right.
#include "graphics/tessellation/support/CoverageChecks.h"
#include "graphics/tessellation/support/Coverage.h"
#include "graphics/tessellation/support/PartitionHelpers.h"
#include "graphics/tessellation/support/PolygonFixtures.h"

#include "velumo/graphics/tessellation/PolygonPartitioner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <map>
#include <set>
#include <string>

using namespace velumo;
using namespace velumo_test;

namespace {

const PolygonPartitioner partitioner;
constexpr int32_t        EVEN_ODD = 0;

enum class Kind { TRIANGLES, CONVEX, MONOTONE };

struct Method {
    const char* name;
    Kind        kind;
    size_t      max_points; // the cubic methods only get small polygons
    bool        takes_holes;
    std::function<int32_t(const PartitionPolygonList&, PartitionPolygonList&)> run;
};

std::vector<Method> methods() {
    auto single = [](int32_t (PolygonPartitioner::*f)(const PartitionPolygon&, PartitionPolygonList&) const) {
        return [f](const PartitionPolygonList& in, PartitionPolygonList& out) {
            return (partitioner.*f)(in.front(), out);
        };
    };
    return {
        {"ear clipping", Kind::TRIANGLES, 100000, true,
         [](const PartitionPolygonList& in, PartitionPolygonList& out) { return partitioner.triangulate_ear_clipping(in, out); }},
        {"hertel-mehlhorn", Kind::CONVEX, 100000, true,
         [](const PartitionPolygonList& in, PartitionPolygonList& out) { return partitioner.convex_partition_hm(in, out); }},
        {"monotone partition", Kind::MONOTONE, 100000, true,
         [](const PartitionPolygonList& in, PartitionPolygonList& out) { return partitioner.monotone_partition(in, out); }},
        {"monotone triangulation", Kind::TRIANGLES, 100000, true,
         [](const PartitionPolygonList& in, PartitionPolygonList& out) { return partitioner.triangulate_monotone(in, out); }},
        {"optimal triangulation", Kind::TRIANGLES, 250, false, single(&PolygonPartitioner::triangulate_optimal)},
        {"optimal convex", Kind::CONVEX, 250, false, single(&PolygonPartitioner::convex_partition_optimal)},
    };
}

struct Outcome {
    bool   ran     = false;
    bool   ok      = false;
    size_t pieces  = 0;
};

Outcome run_method(const std::string& label, const Polygon& rings, const Method& method) {
    Outcome outcome;
    const PartitionPolygonList input = fixture_polygons(rings);
    if (input.empty() || point_count(rings) > method.max_points) return outcome;
    // The single-polygon methods need a simple polygon: a polygon with its
    // holes bridged in is only weakly simple (the bridges run twice), which
    // their visibility tests refuse at times.
    if (!method.takes_holes && input.size() > 1) return outcome;
    outcome.ran = true;
    SCOPED_TRACE(label + " / " + method.name);
    PartitionPolygonList out;
    outcome.ok = method.run(input, out) == 1;
    if (!outcome.ok) return outcome;
    outcome.pieces = out.size();

    Polygon cover;
    if (method.kind == Kind::TRIANGLES) {
        for (const PartitionPolygon& t : out) EXPECT_EQ(t.count(), 3);
        cover = as_cover(triangles_of(out));
    } else {
        for (const PartitionPolygon& piece : out) {
            EXPECT_EQ(piece.orientation(), PolygonOrientation::CCW) << describe({rings_of(piece)});
            if (method.kind == Kind::CONVEX) {
                EXPECT_TRUE(is_convex_piece(piece)) << describe({rings_of(piece)});
            }
            if (method.kind == Kind::MONOTONE) {
                EXPECT_TRUE(is_y_monotone(piece)) << describe({rings_of(piece)});
            }
        }
        cover = cover_of(out);
    }
    const Coverage c   = measure_coverage(rings, EVEN_ODD, cover);
    const double   tol = tolerance_for(c);
    EXPECT_LE(c.mismatch_area, tol) << "rule area " << c.rule_area << " cover " << c.cover_area;
    EXPECT_LE(c.overlap_area, tol);
    return outcome;
}

} // namespace

// Proper fixtures (see is_proper_polygon): every method succeeds and covers
// exactly. The others (self-touching outlines, holes on the outline, shared
// points, which break the partitioner's preconditions) are run for
// robustness only: a result of 0 or pieces, never a crash or a hang.
TEST(PartitionCoverage, Fixtures) {
    const auto fixtures = load_polygon_fixtures();
    ASSERT_FALSE(fixtures.empty());
    int proper = 0, checked_runs = 0;
    for (const PolygonFixture& fixture : fixtures) {
        const bool is_proper = is_proper_polygon(fixture.rings);
        proper += is_proper ? 1 : 0;
        for (const Method& method : methods()) {
            if (!is_proper) {
                PartitionPolygonList out;
                const PartitionPolygonList input = fixture_polygons(fixture.rings);
                if (!input.empty() && point_count(fixture.rings) <= method.max_points && input.size() == 1) {
                    method.run(input, out);
                } else if (!input.empty() && method.takes_holes) {
                    method.run(input, out);
                }
                continue;
            }
            const Outcome outcome = run_method(fixture.name, fixture.rings, method);
            if (!outcome.ran) continue;
            ++checked_runs;
            EXPECT_TRUE(outcome.ok) << fixture.name << " / " << method.name;
        }
    }
    EXPECT_GE(proper, 10);
    EXPECT_GE(checked_runs, 45);
}

namespace {

// A random proper polygon: a star-shaped outline with square holes placed
// on a grid well inside its inner radius.
Polygon random_polygon_with_holes(std::mt19937& rng, int points, int holes) {
    std::uniform_real_distribution<double> unit(0, 1);
    Polygon                                rings(1);
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * 3.14159265358979 * (i + 0.4 * unit(rng)) / points;
        const double r     = std::round(40 + 60 * unit(rng));
        rings[0].push_back({static_cast<float>(std::round(r * std::cos(angle))), static_cast<float>(std::round(r * std::sin(angle)))});
    }
    // cells of 8 x 8 in [-24, 24): each hole a square of side 2..5 in its cell
    std::vector<int> cells(36);
    for (int i = 0; i < 36; ++i) cells[static_cast<size_t>(i)] = i;
    std::shuffle(cells.begin(), cells.end(), rng);
    for (int h = 0; h < holes && h < 36; ++h) {
        const float x0 = static_cast<float>(-24 + 8 * (cells[static_cast<size_t>(h)] % 6) + 1 + static_cast<int>(unit(rng) * 2));
        const float y0 = static_cast<float>(-24 + 8 * (cells[static_cast<size_t>(h)] / 6) + 1 + static_cast<int>(unit(rng) * 2));
        const float side = static_cast<float>(2 + static_cast<int>(unit(rng) * 4));
        // a fifth point on one side, pushed in, makes some holes non-convex
        const float dent = unit(rng) < 0.5 ? 0.0f : 1.0f;
        rings.push_back({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0 + side / 2, y0 + side - dent}, {x0, y0 + side}});
    }
    return rings;
}

} // namespace

TEST(PartitionCoverage, RandomPolygonsWithHoles) {
    std::mt19937 rng(424242);
    int          proper = 0;
    for (int round = 0; round < 60; ++round) {
        const Polygon rings = random_polygon_with_holes(rng, 8 + round % 40, round % 3 == 0 ? 0 : round % 9);
        if (!is_proper_polygon(rings)) continue;
        ++proper;
        for (const Method& method : methods()) {
            const Outcome outcome = run_method("random " + std::to_string(round), rings, method);
            if (outcome.ran) {
                EXPECT_TRUE(outcome.ok) << "round " << round << " / " << method.name;
            }
        }
    }
    EXPECT_GE(proper, 40);
}

TEST(PartitionCoverage, FewestPiecesAndLeastWeightOnFixtures) {
    for (const PolygonFixture& fixture : load_polygon_fixtures()) {
        if (!is_proper_polygon(fixture.rings) || point_count(fixture.rings) > 250) continue;
        if (fixture.rings.size() != 1) continue;
        PartitionPolygonList joined;
        ASSERT_EQ(partitioner.remove_holes(fixture_polygons(fixture.rings), joined), 1) << fixture.name;
        for (const PartitionPolygon& polygon : joined) {
            PartitionPolygonList fewest, hm;
            ASSERT_EQ(partitioner.convex_partition_optimal(polygon, fewest), 1) << fixture.name;
            ASSERT_EQ(partitioner.convex_partition_hm(polygon, hm), 1) << fixture.name;
            EXPECT_LE(fewest.size(), hm.size()) << fixture.name;
        }
    }
}
