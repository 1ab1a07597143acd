// Every winding rule, on the shared polygon fixtures and on hand-made tricky
// cases: the triangles must cover exactly the area that a scan-line winding
// sampler finds inside, never overlap, and agree in area with Mesa's GLU
// tessellator; boundary output must enclose the same area.
#include "graphics/tessellation/support/Coverage.h"
#include "graphics/tessellation/support/CoverageChecks.h"
#include "graphics/tessellation/support/PolygonFixtures.h"
#include "graphics/tessellation/support/TessRunners.h"

#include "velumo/graphics/tessellation/Tessellator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velumo_test;

namespace {

// A single coordinate beyond the limit rules out the whole polygon, while one exactly on the limit
// is still in range.
bool in_range(const Polygon& polygon) {
    for (const Ring& r : polygon)
        for (Point p : r)
            if (std::fabs(p.x) > velumo::TESS_COORD_LIMIT || std::fabs(p.y) > velumo::TESS_COORD_LIMIT) return false;
    return true;
}

// Works on its own copy, so the caller's fixture keeps its coordinates.
Polygon scaled(Polygon polygon, float factor) {
    for (Ring& r : polygon)
        for (Point& p : r) p = {p.x * factor, p.y * factor};
    return polygon;
}


// The name is a bare pointer that the case does not own, so it must outlive the case, as a string
// literal does.
struct HandCase {
    const char* name;
    Polygon     polygon;
};

// The rings' directions matter as much as their shapes. The square with a hole has winding 1 - 1 =
// 0 in the middle, but the hole wound the same way has 1 + 1 = 2, which is outside by the odd rule
// and inside by the nonzero one. The nested squares give 1, 2 and 1 from the outside in. Other
// cases put a vertex exactly on a foreign edge, such as (5, 5) on the diagonal from (0, 0) to (10,
// 10), or cross at a tiny angle, as the last one does at (500, 0.5).
std::vector<HandCase> hand_cases() {
    return {
        {"pentagram", {ring({{0, 3}, {10, 3}, {2, -3}, {5, 7}, {8, -3}})}},
        {"bow-tie", {ring({{0, 0}, {4, 4}, {4, 0}, {0, 4}})}},
        {"square with hole", {ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), ring({{2, 2}, {2, 8}, {8, 8}, {8, 2}})}},
        {"hole wound the same way", {ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), ring({{2, 2}, {8, 2}, {8, 8}, {2, 8}})}},
        {"squares sharing an edge", {ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), ring({{1, 0}, {2, 0}, {2, 1}, {1, 1}})}},
        {"squares touching at a corner", {ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}})}},
        {"overlapping squares", {ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), ring({{2, 2}, {6, 2}, {6, 6}, {2, 6}})}},
        {"collinear edges", {ring({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {6, 3}, {3, 3}, {0, 3}}), ring({{1, 0}, {5, 0}, {5, -2}, {1, -2}})}},
        {"vertex on another edge", {ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), ring({{4, 2}, {6, 1}, {6, 3}})}},
        {"right end touching a sloped edge", {ring({{0, 0}, {10, 0}, {10, 10}}), ring({{1, 4}, {5, 5}, {1, 6}})}},
        {"left end touching a sloped edge", {ring({{0, 0}, {10, 10}, {0, 10}}), ring({{5, 5}, {9, 4}, {9, 6}})}},
        {"sloped collinear overlap", {ring({{0, 0}, {8, 4}, {8, 8}}), ring({{4, 2}, {12, 6}, {4, 8}})}},
        {"duplicate points", {ring({{0, 0}, {0, 0}, {3, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 3}})}},
        {"zero-area contours", {ring({{0, 0}, {5, 0}, {5, 5}, {0, 5}}), ring({{1, 1}, {3, 3}, {1, 1}}), ring({{2, 2}, {2, 2}, {2, 2}}), ring({{1, 4}, {2, 4}, {3, 4}})}},
        {"same square twice", {ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}})}},
        {"nested windings", {ring({{0, 0}, {9, 0}, {9, 9}, {0, 9}}), ring({{1, 1}, {8, 1}, {8, 8}, {1, 8}}), ring({{2, 2}, {2, 7}, {7, 7}, {7, 2}})}},
        {"spiral crossing itself", {ring({{0, 0}, {10, 0}, {10, 10}, {2, 10}, {2, 2}, {8, 2}, {8, 8}, {4, 8}, {4, -2}, {6, -2}, {6, 12}, {-1, 12}})}},
        {"fan of crossing edges", {ring({{0, 0}, {10, 1}, {0, 2}, {10, 3}, {0, 4}, {10, 5}, {0, 6}, {10, 7}, {5, -3}})}},
        {"nearly parallel crossing", {ring({{0, 0}, {1000, 1}, {1000, 0}, {0, 1}})}},
    };
}

} // namespace

TEST(TessellatorCoverage, HandMadeCasesUnderEveryRule) {
    for (const HandCase& c : hand_cases()) {
        for (int32_t rule : all_rules) {
            expect_exact_cover(c.name, c.polygon, rule);
        }
    }
}

TEST(TessellatorCoverage, PolygonFixturesUnderEveryRule) {
    const std::vector<PolygonFixture> fixtures = load_polygon_fixtures();
    // Without this check a loader that found few or no fixtures would let the loop below pass with
    // hardly anything tested.
    ASSERT_GT(fixtures.size(), 40u);
    for (const PolygonFixture& f : fixtures) {
        if (!in_range(f.rings)) {
            // Beyond the tessellator's coordinate range: refused as a whole,
            // then checked on a copy scaled into range.
            EXPECT_FALSE(tessellate_ours(f.rings, velumo::WINDING_ODD).ok) << f.name;
            // The factor is a power of two, so scaling changes only the exponents of ordinary
            // floats. Points that coincided still do, and edges that were collinear stay
            // collinear, which a factor like 0.1 could spoil by rounding.
            for (int32_t rule : all_rules) expect_exact_cover(f.name + " scaled", scaled(f.rings, 0.125f), rule);
            continue;
        }
        for (int32_t rule : all_rules) {
            expect_exact_cover(f.name, f.rings, rule);
        }
    }
}

TEST(TessellatorCoverage, BoundaryContoursEncloseTheFilledArea) {
    std::vector<HandCase> cases = hand_cases();
    for (const PolygonFixture& f : load_polygon_fixtures()) {
        // Polygons out of range are left out because the tessellator refuses them, and the run
        // below must succeed. These cases share one literal name, so a failure trace does not tell
        // which fixture it was.
        if (in_range(f.rings)) cases.push_back({"fixture", f.rings});
    }
    for (const HandCase& c : cases) {
        for (int32_t rule : all_rules) {
            SCOPED_TRACE(std::string(c.name) + " rule " + std::to_string(rule));
            // A fresh tessellator for each case and rule starts without contours, so nothing from
            // an earlier run can mix with this one.
            velumo::TESStesselator* tess = velumo::tessNewTess(nullptr);
            for (const Ring& r : c.polygon) {
                // Two floats are read per point, one Point apart, so x and y must be the first
                // members of Point, in that order.
                velumo::tessAddContour(tess, 2, r.data(), sizeof(Point), static_cast<int32_t>(r.size()));
            }
            // Giving the normal fixes which direction counts as positive winding. Rules that look
            // at the sign would otherwise depend on a normal worked out from the input.
            const float normal[3] = {0, 0, 1};
            // The polygon size of 3 has no effect on boundary contours. The vertex size of 2 is
            // what makes the output x, y pairs, which the reading loop relies on.
            ASSERT_EQ(velumo::tessTesselate(tess, rule, velumo::ELEMENTS_BOUNDARY_CONTOURS, 3, 2, normal), 1);
            Polygon        boundary;
            const float*   v = velumo::tessGetVertices(tess);
            const int32_t* e = velumo::tessGetElements(tess);
            for (int32_t i = 0; i < velumo::tessGetElementCount(tess); ++i) {
                Ring out;
                // Each element is a pair, first vertex and vertex count. The pair (4, 3) stands
                // for vertices 4, 5 and 6, read from floats 8 to 13.
                for (int32_t k = 0; k < e[2 * i + 1]; ++k) {
                    const int32_t n = e[2 * i] + k;
                    out.push_back({v[2 * n], v[2 * n + 1]});
                }
                // The ring keeps the direction it was given, since a hole is only cut out by
                // running against its outline.
                boundary.push_back(out);
            }
            // The vertex and element arrays belong to the tessellator, so they must be copied into
            // the boundary before this call.
            velumo::tessDeleteTess(tess);
            // The boundary is wound so that the filled area has winding +1
            // and everything else 0.
            const Coverage cov = measure_coverage(c.polygon, rule, boundary);
            EXPECT_LE(cov.mismatch_area, tolerance_for(cov));
            EXPECT_LE(cov.overlap_area, tolerance_for(cov));
        }
    }
}
