// The polygon record, the turn tests, ear clipping, hole joining
// and the Hertel-Mehlhorn convex partition, on worked cases.
#include "graphics/tessellation/support/PartitionHelpers.h"

#include "velumo/graphics/tessellation/PolygonPartitioner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velumo;
using namespace velumo_test;

namespace {

using Rings = std::vector<XYRing>;

const PolygonPartitioner partitioner;

PartitionPolygonList list_of(std::initializer_list<PartitionPolygon> polygons) { return PartitionPolygonList(polygons); }

} // namespace

TEST(PartitionPolygonRecord, ConstructionCopyAndInit) {
    PartitionPolygon empty;
    EXPECT_EQ(empty.count(), 0);
    EXPECT_FALSE(empty.is_hole());
    EXPECT_EQ(empty.points(), nullptr);
    EXPECT_EQ(empty.orientation(), PolygonOrientation::NONE);

    PartitionPolygon square = make_polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    PartitionPolygon copy   = square;
    EXPECT_TRUE(copy.is_hole());
    ASSERT_EQ(copy.count(), 4);
    // The copy must own its points; with a shared array, clearing or reversing one polygon would
    // change the other.
    EXPECT_NE(copy.points(), square.points());
    EXPECT_EQ(copy[2].x, 1);
    EXPECT_EQ(copy[2].id, 2);

    PartitionPolygon assigned = make_polygon({{5, 5}, {6, 6}, {7, 5}});
    // Assigning over a polygon that already has three points must replace both its size and its
    // hole flag.
    assigned                  = square;
    EXPECT_TRUE(assigned.is_hole());
    EXPECT_EQ(assigned.count(), 4);

    // init starts the record afresh, so the hole flag copied from the square is dropped. A
    // negative count gives an empty polygon with a null point array.
    assigned.init(5);
    EXPECT_FALSE(assigned.is_hole());
    EXPECT_EQ(assigned.count(), 5);
    assigned.init(-2);
    EXPECT_EQ(assigned.count(), 0);
    EXPECT_EQ(assigned.points(), nullptr);

    square.clear();
    EXPECT_EQ(square.count(), 0);
    EXPECT_FALSE(square.is_hole());
    PartitionPolygon copy_of_empty = square;
    EXPECT_EQ(copy_of_empty.points(), nullptr);
}

TEST(PartitionPolygonRecord, OrientationAndInvert) {
    PartitionPolygon ccw = make_polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_EQ(ccw.orientation(), PolygonOrientation::CCW);
    ccw.set_orientation(PolygonOrientation::CW);
    EXPECT_EQ(ccw.orientation(), PolygonOrientation::CW);
    EXPECT_EQ(rings_of(ccw), (XYRing{{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(ccw[0].id, 3); // ids travel with their points
    // Asking for the orientation it already has must change nothing. A second reversal would bring
    // id 0 back to the front.
    ccw.set_orientation(PolygonOrientation::CW);
    EXPECT_EQ(ccw[0].id, 3);

    // Points on one line enclose no area and have no orientation to correct, so set_orientation
    // leaves their order alone.
    PartitionPolygon flat = make_polygon({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(flat.orientation(), PolygonOrientation::NONE);
    flat.set_orientation(PolygonOrientation::CW);
    EXPECT_EQ(flat[0].x, 0); // NONE is never reversed

    PartitionPolygon t;
    t.set_triangle({1, 2, 7}, {3, 4, 8}, {5, 6, 9});
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(t[1].id, 8);
}

TEST(PartitionPredicates, TurnTests) {
    const PartitionPoint a{0, 0}, b{1, 0}, c{1, 1}, d{2, 0};
    EXPECT_TRUE(partitioner.is_convex(a, b, c));
    EXPECT_FALSE(partitioner.is_reflex(a, b, c));
    // The same corner walked backwards: reversing the order of the points turns a left turn into a
    // right turn.
    EXPECT_TRUE(partitioner.is_reflex(c, b, a));
    EXPECT_FALSE(partitioner.is_convex(a, b, d)); // collinear: neither
    EXPECT_FALSE(partitioner.is_reflex(a, b, d));

    const PartitionPoint t1{0, 0}, t2{4, 0}, t3{0, 4};
    // The triangle test includes its border. The point (3,3) fails because it lies beyond the long
    // side x + y = 4.
    EXPECT_TRUE(partitioner.is_inside(t1, t2, t3, {1, 1}));
    EXPECT_TRUE(partitioner.is_inside(t1, t2, t3, {2, 0}));  // on an edge
    EXPECT_TRUE(partitioner.is_inside(t1, t2, t3, {4, 0}));  // a corner
    EXPECT_FALSE(partitioner.is_inside(t1, t2, t3, {3, 3}));

    // convex vertex (1,0) of the square: its open cone
    EXPECT_TRUE(partitioner.in_cone({0, 0}, {1, 0}, {1, 1}, {0, 1}));
    // From (1,0) the interior lies to the left of the edge going up, and (2,1) is to its right.
    EXPECT_FALSE(partitioner.in_cone({0, 0}, {1, 0}, {1, 1}, {2, 1}));
    // reflex vertex: everything but the wedge between its edges
    EXPECT_TRUE(partitioner.in_cone({1, 1}, {1, 0}, {0, 0}, {2, -1}));
    // At this reflex vertex the excluded wedge opens to the upper left, between the edges towards
    // (1,1) and (0,0), and (0,1) lies in it.
    EXPECT_FALSE(partitioner.in_cone({1, 1}, {1, 0}, {0, 0}, {0, 1}));

    // A shared end point must not count, as a diagonal always meets the polygon's edges at its own
    // two ends. Touching elsewhere does count, so a diagonal that passes through another vertex is
    // refused.
    EXPECT_EQ(partitioner.intersects({0, 0}, {2, 2}, {0, 2}, {2, 0}), 1);
    EXPECT_EQ(partitioner.intersects({0, 0}, {2, 2}, {2, 2}, {3, 0}), 0); // shared end point
    EXPECT_EQ(partitioner.intersects({0, 0}, {2, 0}, {1, 0}, {1, 1}), 1); // touching
    EXPECT_EQ(partitioner.intersects({0, 0}, {2, 0}, {1, 0}, {3, 0}), 1); // collinear overlap
    EXPECT_EQ(partitioner.intersects({0, 0}, {1, 0}, {2, 1}, {3, 1}), 0);

    const PartitionPoint n = partitioner.normalize({3, 4});
    EXPECT_DOUBLE_EQ(n.x, 0.6);
    EXPECT_DOUBLE_EQ(n.y, 0.8);
    // The zero vector has no direction and must come back as zero, not as the NaN that dividing 0
    // by 0 would give.
    const PartitionPoint zero = partitioner.normalize({0, 0});
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_DOUBLE_EQ(partitioner.distance({1, 1}, {4, 5}), 5);
}

// Each ordered comparison with NaN is false, so such a vertex is neither convex nor reflex. Code
// that reads "not convex" as "reflex" would treat it differently.
TEST(PartitionPredicates, NaNMakesEveryStrictTestFalse) {
    const double         nan = std::numeric_limits<double>::quiet_NaN();
    const PartitionPoint a{0, 0}, b{nan, 0}, c{1, 1};
    EXPECT_FALSE(partitioner.is_convex(a, b, c));
    EXPECT_FALSE(partitioner.is_reflex(a, b, c));
}

// Three points are copied without a turn test, which is why the clockwise triangle succeeds
// although a clockwise square fails. The hole flag and the point ids must survive the copy.
TEST(PartitionEarClipping, TrianglesAreCopiedWhole) {
    for (const PartitionPolygon& triangle :
         {make_polygon({{0, 0}, {1, 0}, {0, 1}}, true), make_polygon({{0, 0}, {0, 1}, {1, 0}})}) {
        PartitionPolygonList out;
        EXPECT_EQ(partitioner.triangulate_ear_clipping(triangle, out), 1);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(rings_of(out.front()), rings_of(triangle));
        EXPECT_EQ(out.front().is_hole(), triangle.is_hole());
        EXPECT_EQ(out.front()[2].id, 2);

        PartitionPolygonList parts;
        EXPECT_EQ(partitioner.convex_partition_hm(triangle, parts), 1);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(rings_of(parts.front()), rings_of(triangle));
    }
}

TEST(PartitionEarClipping, TooFewPoints) {
    PartitionPolygonList out;
    EXPECT_EQ(partitioner.triangulate_ear_clipping(make_polygon({{0, 0}, {1, 0}}), out), 0);
    EXPECT_EQ(partitioner.convex_partition_hm(make_polygon({{0, 0}, {1, 0}}), out), 0);
    EXPECT_EQ(partitioner.triangulate_ear_clipping(PartitionPolygon{}, out), 0);
    EXPECT_TRUE(out.empty());
}

// Results are appended and never replace what the caller's list holds, so the first entry must
// stay as it was. All four corners are 90 degrees, so the tie goes to index 0, clipped with its
// neighbours 3 and 1.
TEST(PartitionEarClipping, SquareAndAppendsAfterExistingContent) {
    PartitionPolygonList out;
    out.push_back(make_polygon({{9, 9}, {9, 9}, {9, 9}}));
    EXPECT_EQ(partitioner.triangulate_ear_clipping(make_polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), out), 1);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(rings_of(out.front()), (XYRing{{9, 9}, {9, 9}, {9, 9}}));
    // equal angles: the lowest index is clipped first
    auto it = std::next(out.begin());
    EXPECT_EQ(rings_of(*it), (XYRing{{0, 1}, {0, 0}, {1, 0}}));
    EXPECT_EQ(rings_of(*std::next(it)), (XYRing{{0, 1}, {1, 0}, {1, 1}}));
}

// Walked clockwise, each corner of the square is a right turn, so no ear is ever found.
TEST(PartitionEarClipping, ClockwiseSquareFailsWithNothing) {
    const PartitionPolygon cw = make_polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    PartitionPolygonList   out;
    EXPECT_EQ(partitioner.triangulate_ear_clipping(cw, out), 0);
    EXPECT_EQ(partitioner.convex_partition_hm(cw, out), 0);
    EXPECT_TRUE(out.empty());
}

// Walked clockwise, the inner corner (1,1) looks convex and is clipped as an ear; after that no
// ear is left. Ear clipping then returns 0 with that triangle still in the list, so callers must
// not assume the output is unchanged on failure. The convex partition adds nothing in the same
// case.
TEST(PartitionEarClipping, ClockwiseLShapeKeepsWhatItClipped) {
    const PartitionPolygon cw = make_polygon({{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}});
    PartitionPolygonList   out;
    EXPECT_EQ(partitioner.triangulate_ear_clipping(cw, out), 0);
    EXPECT_EQ(rings_of(out), (Rings{{{1, 2}, {1, 1}, {2, 1}}}));

    PartitionPolygonList parts;
    EXPECT_EQ(partitioner.convex_partition_hm(cw, parts), 0);
    EXPECT_TRUE(parts.empty());
}

// Ear clipping needs a convex corner and finds none on a line. The convex partition meets no
// reflex corner either, so it hands the line back as one piece.
TEST(PartitionEarClipping, CollinearPoints) {
    const PartitionPolygon line = make_polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    PartitionPolygonList   out;
    EXPECT_EQ(partitioner.triangulate_ear_clipping(line, out), 0);
    EXPECT_TRUE(out.empty());
    PartitionPolygonList parts;
    EXPECT_EQ(partitioner.convex_partition_hm(line, parts), 1);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(rings_of(parts.front()), rings_of(line));
}

// The corner (0,0) is not the first ear although its index is lowest: (1,1) lies on the line from
// (2,0) to (0,2), and points on the border count as inside. So (2,0) is clipped first.
TEST(PartitionEarClipping, LShape) {
    const PartitionPolygon l = make_polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    PartitionPolygonList   out;
    EXPECT_EQ(partitioner.triangulate_ear_clipping(l, out), 1);
    EXPECT_EQ(rings_of(out), (Rings{{{0, 0}, {2, 0}, {2, 1}},
                                    {{0, 0}, {2, 1}, {1, 1}},
                                    {{0, 2}, {0, 0}, {1, 1}},
                                    {{0, 2}, {1, 1}, {1, 2}}}));
    for (const PartitionPolygon& t : out) EXPECT_EQ(t.orientation(), PolygonOrientation::CCW);
}

TEST(PartitionEarClipping, RepeatedPointsDoNotBlockEars) {
    // a slit: the point (2,2) occurs twice, as a bridged hole leaves it
    const PartitionPolygon bridged = make_polygon({{0, 0}, {3, 0}, {3, 3}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {2, 2},
                                                   {3, 3}, {0, 3}});
    // The copies of (2,2) and (3,3) coincide with ear corners, and corners count as inside a
    // triangle, so ear clipping has to ignore them. The 10 points then give 8 triangles with the
    // area 9 - 1 = 8.
    PartitionPolygonList   out;
    EXPECT_EQ(partitioner.triangulate_ear_clipping(bridged, out), 1);
    EXPECT_EQ(out.size(), 8u);
    double area = 0;
    for (const PartitionPolygon& t : out) area += signed_area(t);
    EXPECT_DOUBLE_EQ(area, 8);
}

// The straight vertex (1,0) is neither a reason to split nor dropped: the ring comes back with all
// its points and its hole flag.
TEST(PartitionConvexHM, ConvexPolygonComesBackWhole) {
    const PartitionPolygon with_collinear = make_polygon({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, true);
    PartitionPolygonList   parts;
    EXPECT_EQ(partitioner.convex_partition_hm(with_collinear, parts), 1);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(rings_of(parts.front()), rings_of(with_collinear));
    EXPECT_TRUE(parts.front().is_hole());
}

// Of the three ear clipping diagonals, (0,0)-(2,1) and (0,2)-(1,1) can go. The diagonal
// (0,0)-(1,1) must stay, as removing it would bring back the reflex corner at (1,1).
TEST(PartitionConvexHM, LShape) {
    const PartitionPolygon l = make_polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    PartitionPolygonList   parts;
    EXPECT_EQ(partitioner.convex_partition_hm(l, parts), 1);
    EXPECT_EQ(rings_of(parts), (Rings{{{0, 0}, {2, 0}, {2, 1}, {1, 1}}, {{0, 2}, {0, 0}, {1, 1}, {1, 2}}}));
}

// The diagonal (2,0)-(2,1) stays: without it (2,1) would be reflex again and (2,0) would be a
// straight junction. The two pieces have area 3 each.
TEST(PartitionConvexHM, StraightJunctionsAreNotMerged) {
    const PartitionPolygon hexagon = make_polygon({{0, 0}, {2, 0}, {4, 0}, {4, 2}, {2, 1}, {0, 2}});
    PartitionPolygonList   parts;
    EXPECT_EQ(partitioner.convex_partition_hm(hexagon, parts), 1);
    EXPECT_EQ(rings_of(parts), (Rings{{{4, 0}, {4, 2}, {2, 1}, {2, 0}}, {{2, 1}, {0, 2}, {0, 0}, {2, 0}}}));
}

TEST(PartitionHoles, SquareWithHole) {
    const PartitionPolygonList input = list_of({make_polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}),
                                                make_polygon({{1, 1}, {1, 2}, {2, 2}, {2, 1}}, true)});
    PartitionPolygonList       joined;
    EXPECT_EQ(partitioner.remove_holes(input, joined), 1);
    // The bridge joins the hole's point (2,2) to the corner (3,3). Both are listed twice, once on
    // the way in and once on the way out, so the ring has 4 + 4 + 2 = 10 points.
    EXPECT_EQ(rings_of(joined), (Rings{{{0, 0}, {3, 0}, {3, 3}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {2, 2}, {3, 3}, {0, 3}}}));
    EXPECT_FALSE(joined.front().is_hole());

    PartitionPolygonList triangles;
    EXPECT_EQ(partitioner.triangulate_ear_clipping(input, triangles), 1);
    EXPECT_EQ(triangles.size(), 8u);
    PartitionPolygonList parts;
    EXPECT_EQ(partitioner.convex_partition_hm(input, parts), 1);
    double area = 0;
    for (const PartitionPolygon& p : parts) {
        EXPECT_TRUE(is_convex_piece(p));
        area += signed_area(p);
    }
    EXPECT_DOUBLE_EQ(area, 8);
}

// Without a hole the polygons are copied unchecked, even the one with a single point. An empty
// list is a success for each of these methods.
TEST(PartitionHoles, NoHolesCopiesEverything) {
    const PartitionPolygonList input = list_of({make_polygon({{0, 0}, {1, 0}, {0, 1}}), make_polygon({{5, 5}})});
    PartitionPolygonList       out;
    EXPECT_EQ(partitioner.remove_holes(input, out), 1);
    EXPECT_EQ(rings_of(out), rings_of(input));
    PartitionPolygonList empty_out;
    EXPECT_EQ(partitioner.remove_holes(PartitionPolygonList{}, empty_out), 1);
    EXPECT_TRUE(empty_out.empty());
    EXPECT_EQ(partitioner.triangulate_ear_clipping(PartitionPolygonList{}, empty_out), 1);
    EXPECT_EQ(partitioner.convex_partition_hm(PartitionPolygonList{}, empty_out), 1);
}

// The list overloads of ear clipping and of the convex partition must fail along with hole joining
// and leave the output empty.
TEST(PartitionHoles, HoleWithoutBridgeFails) {
    // the hole reaches as far right as the outer polygon
    const PartitionPolygonList input = list_of({make_polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}),
                                                make_polygon({{1, 1}, {1, 2}, {3, 2}, {2, 1}}, true)});
    PartitionPolygonList       out;
    EXPECT_EQ(partitioner.remove_holes(input, out), 0);
    EXPECT_EQ(partitioner.triangulate_ear_clipping(input, out), 0);
    EXPECT_EQ(partitioner.convex_partition_hm(input, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(PartitionHoles, EmptyAndTinyHolesNeverHang) {
    PartitionPolygon           empty_hole;
    empty_hole.set_hole(true);
    const PartitionPolygonList input = list_of({make_polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}), empty_hole,
                                                make_polygon({{1, 1}}, true)});
    PartitionPolygonList       out;
    EXPECT_EQ(partitioner.remove_holes(input, out), 1);
    ASSERT_EQ(out.size(), 2u); // the empty hole stays; the one-point hole is bridged in
    EXPECT_EQ(out.front().count(), 0);
    // The outline's 4 points, the hole's single point and the 2 repeated bridge ends make 7.
    EXPECT_EQ(out.back().count(), 7);
    PartitionPolygonList triangles;
    EXPECT_EQ(partitioner.triangulate_ear_clipping(input, triangles), 0); // the empty polygon fails
}

// The right hole stands between the left one and the right edge of the outline. A bridge cutting
// through a hole would show up as mismatched or doubly covered area; the correct area is 40 - 4 -
// 4 = 32.
TEST(PartitionHoles, TwoHolesTakenFromTheRight) {
    const PartitionPolygonList input =
        list_of({make_polygon({{0, 0}, {10, 0}, {10, 4}, {0, 4}}), make_polygon({{1, 1}, {1, 3}, {3, 3}, {3, 1}}, true),
                 make_polygon({{6, 1}, {6, 3}, {8, 3}, {8, 1}}, true)});
    PartitionPolygonList triangles;
    EXPECT_EQ(partitioner.triangulate_ear_clipping(input, triangles), 1);
    const Coverage c = measure_coverage(cover_of(input), 1, as_cover(triangles_of(triangles)));
    EXPECT_NEAR(c.rule_area, 32, 1e-6);
    EXPECT_LE(c.mismatch_area, 1e-6);
    EXPECT_LE(c.overlap_area, 1e-6);
}
