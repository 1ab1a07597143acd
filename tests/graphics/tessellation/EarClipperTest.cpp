// The ear-clipping triangulator on the shared polygon fixtures
// and on hand-made cases. Triangles must name input points only, cover the
// polygon (by the area sum the fixtures' reference uses and by the
// independent scan-line sampler), match the reference triangle counts, and
// be, index for index, what a plain reference version (tests/graphics/tessellation/support/EarClipReference)
// gives (support/EarClipReference.cpp), whichever internal way EarClipper
// takes.
#include "graphics/tessellation/support/Coverage.h"
#include "graphics/tessellation/support/EarClipReference.h"
#include "graphics/tessellation/support/PolygonFixtures.h"
#include "graphics/tessellation/support/TouchingHoles.h"

#include "velumo/data/json/JSONLoad.h"
#include "velumo/graphics/tessellation/EarClipper.h"
#include "velumo/graphics/tessellation/NodePool.h"
#include "velumo/graphics/tessellation/RingOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace velumo_test;
using velumo::EarClipper;
using velumo::EarPoint;
using velumo::EarRing;

namespace {

using Rings = std::vector<EarRing>;

Rings to_rings(const Polygon& polygon) {
    Rings rings;
    for (const Ring& r : polygon) {
        EarRing ring;
        for (Point p : r) ring.push_back({p.x, p.y});
        rings.push_back(std::move(ring));
    }
    return rings;
}

Polygon to_polygon(const Rings& rings) {
    Polygon polygon;
    for (const EarRing& r : rings) {
        Ring ring;
        for (EarPoint p : r) ring.push_back({p.x, p.y});
        polygon.push_back(std::move(ring));
    }
    return polygon;
}

std::vector<uint32_t> reference(const Rings& rings) {
    std::vector<std::vector<ReferencePoint>> input;
    for (const EarRing& r : rings) {
        input.emplace_back();
        for (EarPoint p : r) input.back().push_back({p.x, p.y});
    }
    return ear_clip_reference(input);
}

size_t point_count(const Rings& rings) {
    size_t n = 0;
    for (const EarRing& r : rings) n += r.size();
    return n;
}

std::vector<uint32_t> clip(const Rings& rings, EarClipper::Tuning tuning = {}) {
    EarClipper clipper;
    clipper.tuning = tuning;
    clipper.triangulate(rings);
    return clipper.indices;
}

// Triangles as points; every index must name an input point.
std::vector<Triangle> triangles_of(const Rings& rings, const std::vector<uint32_t>& indices) {
    std::vector<EarPoint> points;
    for (const EarRing& r : rings) points.insert(points.end(), r.begin(), r.end());
    EXPECT_EQ(indices.size() % 3, 0u);
    std::vector<Triangle> triangles;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Triangle t;
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(indices[i + k], points.size());
            if (indices[i + k] >= points.size()) return {};
            const EarPoint p = points[indices[i + k]];
            t[k]             = {p.x, p.y};
        }
        triangles.push_back(t);
    }
    return triangles;
}

double ring_area(const EarRing& r) {
    double sum = 0;
    for (size_t i = 0, j = r.empty() ? 0 : r.size() - 1; i < r.size(); j = i++) {
        sum += (static_cast<double>(r[j].x) - r[i].x) * (static_cast<double>(r[i].y) + r[j].y);
    }
    return std::fabs(sum) / 2;
}

// Twice the area in the usual (counter-clockwise positive) sense.
double twice_signed_area(const Triangle& t) {
    return (static_cast<double>(t[1].x) - t[0].x) * (static_cast<double>(t[2].y) - t[0].y) -
           (static_cast<double>(t[2].x) - t[0].x) * (static_cast<double>(t[1].y) - t[0].y);
}

// |area(polygon) - area(triangles)| / area(polygon), as the fixtures'
// reference measures it: the outline's area less the holes'.
double deviation(const Rings& rings, const std::vector<Triangle>& triangles) {
    double polygon_area = rings.empty() ? 0 : ring_area(rings[0]);
    for (size_t i = 1; i < rings.size(); ++i) polygon_area -= ring_area(rings[i]);
    const double triangles_area = total_triangle_area(triangles);
    if (polygon_area == 0 && triangles_area == 0) return 0;
    return std::fabs((triangles_area - polygon_area) / polygon_area);
}

struct Expected {
    std::unique_ptr<velumo::JSONObject> root;

    int triangles(const std::string& name) const { return root->getJSONObject("triangles")->getInt(name); }
    bool listed(const std::string& name) const { return root->getJSONObject("triangles")->hasKey(name); }
    double error(const char* table, const std::string& name) const {
        velumo::JSONObject* errors = root->getJSONObject(table);
        return errors->hasKey(name) ? errors->getFloat(name) : 0.0;
    }
};

Expected load_expected() {
    const auto path = std::filesystem::path(VELUMO_FIXTURES_DIR) / "polygons" / "expected.json";
    return {velumo::loadJSONObject(path.string())};
}

// Triangle counts that differ from expected.json, which was made by the
// JavaScript library earcut (3.x). The reference algorithm is that of
// earcut's C++ port: its holes are ordered and bridged a little differently
// and it hashes by the counted rings, so some counts differ while the area
// is covered exactly. Holes that touch each other or the outline at a vertex
// are bridged through that vertex here (see EarClipper.h), which covers
// their area exactly with a different number of triangles (self-tangent-3,
// touching-holes4 and 5). Pinned here, with any deviation accepted beyond
// the fixture's own, so that any change shows.
struct KnownDifference {
    int    triangles;
    double deviation; // largest area deviation accepted (0: the fixture's own)
};
const std::map<std::string, KnownDifference> known_differences = {
    {"boxy", {62, 0}},
    {"earcut", {558, 0}},
    {"eberly-6", {1429, 0}},
    {"issue34", {139, 0}},
    {"issue52", {109, 0}},
    {"water2", {1212, 0}},
    {"water-huge", {5177, 0}},
    {"water-huge2", {4461, 0}},
    {"self-tangent-3", {176, 0}},
    {"touching-holes4", {82, 0}},
    {"touching-holes5", {160, 0}},
};

// Float coordinates and the sampler's line spacing leave a tiny residue.
constexpr double sampler_tolerance = 1e-6;

Rings square(float x0, float y0, float x1, float y1) { return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}; }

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

TEST(EarClipperFixtures, EveryFixtureIsCoveredWithTheExpectedCounts) {
    const Expected                     expected = load_expected();
    const std::vector<PolygonFixture>  fixtures = load_polygon_fixtures();
    ASSERT_GT(fixtures.size(), 50u);
    std::ostringstream                 report;
    for (const PolygonFixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(expected.listed(f.name));
        const Rings                 rings     = to_rings(f.rings);
        const std::vector<uint32_t> indices   = clip(rings);
        const std::vector<Triangle> triangles = triangles_of(rings, indices);
        const int                   count     = static_cast<int>(triangles.size());
        const int                   wanted    = expected.triangles(f.name);

        EXPECT_EQ(indices, reference(rings)) << "differs from the reference algorithm";

        const auto known = known_differences.find(f.name);
        if (known == known_differences.end()) {
            EXPECT_EQ(count, wanted);
        } else {
            EXPECT_EQ(count, known->second.triangles) << "expected.json says " << wanted;
        }
        if (count != wanted) report << "  " << f.name << ": " << count << " triangles, expected.json " << wanted << "\n";

        if (wanted == 0) {
            // Degenerate or self-cancelling input: nothing to cover.
            EXPECT_EQ(count, 0);
            continue;
        }
        const double allowed = known != known_differences.end() && known->second.deviation > 0
                                   ? known->second.deviation
                                   : expected.error("errors", f.name) + 1e-14;
        EXPECT_LE(deviation(rings, triangles), allowed);

        // The sampler finds the same: inside by the even-odd rule exactly
        // where the triangles lie, and no triangle over another.
        const Coverage c = measure_coverage(f.rings, 0, as_cover(triangles));
        ASSERT_GT(c.rule_area, 0);
        EXPECT_LE(c.mismatch_area / c.rule_area, allowed + sampler_tolerance);
        EXPECT_LE(c.overlap_area / c.rule_area, allowed + sampler_tolerance);
    }
    std::cout << "[ report   ] triangle counts that differ from expected.json:\n" << report.str();
}

TEST(EarClipperFixtures, RotatedFixturesStayWithinTheirTolerance) {
    const Expected expected = load_expected();
    for (const PolygonFixture& f : load_polygon_fixtures()) {
        const auto known = known_differences.find(f.name);
        if (expected.triangles(f.name) == 0 || (known != known_differences.end() && known->second.deviation > 0)) {
            continue;
        }
        Rings rings = to_rings(f.rings);
        for (int quarter = 1; quarter <= 3; ++quarter) {
            SCOPED_TRACE(f.name + " turned " + std::to_string(90 * quarter));
            for (EarRing& r : rings)
                for (EarPoint& p : r) p = {-p.y, p.x}; // exact in floats
            const double allowed = std::max(expected.error("errors-with-rotation", f.name),
                                            expected.error("errors", f.name)) +
                                   1e-14;
            const std::vector<uint32_t> indices = clip(rings);
            EXPECT_LE(deviation(rings, triangles_of(rings, indices)), allowed);
            EXPECT_EQ(indices, reference(rings));
        }
    }
}

// Fixtures whose rings the even-odd rule fills although expected.json (and
// the reference algorithm) gives no triangles: the first ring is the outline
// and the others are holes in it, so what lies outside the outline is not
// the polygon's. Every turn of them must still give nothing.
const std::map<std::string, const char*> empty_by_design = {
    {"issue107", "the outline is a line of no area; the second ring lies outside it, where even-odd counts it"},
    {"infinite-loop-jhl", "outline and hole are one triangle up to a point moved by 1e-28: nothing lies between them"},
};

// Turns every ring a quarter turn (exact in floats).
void turn(Rings& rings) {
    for (EarRing& r : rings)
        for (EarPoint& p : r) p = {-p.y, p.x};
}

// The triangles of `rings` cover the even-odd area of the rings, by the
// scan-line sampler, up to `allowed` of that area, in all four turns, and
// every turn gives the reference's triangles.
void expect_covered_in_every_turn(const std::string& name, Rings rings, double allowed) {
    for (int quarter = 0; quarter < 4; ++quarter, turn(rings)) {
        SCOPED_TRACE(name + " turned " + std::to_string(90 * quarter));
        const std::vector<uint32_t> indices   = clip(rings);
        const std::vector<Triangle> triangles = triangles_of(rings, indices);
        const Coverage              c         = measure_coverage(to_polygon(rings), 0, as_cover(triangles));
        if (c.rule_area == 0) { // rings of no area: nothing to cover
            EXPECT_EQ(c.cover_area, 0);
            continue;
        }
        EXPECT_LE(c.mismatch_area / c.rule_area, allowed + sampler_tolerance) << triangles.size() << " triangles";
        EXPECT_LE(c.overlap_area / c.rule_area, allowed + sampler_tolerance);
        EXPECT_EQ(indices, reference(rings));
    }
}

TEST(EarClipperFixtures, EveryFixtureIsCoveredInAllFourTurns) {
    const Expected expected = load_expected();
    for (const PolygonFixture& f : load_polygon_fixtures()) {
        Rings rings = to_rings(f.rings);
        if (empty_by_design.count(f.name) != 0) {
            ASSERT_EQ(expected.triangles(f.name), 0) << f.name;
            for (int quarter = 0; quarter < 4; ++quarter, turn(rings)) EXPECT_TRUE(clip(rings).empty()) << f.name;
            continue;
        }
        // The fixture's own tolerance: its self-crossing rings leave a
        // residue whichever way they are joined.
        const double allowed =
            std::max(expected.error("errors-with-rotation", f.name), expected.error("errors", f.name));
        expect_covered_in_every_turn(f.name, rings, allowed);
    }
}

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

TEST(EarClipperFixtures, IndexedHoleBridgingGivesTheSameTriangles) {
    // Forced on for every fixture with holes, with a roomy and with a tiny
    // edge budget (the bands then give up part-way and walks take over).
    for (const PolygonFixture& f : load_polygon_fixtures()) {
        SCOPED_TRACE(f.name);
        const Rings                 rings  = to_rings(f.rings);
        const std::vector<uint32_t> normal = clip(rings);
        EXPECT_EQ(clip(rings, {0, 0}), normal);
        EXPECT_EQ(clip(rings, {0, 40}), normal);
        EXPECT_EQ(clip(rings, {std::numeric_limits<size_t>::max(), 0}), normal);
    }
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

// Inputs per grid; VELUMO_TOUCHING_HOLES_SAMPLE asks for a larger sample
// (run by hand to measure the rate, not in the test suite).
int touching_holes_sample() {
    const char* asked = std::getenv("VELUMO_TOUCHING_HOLES_SAMPLE");
    return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 300;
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

TEST(EarClipperParts, NodePoolAllocatesInBlocksOfTheResetSize) {
    velumo::NodePool pool;
    EXPECT_EQ(pool.block_size(), 1u);
    pool.reset(0);
    EXPECT_EQ(pool.block_size(), 1u);
    pool.reset(4);
    EXPECT_EQ(pool.block_count(), 0u);
    velumo::EarNode* first = pool.allocate(7, 1.5, -2);
    EXPECT_EQ(pool.block_count(), 1u);
    EXPECT_EQ(first->index, 7u);
    EXPECT_EQ(first->x, 1.5);
    EXPECT_EQ(first->y, -2);
    EXPECT_EQ(first->z, 0);
    EXPECT_EQ(first->prev, nullptr);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_FALSE(first->steiner);
    for (int i = 0; i < 3; ++i) pool.allocate(0, 0, 0);
    EXPECT_EQ(pool.block_count(), 1u);
    pool.allocate(0, 0, 0);
    EXPECT_EQ(pool.block_count(), 2u);
    pool.clear();
    EXPECT_EQ(pool.block_count(), 0u);
    EXPECT_EQ(pool.block_size(), 4u);
}

TEST(EarClipperParts, RingLabelsFollowTheRingThroughCrowdedInsertions) {
    // A ring of three, then runs inserted again and again behind one node
    // until the gap is exhausted and the ring is relabelled.
    std::vector<velumo::EarNode> nodes(3 + 70 * 5);
    for (size_t i = 0; i < 3; ++i) {
        nodes[i].next              = &nodes[(i + 1) % 3];
        nodes[(i + 1) % 3].prev    = &nodes[i];
    }
    velumo::label_ring(&nodes[0], 8);
    size_t used = 3;
    for (int round = 0; round < 70; ++round) {
        velumo::EarNode* a = &nodes[1];
        for (int k = 0; k < 5; ++k) { // link five new nodes after a
            velumo::EarNode* n = &nodes[used++];
            n->next            = a->next;
            n->prev            = a;
            a->next->prev      = n;
            a->next            = n;
            a                  = n;
        }
        velumo::label_inserted_run(&nodes[1], 5, nodes.size());
        const velumo::EarNode* p    = &nodes[0];
        uint64_t               last = 0;
        for (size_t step = 1; step < used; ++step) {
            p                    = p->next;
            const uint64_t place = velumo::walk_position(p, &nodes[0]);
            ASSERT_GT(place, last) << "round " << round;
            last = place;
        }
        ASSERT_EQ(p->next, &nodes[0]);
    }
}
