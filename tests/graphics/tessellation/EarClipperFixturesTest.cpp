// The ear-clipping triangulator on the shared polygon fixtures. Triangles
// must name input points only, cover the polygon (by the area sum the
// fixtures' reference uses and by the independent scan-line sampler), match
// the reference triangle counts, and be, index for index, what a plain
// reference version (support/EarClipReference.cpp) gives, whichever internal
// way EarClipper takes.
#include "EarClipperFixture.h"

#include "velumo/data/json/JSONLoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>

using namespace ear_clipper_test;

namespace {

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
