// The ear-clipping triangulator on hand-made cases: empty, degenerate,
// collinear and self-crossing rings, either orientation, the switch to
// hashing at 81 points, steiner points, holes that touch each other or the
// outline, non-finite and huge coordinates, and one clipper reused. Each
// gives, index for index, what the plain reference version gives.
#include "EarClipperFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

using namespace ear_clipper_test;

namespace {

// Twice the area in the usual (counter-clockwise positive) sense.
double twice_signed_area(const Triangle& t) {
    return (static_cast<double>(t[1].x) - t[0].x) * (static_cast<double>(t[2].y) - t[0].y) -
           (static_cast<double>(t[2].x) - t[0].x) * (static_cast<double>(t[1].y) - t[0].y);
}

Rings regular_polygon(size_t n, float radius) {
    EarRing ring;
    for (size_t i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979323846 * static_cast<double>(i) / static_cast<double>(n);
        ring.push_back({static_cast<float>(std::round(radius * std::cos(a))),
                        static_cast<float>(std::round(radius * std::sin(a)))});
    }
    return {ring};
}

} // namespace

TEST(EarClipperCases, HolesTouchingTheOutlineAtSeveralVerticesInEveryTurn) {
    // Each case failed in at least one turn before: the hole (or the holes
    // together) cuts the polygon into parts that meet at single points.
    struct Case {
        const char* name;
        Rings       rings;
    };
    const Rings outline = {{{-2, 1}, {-8, 5}, {-3, 5}, {6, 8}, {4, 2}, {7, -3}, {1, -3}}};
    Rings       all_three_on_the_outline = outline;
    all_three_on_the_outline.push_back({{-3, 5}, {4, 2}, {-2, 1}});
    Rings wound_like_the_outline = outline;
    wound_like_the_outline.push_back({{-2, 1}, {4, 2}, {-3, 5}});
    const std::vector<Case> cases = {
        // Every vertex of the hole is an outline vertex: three triangles
        // meeting at points; the hole itself was covered.
        {"all three on the outline", all_three_on_the_outline},
        {"wound like the outline", wound_like_the_outline},
        // Two holes and the outline meet at one point, the holes at another.
        {"three visits to one point",
         {{{4, 4}, {4, 1}, {2, -7}, {-1, -7}, {-1, -6}, {-5, -4}}, {{-3, -3}, {-1, -6}, {4, 4}}, {{4, 1}, {3, -1}, {-1, -6}}}},
        // Two holes sharing an edge, both touching the outline at one end
        // of it.
        {"holes sharing an edge on the outline",
         {{{-4, -5}, {-2, -7}, {-1, -7}, {0, -8}, {5, -7}, {3, -4}, {8, 6}, {-5, 4}},
          {{-1, -2}, {3, -4}, {0, 4}},
          {{0, 4}, {5, 4}, {3, -4}}}},
        // A hole lying against the outline's edge with one side (covered
        // before too; kept because an edge merely ending at the hole's point
        // must still serve as its bridge).
        {"hole along an outline edge", {{{-8, -7}, {0, -8}, {6, -8}, {5, -2}, {7, 5}, {0, 5}, {-1, 6}, {-8, 6}}, {{0, 2}, {5, 5}, {0, 5}}}},
        // A hole whose leftmost point lies on another hole's horizontal edge
        // (issue147 in small).
        {"hole on a horizontal edge", {square(0, 0, 10, 10)[0], square(2, 2, 6, 4)[0], square(4, 4, 8, 6)[0]}},
    };
    for (const Case& c : cases) expect_covered_in_every_turn(c.name, c.rings, 0);
}

TEST(EarClipperCases, NothingToTriangulate) {
    EXPECT_TRUE(clip({}).empty());
    EXPECT_TRUE(clip({{}}).empty());
    EXPECT_TRUE(clip({{}, {{0, 0}, {1, 0}, {0, 1}}}).empty()); // holes without an outline
    EXPECT_TRUE(clip({{{0, 0}}}).empty());
    EXPECT_TRUE(clip({{{0, 0}, {1, 1}}}).empty());
    EXPECT_TRUE(clip({{{0, 0}, {1, 1}, {1, 1}}}).empty()); // three points, two equal
    EXPECT_TRUE(clip({{{0, 0}, {1, 1}, {0, 0}}}).empty());
    EXPECT_TRUE(clip({{{5, 5}, {5, 5}, {5, 5}, {5, 5}}}).empty());
}

TEST(EarClipperCases, ThreePointsGiveOneTriangleInRingOrder) {
    // Counter-clockwise input is linked as given; the run starts at the last
    // linked node, so the ear is point 2 between 1 and 0.
    EXPECT_EQ(clip({{{0, 0}, {1, 0}, {0, 1}}}), (std::vector<uint32_t>{1, 2, 0}));
    // Clockwise input is linked backwards and ends at point 0.
    EXPECT_EQ(clip({{{0, 0}, {0, 1}, {1, 0}}}), (std::vector<uint32_t>{1, 0, 2}));
}

TEST(EarClipperCases, CollinearRingsGiveNoTriangles) {
    EXPECT_TRUE(clip({{{0, 0}, {1, 1}, {2, 2}}}).empty());
    EXPECT_TRUE(clip({{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1.5f, 0}, {-4, 0}}}).empty());
    EarRing long_line;
    for (int i = 0; i < 200; ++i) long_line.push_back({static_cast<float>(i), static_cast<float>(2 * i)});
    EXPECT_TRUE(clip({long_line}).empty()); // hashed (more than 80 points)
}

TEST(EarClipperCases, RepeatedAndCollinearPointsNeverMakeDegenerateTriangles) {
    const Rings rings = {{{0, 0}, {0, 0}, {2, 0}, {4, 0}, {4, 0}, {4, 3}, {4, 3}, {2, 3}, {0, 3}, {0, 3}, {0, 1.5f}}};
    const std::vector<uint32_t> indices   = clip(rings);
    const std::vector<Triangle> triangles = triangles_of(rings, indices);
    ASSERT_FALSE(triangles.empty());
    for (const Triangle& t : triangles) EXPECT_NE(twice_signed_area(t), 0);
    EXPECT_EQ(total_triangle_area(triangles), 12);
    EXPECT_EQ(indices, reference(rings));
}

TEST(EarClipperCases, ClosingDuplicateIsDropped) {
    const Rings                 rings   = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}};
    const std::vector<uint32_t> indices = clip(rings);
    EXPECT_EQ(indices.size(), 6u);
    EXPECT_EQ(std::count(indices.begin(), indices.end(), 4u), 0);
    EXPECT_EQ(total_triangle_area(triangles_of(rings, indices)), 16);
}

TEST(EarClipperCases, EitherOrientationCoversTheSameAreaInTheLinkedDirection) {
    Rings ccw = {{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}};
    Rings cw  = ccw;
    std::reverse(cw[0].begin(), cw[0].end());
    for (const Rings* rings : {&ccw, &cw}) {
        const std::vector<Triangle> triangles = triangles_of(*rings, clip(*rings));
        EXPECT_EQ(total_triangle_area(triangles), 20);
        // The outline is linked counter-clockwise (y up) and every triangle
        // follows it.
        for (const Triangle& t : triangles) EXPECT_GT(twice_signed_area(t), 0);
    }
}

TEST(EarClipperCases, EightyPointsAreClippedWithoutHashingAndEightyOneWith) {
    for (size_t n : {80u, 81u}) {
        SCOPED_TRACE(n);
        const Rings                 rings     = regular_polygon(n, 1000);
        const std::vector<uint32_t> indices   = clip(rings);
        const std::vector<Triangle> triangles = triangles_of(rings, indices);
        EXPECT_EQ(triangles.size(), n - 2);
        EXPECT_EQ(deviation(rings, triangles), 0);
        EXPECT_EQ(indices, reference(rings));
    }
    // With a hole the counted rings decide: 40 + 41 points hash.
    Rings with_hole = regular_polygon(40, 1000);
    with_hole.push_back(regular_polygon(41, 100)[0]);
    EXPECT_EQ(clip(with_hole), reference(with_hole));
    EXPECT_EQ(deviation(with_hole, triangles_of(with_hole, clip(with_hole))), 0);
}

TEST(EarClipperCases, SelfCrossingsStillGiveTriangles) {
    const Rings bow_tie = {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}};
    EXPECT_FALSE(clip(bow_tie).empty());
    EXPECT_EQ(clip(bow_tie), reference(bow_tie));
    // A square whose top edge makes a small loop crossing itself.
    const Rings small_loop = {{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {4, 12}, {4, 10}, {6, 12}, {0, 10}}};
    const std::vector<uint32_t> indices = clip(small_loop);
    EXPECT_FALSE(indices.empty());
    EXPECT_EQ(indices, reference(small_loop));
}

TEST(EarClipperCases, SinglePointHoleIsASteinerPoint) {
    Rings rings = square(0, 0, 10, 10);
    rings.push_back({{4, 6}});
    const std::vector<uint32_t> indices = clip(rings);
    EXPECT_NE(std::find(indices.begin(), indices.end(), 4u), indices.end()) << "the steiner point is used";
    EXPECT_EQ(total_triangle_area(triangles_of(rings, indices)), 100);
    EXPECT_EQ(indices, reference(rings));
    // Collinear with outline points it still stays.
    Rings on_line = square(0, 0, 10, 10);
    on_line.push_back({{5, 0}});
    const std::vector<uint32_t> kept = clip(on_line);
    EXPECT_NE(std::find(kept.begin(), kept.end(), 4u), kept.end());
    EXPECT_EQ(total_triangle_area(triangles_of(on_line, kept)), 100);
}

TEST(EarClipperCases, HolesTouchingEachOtherOrTheOutline) {
    Rings corner_to_corner = square(0, 0, 10, 10);
    corner_to_corner.push_back(square(2, 2, 5, 5)[0]);
    corner_to_corner.push_back(square(5, 5, 8, 8)[0]);
    Rings sharing_an_edge = square(0, 0, 10, 10);
    sharing_an_edge.push_back(square(2, 2, 5, 5)[0]);
    sharing_an_edge.push_back(square(5, 2, 8, 5)[0]);
    Rings on_the_outline = square(0, 0, 10, 10);
    on_the_outline.push_back({{0, 5}, {3, 3}, {3, 7}}); // leftmost point on the left edge
    // Diamonds in a row, each touching the next at its leftmost point.
    const auto diamond = [](float cx, float cy, float r) {
        return EarRing{{cx - r, cy}, {cx, cy - r}, {cx + r, cy}, {cx, cy + r}};
    };
    Rings diamonds_in_a_row = square(-20, -20, 20, 20);
    for (float cx : {-4.0f, 0.0f, 4.0f}) diamonds_in_a_row.push_back(diamond(cx, 0, 2));
    // Thin triangles meeting at a point right of all their leftmost points.
    Rings fan = square(-20, -20, 20, 20);
    for (float y : {9.0f, 3.0f, -3.0f, -10.0f}) fan.push_back({{2, 0}, {-10, y}, {-10, y + 1}});
    // A hole whose corner sits on a reflex corner of the outline.
    Rings on_a_reflex_corner = {{{-20, -20}, {20, -20}, {20, 20}, {0, 0}, {-20, 20}}, {{0, 0}, {-4, -6}, {4, -6}}};
    for (const Rings* rings :
         {&corner_to_corner, &sharing_an_edge, &on_the_outline, &diamonds_in_a_row, &fan, &on_a_reflex_corner}) {
        const std::vector<uint32_t> indices   = clip(*rings);
        const std::vector<Triangle> triangles = triangles_of(*rings, indices);
        EXPECT_EQ(deviation(*rings, triangles), 0);
        const Coverage c = measure_coverage(to_polygon(*rings), 0, as_cover(triangles));
        EXPECT_LE(c.mismatch_area, sampler_tolerance * c.rule_area);
        EXPECT_LE(c.overlap_area, sampler_tolerance * c.rule_area);
        EXPECT_EQ(indices, reference(*rings));
    }
}

TEST(EarClipperCases, HoleTouchingAnOutlineEdgeIsBridgedToItsLeftEnd) {
    // The hole's leftmost point (5, 5) lies on the edge (10, 10)-(0, 0) of
    // this outline; the bridge goes to the edge's left end (0, 0), index 0,
    // at once, so (0, 0) appears with the hole's points.
    Rings rings = {{{0, 0}, {10, 0}, {10, 10}}, {{5, 5}, {8, 4}, {8, 2}}};
    const std::vector<uint32_t> indices = clip(rings);
    EXPECT_EQ(indices, reference(rings));
    EXPECT_EQ(total_triangle_area(triangles_of(rings, indices)), 50 - 3);
    bool bridged = false;
    for (size_t i = 0; i < indices.size(); i += 3) {
        const std::set<uint32_t> t = {indices[i], indices[i + 1], indices[i + 2]};
        bridged                    = bridged || (t.count(0) && t.count(3));
    }
    EXPECT_TRUE(bridged);
}

TEST(EarClipperCases, HoleWithNothingToItsLeftIsDropped) {
    Rings alone = square(10, 0, 20, 10);
    Rings with  = alone;
    with.push_back(square(0, 2, 5, 4)[0]); // left of the outline
    EXPECT_EQ(clip(with), clip(alone));
}

TEST(EarClipperCases, HoleOfRepeatedPointsOnTheOutlineThatRemovesItsBridge) {
    // Found by fuzz_earclip. The first hole is bridged at (0, 0); the second,
    // all at the outline's corner (19, 19), is bridged to the first hole's
    // point (19, 5), and the filtering after that bridge removes the bridge
    // node itself. The reference's second filtering would then start
    // from the removed node, corrupt the ring and never end.
    const Rings rings = {{{0, 0}, {0, 19}, {19, 19}}, {{19, 5}, {19, 5}, {19, 19}}, {{19, 19}, {19, 19}, {19, 19}}};
    for (size_t threshold : {size_t{16384}, size_t{0}}) {
        const std::vector<uint32_t> indices = clip(rings, {threshold, 0});
        EXPECT_EQ(indices, (std::vector<uint32_t>{2, 1, 0})); // the outline alone
        EXPECT_EQ(indices, reference(rings));
    }
}

TEST(EarClipperCases, NonFiniteCoordinatesGiveAnEmptyResult) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(clip({{{0, 0}, {1, 0}, {nan, 1}}}).empty());
    EXPECT_TRUE(clip({{{0, 0}, {inf, 0}, {0, 1}}}).empty());
    EXPECT_TRUE(clip({{{0, 0}, {1, 0}, {0, -inf}}}).empty());
    Rings hole_with_nan = square(0, 0, 10, 10);
    hole_with_nan.push_back({{2, 2}, {nan, nan}, {3, 3}});
    EXPECT_TRUE(clip(hole_with_nan).empty());
    EarRing many = regular_polygon(200, 1000)[0];
    many[150]    = {inf, -inf};
    EXPECT_TRUE(clip({many}).empty());

    // The same clipper afterwards works as new.
    EarClipper clipper;
    clipper.triangulate(hole_with_nan);
    EXPECT_TRUE(clipper.indices.empty());
    clipper.triangulate(square(0, 0, 1, 1));
    EXPECT_EQ(clipper.indices.size(), 6u);
}

TEST(EarClipperCases, HugeFiniteCoordinatesStillTriangulate) {
    const float big   = 3.0e38f;
    const Rings rings = {{{-big, -big}, {big, -big}, {big, big}, {-big, big}}, {{-1, -1}, {1, -1}, {0, 1}}};
    const std::vector<uint32_t> indices = clip(rings);
    EXPECT_FALSE(indices.empty());
    EXPECT_EQ(indices, reference(rings));
    EarRing tiny = regular_polygon(100, 100)[0];
    for (EarPoint& p : tiny) p = {p.x * 1e-40f, p.y * 1e-40f}; // denormal floats
    EXPECT_EQ(clip({tiny}), reference({tiny}));
}

TEST(EarClipperCases, AClipperServesOneRunAfterAnother) {
    EarClipper clipper;
    const Rings first  = regular_polygon(120, 500);
    const Rings second = square(0, 0, 3, 3);
    clipper.triangulate(first);
    const std::vector<uint32_t> first_indices = clipper.indices;
    clipper.triangulate(second);
    EXPECT_EQ(clipper.indices, clip(second));
    clipper.triangulate(first);
    EXPECT_EQ(clipper.indices, first_indices);
}

TEST(EarClipperCases, ALossAndADoubleOfEqualAreaAreStillRefilled) {
    // Holes touching the outline and each other, turned half round: the
    // plain algorithm's triangles leave part of the polygon out and cover
    // another part twice, of the same area, so only the moments of the
    // self-check, not its area, can tell them from a true cover.
    const Rings rings = {{{0, 0}, {-6, 0}, {-6, -6}, {0, -6}},
                         {{-5, -2}, {-6, -5}, {-5, -3}},
                         {{-5, -3}, {0, -3}, {-2, -5}, {-6, -6}},
                         {{-5, -2}, {0, -3}, {0, -2}, {-5, 0}}};
    const std::vector<Triangle> plain = triangles_of(rings, reference(rings));
    const Coverage              fault = measure_coverage(to_polygon(rings), 0, as_cover(plain));
    EXPECT_GT(fault.mismatch_area, 0.5);
    EXPECT_GT(fault.overlap_area, 0.5);
    EXPECT_EQ(deviation(rings, plain), 0); // the same area

    const Coverage c = measure_coverage(to_polygon(rings), 0, as_cover(triangles_of(rings, clip(rings))));
    EXPECT_LE(c.mismatch_area, sampler_tolerance * c.rule_area);
    EXPECT_LE(c.overlap_area, sampler_tolerance * c.rule_area);
}
