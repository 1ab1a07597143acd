// Input the partitioner's preconditions do not cover: NaN, infinities, huge
// and tiny coordinates, clockwise and self-crossing outlines, holes outside
// their polygon, repeated points. Every method must return 0 or 1 and stop,
// without a crash, a hang or a sanitizer report.
#include "graphics/tessellation/support/PartitionHelpers.h"

#include "velumo/graphics/tessellation/PolygonPartitioner.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace velumo;
using namespace velumo_test;

namespace {

const PolygonPartitioner partitioner;

// Runs the single-polygon overloads on the first ring and the list overloads on all rings. The
// list must not be empty, because front() is taken from it. Results pile up in one output list
// that is never inspected; only the return codes are.
void run_everything(const PartitionPolygonList& polygons) {
    const PartitionPolygon& outer = polygons.front();
    PartitionPolygonList    out;
    auto                    result = [](int32_t r) { EXPECT_TRUE(r == 0 || r == 1); };
    result(partitioner.triangulate_ear_clipping(outer, out));
    result(partitioner.triangulate_ear_clipping(polygons, out));
    result(partitioner.convex_partition_hm(outer, out));
    result(partitioner.convex_partition_hm(polygons, out));
    result(partitioner.remove_holes(polygons, out));
    result(partitioner.triangulate_optimal(outer, out));
    result(partitioner.convex_partition_optimal(outer, out));
    result(partitioner.monotone_partition(polygons, out));
    result(partitioner.triangulate_monotone_piece(outer, out));
    result(partitioner.triangulate_monotone(outer, out));
    result(partitioner.triangulate_monotone(polygons, out));
}

} // namespace

// Each value goes into one outline coordinate, into a whole polygon, into a hole, and into a hole
// within an outline of maximal size. Multiplying 1e300 by itself overflows to infinity, and
// infinity minus infinity gives NaN, so finite input can reach the NaN paths as well.
TEST(PartitionRobustness, SpecialValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    for (const double bad : {nan, inf, -inf, big, -big, 1e300, tiny}) {
        SCOPED_TRACE(bad);
        run_everything({make_polygon({{0, 0}, {10, 0}, {bad, 5}, {10, 10}, {0, 10}})});
        run_everything({make_polygon({{bad, bad}, {bad, bad}, {bad, bad}, {bad, bad}})});
        run_everything({make_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                        make_polygon({{2, 2}, {2, bad}, {bad, 8}, {8, 2}}, true)});
        // The outline spans -max to max, so even its width, a plain subtraction, overflows to
        // infinity.
        run_everything({make_polygon({{-big, -big}, {big, -big}, {big, big}, {-big, big}}),
                        make_polygon({{bad, 0}, {0, bad}, {1, 1}}, true)});
    }
}

TEST(PartitionRobustness, BrokenOutlines) {
    // clockwise, self-crossing, a hole outside, a hole crossing the outline,
    // repeated points everywhere, a spike
    const std::vector<PartitionPolygonList> cases = {
        {make_polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 5}})},
        {make_polygon({{0, 0}, {4, 4}, {4, 0}, {0, 4}})},
        {make_polygon({{0, 3}, {10, 3}, {2, -3}, {5, 7}, {8, -3}})},
        {make_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), make_polygon({{20, 2}, {20, 8}, {28, 8}, {28, 2}}, true)},
        {make_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), make_polygon({{5, 5}, {5, 15}, {15, 15}, {15, 5}}, true)},
        {make_polygon({{0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {0, 0}})},
        {make_polygon({{0, 0}, {10, 0}, {10, 5}, {20, 5}, {10, 5}, {10, 10}, {0, 10}})},
        {make_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), make_polygon({{2, 2}, {2, 8}, {8, 8}, {8, 2}}, true),
         make_polygon({{2, 2}, {2, 8}, {8, 8}, {8, 2}}, true)},
        {make_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), make_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}})},
    };
    // Besides the shapes named above, the last two cases hold the same hole twice and two
    // identical outlines with no hole flag.
    for (const PartitionPolygonList& polygons : cases) {
        SCOPED_TRACE(describe(rings_of(polygons)));
        run_everything(polygons);
    }
}

// Twelve points on a 5 x 5 grid collide often, which yields broken shapes that hand-written cases
// would miss. A count of 0 to 2 also occurs, for the outline as well as for the holes.
TEST(PartitionRobustness, RandomGridPolygons) {
    // tiny grids: coincident points, collinear edges, crossings
    std::mt19937                    rng(99);
    std::uniform_int_distribution<> coord(0, 4), count(0, 12), holes(0, 3);
    for (int round = 0; round < 3000; ++round) {
        PartitionPolygonList polygons;
        const int            rings = 1 + holes(rng);
        for (int r = 0; r < rings; ++r) {
            std::vector<XY> points;
            const int       n = count(rng);
            // The order in which the two coord(rng) arguments are evaluated is unspecified, so
            // compilers may build different polygons from the same seed. That does no harm, as no
            // check depends on a particular shape.
            for (int i = 0; i < n; ++i) points.emplace_back(coord(rng), coord(rng));
            // Ring 0 is the outline and the rest are flagged as holes, whichever way their points
            // happen to run.
            polygons.push_back(make_polygon(points, r > 0));
        }
        run_everything(polygons);
    }
}
