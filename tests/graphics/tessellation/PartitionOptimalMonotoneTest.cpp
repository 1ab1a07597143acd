// Minimum-weight triangulation, fewest-pieces convex partition,
// monotone partition and monotone triangulation, on worked cases, plus a brute-force check of the minimum weight on tiny polygons.
#include "graphics/tessellation/support/PartitionHelpers.h"

#include "velumo/graphics/tessellation/PartitionMonotone.h"
#include "velumo/graphics/tessellation/PolygonPartitioner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace velumo;
using namespace velumo_test;

namespace {

using Rings = std::vector<XYRing>;

const PolygonPartitioner partitioner;

// The three shared shapes are listed counter-clockwise, as the methods under test expect. Their
// areas are 1 for the square, 3 for the L with its one reflex corner at (1,1), and 7 for the U (9
// less the 1 x 2 notch). The tests rely on these numbers and on the order of the points.
const PartitionPolygon square = make_polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
const PartitionPolygon l_shape = make_polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
const PartitionPolygon u_shape = make_polygon({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});

// Adds signed areas, so a piece wound clockwise lowers the sum instead of hiding in it. Comparing
// the sum with the signed area of the input therefore checks size and winding together.
double area_of(const PartitionPolygonList& pieces) {
    double sum = 0;
    for (const PartitionPolygon& p : pieces) sum += signed_area(p);
    return sum;
}

// Total length of the diagonals: every triangle edge counted, the polygon's
// own edges subtracted, halved (each diagonal borders two triangles).
double diagonal_weight(const PartitionPolygon& polygon, const PartitionPolygonList& triangles) {
    // For the unit square cut once, the triangle edges sum to 4 + 2 * 1.414 and the outline to 4,
    // which leaves 2.828 / 2 = 1.414, the one diagonal.
    double edges = 0;
    for (const PartitionPolygon& t : triangles) {
        for (int k = 0; k < 3; ++k) edges += partitioner.distance(t[k], t.at_cyclic(k + 1));
    }
    double outline = 0;
    for (int64_t i = 0; i < polygon.count(); ++i) outline += partitioner.distance(polygon[i], polygon.at_cyclic(i + 1));
    return (edges - outline) / 2;
}

// Brute force: the least total diagonal length over every triangulation of
// the sub-polygon i .. j, trying each apex k whose two sides are edges or
// proper diagonals (interior, crossing nothing).
double brute_force_weight(const PartitionPolygon& p) {
    const int64_t n = p.count();
    // Called with a < b only. Sides of the polygon pass at once, including the closing side 0 .. n
    // - 1; other pairs must start into the interior at a and then meet no edge. Testing the cone
    // at a alone is enough, because a segment that starts inside and crosses nothing ends inside
    // too.
    auto          proper = [&](int64_t a, int64_t b) {
        if (b == a + 1 || (a == 0 && b == n - 1)) return true;
        // For a = 0 the index a - 1 is -1, which at_cyclic wraps to the last vertex.
        if (!partitioner.in_cone(p.at_cyclic(a - 1), p[a], p.at_cyclic(a + 1), p[b])) return false;
        for (int64_t k = 0; k < n; ++k) {
            // The edges that end at a or b do not block the diagonal, because intersects returns 0
            // for segments sharing an end point. A diagonal that runs through some other vertex is
            // refused, since touching counts as an intersection.
            if (partitioner.intersects(p[a], p[b], p[k], p.at_cyclic(k + 1))) return false;
        }
        return true;
    };
    // Held in a std::function because the lambda calls itself. Nothing is memoised, so the cost
    // grows exponentially with the number of points; callers must keep the polygons tiny, 8 points
    // at the most here.
    std::function<double(int64_t, int64_t)> best = [&](int64_t i, int64_t j) -> double {
        // A range of two neighbouring vertices is a bare edge: no triangle fits, so it adds no
        // weight.
        if (j - i < 2) return 0;
        // Stays infinite when no apex is valid, so that a dead end can never win the minimum one
        // level up.
        double result = std::numeric_limits<double>::infinity();
        for (int64_t k = i + 1; k < j; ++k) {
            if (!proper(i, k) || !proper(k, j)) continue;
            // The sides i-k and k-j cost something only when they are diagonals; a polygon side
            // counts 0. The base i-j is left to the caller that chose it, so each diagonal is
            // added once. For the unit square, best(0, 3) with k = 1 gives 0 for the side 0-1 plus
            // 1.414 for the diagonal 1-3.
            const double d1 = k == i + 1 ? 0 : partitioner.distance(p[i], p[k]);
            const double d2 = j == k + 1 ? 0 : partitioner.distance(p[k], p[j]);
            result          = std::min(result, best(i, k) + best(k, j) + d1 + d2);
        }
        return result;
    };
    return best(0, n - 1);
}

// A random star-shaped (hence simple) counter-clockwise polygon.
PartitionPolygon random_star(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> radius(1, 10);
    std::vector<XY>                        points;
    for (int i = 0; i < n; ++i) {
        // The jitter stays below 0.3 of a step, so neighbouring angles differ by 0.7 to 1.3 steps
        // and keep rising through one turn. That gives the counter-clockwise order.
        const double angle = 2 * 3.14159265358979 * (i + 0.3 * std::uniform_real_distribution<double>(0, 1)(rng)) / n;
        const double r     = std::round(radius(rng));
        // Rounding to whole numbers of at most 40 in size can make points coincide or fall into
        // line, so callers filter the result with is_simple before they use it.
        points.emplace_back(std::round(r * std::cos(angle) * 4), std::round(r * std::sin(angle) * 4));
    }
    PartitionPolygon p = make_polygon(points);
    return p;
}

// Filter for the random polygons: no repeated point, no two edges meeting apart from neighbours, a
// real turn at each vertex, and counter-clockwise order. It compares all pairs of edges, which is
// fine for a few dozen points.
bool is_simple(const PartitionPolygon& p) {
    const int64_t n = p.count();
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = i + 1; j < n; ++j) {
            // Repeated points need their own test, because intersects reports 0 for segments that
            // share an end point and would let them through.
            if (p[i].x == p[j].x && p[i].y == p[j].y) return false;
            // Neighbouring edges share a vertex by design, and edges 0 and n - 1 are neighbours
            // across the wrap. A neighbour that doubles back on the previous edge is caught by the
            // turn test below.
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;
            if (partitioner.intersects(p[i], p.at_cyclic(i + 1), p[j], p.at_cyclic(j + 1))) return false;
        }
    }
    // no straight or folded-back vertex
    for (int64_t i = 0; i < n; ++i) {
        // Both predicates are strict, so a vertex that is neither convex nor reflex has its two
        // edges on one line.
        if (!partitioner.is_convex(p.at_cyclic(i - 1), p[i], p.at_cyclic(i + 1)) &&
            !partitioner.is_reflex(p.at_cyclic(i - 1), p[i], p.at_cyclic(i + 1)))
            return false;
    }
    return p.orientation() == PolygonOrientation::CCW;
}

} // namespace

// Both diagonals of the square weigh 1.414, so the weight alone does not decide. The expected
// rings pin the tie to the diagonal (1,0)-(0,1), along with the order of the triangles and of
// their points.
TEST(PartitionOptimal, SquareTriangulation) {
    PartitionPolygonList out;
    EXPECT_EQ(partitioner.triangulate_optimal(square, out), 1);
    EXPECT_EQ(rings_of(out), (Rings{{{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}}));
}

// Covers the smallest inputs: two points are refused by each method, and three points take the
// shortcuts for a polygon that is already a single piece. The one list is shared by the refused
// calls, so the check for emptiness after them covers them all.
TEST(PartitionOptimal, TinyPolygons) {
    PartitionPolygonList out;
    const PartitionPolygon two = make_polygon({{0, 0}, {1, 0}});
    EXPECT_EQ(partitioner.triangulate_optimal(two, out), 0);
    EXPECT_EQ(partitioner.convex_partition_optimal(two, out), 0);
    EXPECT_EQ(partitioner.monotone_partition(PartitionPolygonList{two}, out), 0);
    EXPECT_EQ(partitioner.triangulate_monotone_piece(two, out), 0);
    EXPECT_EQ(partitioner.triangulate_monotone(two, out), 0);
    EXPECT_TRUE(out.empty());

    // Counter-clockwise but flagged as a hole, to show which methods carry the flag into the
    // result: the monotone copy keeps it, the convex piece comes out without it.
    const PartitionPolygon triangle = make_polygon({{0, 0}, {2, 0}, {0, 2}}, true);
    EXPECT_EQ(partitioner.triangulate_optimal(triangle, out), 1);
    EXPECT_EQ(rings_of(out), (Rings{rings_of(triangle)}));
    out.clear();
    EXPECT_EQ(partitioner.triangulate_monotone_piece(triangle, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out.front().is_hole()); // the whole-polygon copy keeps the flag
    out.clear();
    // decision: a counter-clockwise triangle is its own single convex piece
    EXPECT_EQ(partitioner.convex_partition_optimal(triangle, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(rings_of(out.front()), rings_of(triangle));
    EXPECT_FALSE(out.front().is_hole());
    out.clear();
    // A clockwise triangle and a flat one are both refused here. The Hertel-Mehlhorn method
    // differs: it copies a clockwise triangle whole (see TrianglesAreCopiedWhole in
    // PartitionerTest.cpp).
    EXPECT_EQ(partitioner.convex_partition_optimal(make_polygon({{0, 0}, {0, 2}, {2, 0}}), out), 0);
    EXPECT_EQ(partitioner.convex_partition_optimal(make_polygon({{0, 0}, {1, 0}, {2, 0}}), out), 0);
    EXPECT_TRUE(out.empty());
}

// The exact comparison also pins the starting vertex: the piece must list its points from the same
// one as the input.
TEST(PartitionOptimal, ConvexPolygonIsOnePiece) {
    const PartitionPolygon hexagon = make_polygon({{0, 0}, {2, -1}, {4, 0}, {4, 2}, {2, 3}, {0, 2}});
    PartitionPolygonList   parts;
    EXPECT_EQ(partitioner.convex_partition_optimal(hexagon, parts), 1);
    EXPECT_EQ(rings_of(parts), (Rings{rings_of(hexagon)}));
}

// One reflex corner at (1,1) makes two pieces the minimum. The expected cut runs from (0,0) to
// (1,1) and gives two pieces of area 1.5 each.
TEST(PartitionOptimal, LShapeConvexPartition) {
    PartitionPolygonList parts;
    EXPECT_EQ(partitioner.convex_partition_optimal(l_shape, parts), 1);
    EXPECT_EQ(rings_of(parts), (Rings{{{0, 0}, {1, 1}, {1, 2}, {0, 2}}, {{0, 0}, {2, 0}, {2, 1}, {1, 1}}}));
}

TEST(PartitionOptimal, MinimumWeightMatchesBruteForce) {
    std::mt19937 rng(20240611);
    int          checked = 0;
    // Random polygons that fail is_simple are skipped, so the loop is bounded by attempts as well
    // as by accepted polygons. The standard does not fix the number sequence of its real
    // distributions, which is why the final check asks for a minimum of 40 and not an exact count.
    for (int attempt = 0; attempt < 400 && checked < 60; ++attempt) {
        const int              n = 4 + attempt % 5; // 4 .. 8 points
        const PartitionPolygon p = random_star(rng, n);
        if (!is_simple(p)) continue;
        ++checked;
        SCOPED_TRACE(describe({rings_of(p)}));
        PartitionPolygonList optimal;
        ASSERT_EQ(partitioner.triangulate_optimal(p, optimal), 1);
        // A simple polygon of n points always splits into n - 2 triangles, for example 6 for 8
        // points.
        EXPECT_EQ(static_cast<int64_t>(optimal.size()), n - 2);
        EXPECT_NEAR(area_of(optimal), signed_area(p), 1e-9);
        const double brute = brute_force_weight(p);
        // The weights are compared, not the triangles, because two triangulations can tie. The
        // tolerance grows with the weight, as both sides are sums of rounded square roots.
        EXPECT_NEAR(diagonal_weight(p, optimal), brute, 1e-9 * (1 + brute));
    }
    EXPECT_GE(checked, 40);
}

// Goes up to 24 points, with cheaper methods as upper bounds: ear clipping yields a valid
// triangulation and Hertel-Mehlhorn a valid convex partition, so a true optimum can be no worse
// than either.
TEST(PartitionOptimal, NotHeavierThanEarClippingAndNotMorePiecesThanHM) {
    std::mt19937 rng(77);
    int          checked = 0;
    for (int attempt = 0; attempt < 400 && checked < 80; ++attempt) {
        const int              n = 5 + attempt % 20;
        const PartitionPolygon p = random_star(rng, n);
        if (!is_simple(p)) continue;
        ++checked;
        SCOPED_TRACE(describe({rings_of(p)}));
        PartitionPolygonList optimal, ears;
        ASSERT_EQ(partitioner.triangulate_optimal(p, optimal), 1);
        ASSERT_EQ(partitioner.triangulate_ear_clipping(p, ears), 1);
        // The slack of 1e-9 is for ties, where the same diagonals may be summed in a different
        // order. Piece counts are whole numbers and need none.
        EXPECT_LE(diagonal_weight(p, optimal), diagonal_weight(p, ears) + 1e-9);

        PartitionPolygonList fewest, hm;
        ASSERT_EQ(partitioner.convex_partition_optimal(p, fewest), 1);
        ASSERT_EQ(partitioner.convex_partition_hm(p, hm), 1);
        EXPECT_LE(fewest.size(), hm.size());
        for (const PartitionPolygon& piece : fewest) EXPECT_TRUE(is_convex_piece(piece)) << describe({rings_of(piece)});
        EXPECT_NEAR(area_of(fewest), signed_area(p), 1e-9);
    }
    EXPECT_GE(checked, 50);
}

// Uses the same diagonal as the optimal result, but lists the triangles from the top down: the
// sweep meets (1,1), (0,1), (1,0), (0,0), the greater y first and then the greater x.
TEST(PartitionMonotone, SquareTriangulation) {
    PartitionPolygonList out;
    EXPECT_EQ(partitioner.triangulate_monotone_piece(square, out), 1);
    EXPECT_EQ(rings_of(out), (Rings{{{1, 1}, {0, 1}, {1, 0}}, {{1, 0}, {0, 1}, {0, 0}}}));
}

// With equal y ordered by greater x first, (2,1) ranks above (1,1). So (1,1) has both neighbours
// above it, and the L is not monotone as it stands. One diagonal down to (2,0) repairs that,
// leaving pieces of area 2.5 and 0.5.
TEST(PartitionMonotone, LShapePartition) {
    PartitionPolygonList pieces;
    EXPECT_EQ(partitioner.monotone_partition(PartitionPolygonList{l_shape}, pieces), 1);
    EXPECT_EQ(rings_of(pieces), (Rings{{{0, 0}, {2, 0}, {1, 1}, {1, 2}, {0, 2}}, {{2, 1}, {1, 1}, {2, 0}}}));
}

TEST(PartitionMonotone, ConvexPolygonIsOnePiece) {
    const PartitionPolygon hexagon = make_polygon({{0, 0}, {2, -1}, {4, 0}, {4, 2}, {2, 3}, {0, 2}});
    PartitionPolygonList   pieces;
    EXPECT_EQ(partitioner.monotone_partition(PartitionPolygonList{hexagon}, pieces), 1);
    EXPECT_EQ(rings_of(pieces), (Rings{rings_of(hexagon)}));
    PartitionPolygonList none;
    // An empty list counts as success with no pieces, unlike a list that holds a polygon of two
    // points, which returns 0.
    EXPECT_EQ(partitioner.monotone_partition(PartitionPolygonList{}, none), 1);
    EXPECT_TRUE(none.empty());
}

// The hole runs clockwise, opposite to the outline. The two diagonals (3,0)-(1,1) and (2,2)-(0,3)
// tie it to the outline and leave two pieces of six points. These give 4 + 4 = 8 triangles with a
// total area of 9 - 1 = 8.
TEST(PartitionMonotone, SquareWithHole) {
    const PartitionPolygonList input{make_polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}),
                                     make_polygon({{1, 1}, {1, 2}, {2, 2}, {2, 1}}, true)};
    PartitionPolygonList       pieces;
    EXPECT_EQ(partitioner.monotone_partition(input, pieces), 1);
    EXPECT_EQ(rings_of(pieces), (Rings{{{0, 0}, {3, 0}, {1, 1}, {1, 2}, {2, 2}, {0, 3}},
                                       {{3, 3}, {0, 3}, {2, 2}, {2, 1}, {1, 1}, {3, 0}}}));
    PartitionPolygonList triangles;
    EXPECT_EQ(partitioner.triangulate_monotone(input, triangles), 1);
    EXPECT_EQ(triangles.size(), 8u);
    EXPECT_DOUBLE_EQ(area_of(triangles), 8);
}

TEST(PartitionMonotone, UShape) {
    PartitionPolygonList out;
    // The U has two separate tops, so it is not monotone, and the single-piece method must refuse
    // it without adding anything. The full method partitions first and then returns 8 - 2 = 6
    // triangles.
    EXPECT_EQ(partitioner.triangulate_monotone_piece(u_shape, out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(partitioner.triangulate_monotone(u_shape, out), 1);
    EXPECT_EQ(out.size(), 6u);
    EXPECT_DOUBLE_EQ(area_of(out), 7);
    for (const PartitionPolygon& t : out) EXPECT_EQ(t.orientation(), PolygonOrientation::CCW);
}

TEST(PartitionMonotone, EqualYOrder) {
    using partition::sweep_order;
    EXPECT_TRUE(sweep_order({2, 1}, {1, 1})); // the greater x first
    EXPECT_TRUE(sweep_order({0, 2}, {5, 1}));
    // The order is strict: a point does not come before itself. The two below checks that follow
    // must agree with it, so that at equal y the smaller x is the lower point.
    EXPECT_FALSE(sweep_order({1, 1}, {1, 1}));
    EXPECT_TRUE(partitioner.below({1, 1}, {2, 1}));
    EXPECT_FALSE(partitioner.below({2, 1}, {1, 1}));
}

// Stricter than the robustness tests, which accept either result: a NaN coordinate must give 0
// here and leave the output untouched.
TEST(PartitionMonotone, NaNIsRefused) {
    const double         nan = std::numeric_limits<double>::quiet_NaN();
    PartitionPolygonList out;
    EXPECT_EQ(partitioner.monotone_partition(PartitionPolygonList{make_polygon({{0, 0}, {nan, 0}, {1, 1}})}, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(PartitionMonotone, RandomStarsGiveMonotonePieces) {
    std::mt19937 rng(5);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const PartitionPolygon p = random_star(rng, 6 + attempt % 30);
        if (!is_simple(p)) continue;
        SCOPED_TRACE(describe({rings_of(p)}));
        PartitionPolygonList pieces;
        ASSERT_EQ(partitioner.monotone_partition(PartitionPolygonList{p}, pieces), 1);
        for (const PartitionPolygon& piece : pieces) EXPECT_TRUE(is_y_monotone(piece)) << describe({rings_of(piece)});
        EXPECT_NEAR(area_of(pieces), signed_area(p), 1e-9);
        PartitionPolygonList triangles;
        ASSERT_EQ(partitioner.triangulate_monotone(p, triangles), 1);
        // Cutting into monotone pieces first does not change the count. Ten points cut once into
        // two pieces of six give 4 + 4 = 8 triangles, still 10 - 2.
        EXPECT_EQ(static_cast<int64_t>(triangles.size()), p.count() - 2);
        EXPECT_NEAR(area_of(triangles), signed_area(p), 1e-9);
    }
}

// Regressions of the two deliberate departures from the textbook rules (see PartitionOptimalConvex
// and PartitionMonotone): taken literally, the textbook steps gave these two
// polygons a piece with a reflex vertex and a piece that is not monotone.
TEST(PartitionOptimal, NarrowingKeepsOnlyTheAgreedPair) {
    // The reflex corners are (-4,16), (-13,-9) and (8,-9). A diagonal can resolve at most two of
    // them, so at least two diagonals and three pieces are needed. The expected cuts are
    // (-4,16)-(-13,-9), which serves two corners, and (18,31)-(8,-9).
    const PartitionPolygon p = make_polygon({{20, 4}, {18, 31}, {-4, 16}, {-35, 7}, {-13, -9}, {-5, -24}, {8, -9}});
    PartitionPolygonList   parts;
    ASSERT_EQ(partitioner.convex_partition_optimal(p, parts), 1);
    EXPECT_EQ(rings_of(parts), (Rings{{{20, 4}, {18, 31}, {8, -9}},
                                      {{18, 31}, {-4, 16}, {-13, -9}, {-5, -24}, {8, -9}},
                                      {{-4, 16}, {-35, 7}, {-13, -9}}}));
    for (const PartitionPolygon& piece : parts) EXPECT_TRUE(is_convex_piece(piece)) << describe({rings_of(piece)});
    EXPECT_NEAR(area_of(parts), signed_area(p), 1e-9);
}

// Checks properties instead of exact rings, so another valid choice of diagonals would pass too.
// The 14 points must give 12 triangles, and the edge (40,4)-(7,4) brings in the tie rule for equal
// y.
TEST(PartitionMonotone, HelperOfARegularVertexIsItsCopy) {
    const PartitionPolygon p = make_polygon({{40, 4}, {7, 4}, {9, 13}, {5, 36}, {-4, 11}, {-13, 15}, {-18, 8}, {-28, 0},
                                             {-29, -14}, {-4, -7}, {0, -4}, {3, -12}, {10, -12}, {19, -6}});
    PartitionPolygonList   pieces;
    ASSERT_EQ(partitioner.monotone_partition(PartitionPolygonList{p}, pieces), 1);
    for (const PartitionPolygon& piece : pieces) EXPECT_TRUE(is_y_monotone(piece)) << describe({rings_of(piece)});
    EXPECT_NEAR(area_of(pieces), signed_area(p), 1e-9);
    PartitionPolygonList triangles;
    ASSERT_EQ(partitioner.triangulate_monotone(p, triangles), 1);
    EXPECT_EQ(triangles.size(), 12u);
    EXPECT_NEAR(area_of(triangles), signed_area(p), 1e-9);
}
