// The repair and convex partition path of polygon mode 114. The
// outline is repaired by a non-zero union, partitioned and ear-clipped; the
// triangles must cover exactly the outline's non-zero area (measured by the
// independent scan-line sampler), carry the first vertex's normal and
// colour, and refused input gives an empty list with the repair's own lines on
// standard error. Nothing may crash or throw, whatever the coordinates.
#include "velumo/graphics/PolygonRepair.h"
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include "graphics/tessellation/support/Coverage.h"
#include "graphics/tessellation/support/PolygonFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <limits>
#include <string>
#include <vector>

using namespace velumo;
using velumo_test::Coverage;
using velumo_test::Point;
using velumo_test::Polygon;
using velumo_test::Ring;
using velumo_test::Triangle;

namespace {

constexpr int32_t EVEN_ODD = 0;
constexpr int32_t NONZERO  = 1;

Vertex vertex(float x, float y) {
    Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    return v;
}

std::vector<Vertex> outline(std::initializer_list<std::pair<float, float>> points) {
    std::vector<Vertex> out;
    for (auto [x, y] : points) out.push_back(vertex(x, y));
    if (!out.empty()) {
        const float normal[4] = {0.25f, -0.5f, 0.75f, 0.0f};
        const float color[4]  = {0.1f, 0.2f, 0.3f, 0.4f};
        for (int k = 0; k < 4; ++k) {
            out.front().normal[k] = normal[k];
            out.front().color[k]  = color[k];
        }
        out.front().tex_coord[0] = 0.5f; // not copied
        out.front().transform_id = 7;    // not copied
    }
    return out;
}

struct RepairRun {
    std::vector<Vertex> triangles;
    std::string         err;
};

RepairRun repair(const std::vector<Vertex>& vertices) {
    testing::internal::CaptureStderr();
    RepairRun run;
    run.triangles = triangulate_polygon_repaired(vertices);
    run.err       = testing::internal::GetCapturedStderr();
    return run;
}

std::vector<Triangle> as_triangles(const std::vector<Vertex>& vertices) {
    std::vector<Triangle> out;
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        Triangle t;
        for (size_t k = 0; k < 3; ++k) t[k] = {vertices[i + k].position[0], vertices[i + k].position[1]};
        out.push_back(t);
    }
    return out;
}

Ring ring_of(const std::vector<Vertex>& vertices) {
    Ring ring;
    for (const Vertex& v : vertices) ring.push_back({v.position[0], v.position[1]});
    return ring;
}

double perimeter(const Ring& ring) {
    double sum = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point a = ring[i], b = ring[(i + 1) % ring.size()];
        sum += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    }
    return sum;
}

// The triangles cover exactly what the rule finds inside the outline, up to
// the snapping to the 1/128 grid along the outline.
void expect_cover(const std::vector<Vertex>& input, const RepairRun& run, int32_t rule) {
    const Ring     ring = ring_of(input);
    const Coverage c    = velumo_test::measure_coverage({ring}, rule, velumo_test::as_cover(as_triangles(run.triangles)));
    const double   tol  = 1e-5 * c.bbox_area + perimeter(ring) / 128 + 1e-6;
    EXPECT_LE(c.mismatch_area, tol) << "rule area " << c.rule_area << " cover " << c.cover_area;
    EXPECT_LE(c.overlap_area, tol);
}

double shoelace(const Ring& ring) {
    double sum = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point a = ring[i], b = ring[(i + 1) % ring.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return sum / 2;
}

size_t count_of(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

const char* const REPAIR_FAILED    = "Clipper2 failed to fix the polygon!\n";
const char* const RANGE_FAILED     = "Values exceed permitted range\n";
const char* const PARTITION_FAILED = "Convex partitioning failed!\n";
const char* const PIECE_FAILED     = "Triangulation failed for a convex part!\n";

} // namespace

TEST(PolygonRepair, SquareGivesTwoTrianglesWithTheTemplate) {
    const auto input = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const RepairRun  run   = repair(input);
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.triangles.size(), 6u);
    for (const Vertex& v : run.triangles) {
        EXPECT_TRUE(v.position[0] == 0 || v.position[0] == 10);
        EXPECT_TRUE(v.position[1] == 0 || v.position[1] == 10);
        EXPECT_EQ(v.position[2], 0.0f);
        EXPECT_EQ(v.position[3], 1.0f);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v.normal[k], input.front().normal[k]);
            EXPECT_EQ(v.color[k], input.front().color[k]);
        }
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v.tex_coord[k], 0.0f);
        EXPECT_EQ(v.transform_id, 0);
        EXPECT_EQ(v.user_data, 0);
    }
    expect_cover(input, run, NONZERO);
}

TEST(PolygonRepair, ClockwiseSquareCoversTheSameRegion) {
    const auto input = outline({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    const RepairRun  run   = repair(input);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.triangles.size(), 6u);
    expect_cover(input, run, NONZERO);
}

TEST(PolygonRepair, BowTieBecomesItsTwoLobes) {
    const auto input = outline({{0, 0}, {4, 4}, {4, 0}, {0, 4}});
    const RepairRun  run   = repair(input);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.triangles.size(), 6u); // two triangular lobes
    expect_cover(input, run, NONZERO);
    expect_cover(input, run, EVEN_ODD);
}

TEST(PolygonRepair, PentagramCoversItsNonZeroArea) {
    const auto input = outline({{0, 3}, {10, 3}, {2, -3}, {5, 7}, {8, -3}});
    const RepairRun  run   = repair(input);
    EXPECT_EQ(run.err, "");
    expect_cover(input, run, NONZERO); // the centre (winding 2) included
}

TEST(PolygonRepair, RepeatedAndCollinearPoints) {
    const auto input = outline({{0, 0}, {0, 0}, {5, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}, {0, 0}});
    const RepairRun  run   = repair(input);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.triangles.empty());
    expect_cover(input, run, NONZERO);
}

TEST(PolygonRepair, SpiralCrossingItself) {
    const auto input = outline({{0, 0}, {10, 0}, {10, 10}, {2, 10}, {2, 2}, {8, 2}, {8, 8}, {4, 8}, {4, -2}, {6, -2}, {6, 12}, {-1, 12}});
    const RepairRun  run   = repair(input);
    expect_cover(input, run, NONZERO);
}

TEST(PolygonRepair, HoleThroughASlitStaysEmpty) {
    // a square traced around twice in opposite directions through a slit:
    // the union gives an outer path and a hole; the partition refuses the
    // hole, and (decision) the outer polygon is ear-clipped with its hole
    const auto input = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}});
    const RepairRun  run   = repair(input);
    EXPECT_EQ(count_of(run.err, PARTITION_FAILED), 1u) << run.err;
    EXPECT_EQ(count_of(run.err, REPAIR_FAILED), 0u);
    expect_cover(input, run, NONZERO);
    double area = velumo_test::total_triangle_area(as_triangles(run.triangles));
    EXPECT_NEAR(area, 100 - 16, 1e-9);
}

TEST(PolygonRepair, TwoHolesAndAnIslandInOneHole) {
    const auto input = outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0},                  // outer, ccw
                                {2, 2}, {2, 8}, {8, 8}, {8, 2}, {2, 2},                      // hole 1, cw
                                {0, 0}, {12, 2}, {12, 8}, {18, 8}, {18, 2}, {12, 2}, {0, 0}, // hole 2, cw... via slits
                                {4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}, {0, 0}});            // island in hole 1, ccw
    const RepairRun  run   = repair(input);
    EXPECT_EQ(count_of(run.err, REPAIR_FAILED), 0u);
    expect_cover(input, run, NONZERO);
}

TEST(PolygonRepair, RefusedInputGivesNothing) {
    for (const auto& input : {outline({}), outline({{1, 1}}), outline({{0, 0}, {5, 5}}),
                              outline({{0, 0}, {1, 1}, {2, 2}, {3, 3}}), outline({{0, 0}, {4, 0}, {0, 0}, {4, 0}})}) {
        const RepairRun run = repair(input);
        EXPECT_TRUE(run.triangles.empty());
        EXPECT_EQ(run.err, REPAIR_FAILED);
    }
}

TEST(PolygonRepair, SnapsToTheGrid) {
    const auto input = outline({{0.001f, 0.003f}, {1.004f, 0.0f}, {1.0f, 1.0f}});
    const RepairRun  run   = repair(input);
    ASSERT_EQ(run.triangles.size(), 3u);
    for (const Vertex& v : run.triangles) {
        for (int k = 0; k < 2; ++k) {
            const float scaled = v.position[k] * 128.0f;
            EXPECT_EQ(scaled, std::round(scaled)) << v.position[k];
        }
    }
    bool moved = false;
    for (const Vertex& v : run.triangles) moved = moved || v.position[0] == 129.0f / 128.0f;
    EXPECT_TRUE(moved); // 1.004 x 128 = 128.51 goes to 129
}

TEST(PolygonRepair, CoordinateRange) {
    const float limit = 18014398509481984.0f; // 2^54: still accepted
    const RepairRun   big   = repair(outline({{-limit, -limit}, {limit, -limit}, {limit, limit}, {-limit, limit}}));
    EXPECT_EQ(big.err, "");
    EXPECT_EQ(big.triangles.size(), 6u);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf, -inf, 2 * limit, -std::numeric_limits<float>::max()}) {
        const RepairRun run = repair(outline({{0, 0}, {10, 0}, {bad, 10}, {0, 10}}));
        EXPECT_TRUE(run.triangles.empty());
        EXPECT_EQ(run.err, std::string(RANGE_FAILED) + REPAIR_FAILED);
    }
}

TEST(PolygonRepair, HelpersConvertPathsAndPolygons) {
    const auto       input = outline({{1.5f, -2.0f}, {3.0f, 4.25f}});
    const RepairPath path  = convert_vertices_to_path_d(input);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[1].x, 3.0);
    EXPECT_EQ(path[1].y, 4.25);

    const auto polygons = paths_to_partition_polygons({path, {}, {{7, 8}, {9, 10}, {11, 12}}});
    ASSERT_EQ(polygons.size(), 3u);
    EXPECT_EQ(polygons[0].count(), 2);
    EXPECT_EQ(polygons[0][0].x, 1.5);
    EXPECT_EQ(polygons[1].count(), 0);
    EXPECT_EQ(polygons[2].count(), 3);
    EXPECT_EQ(polygons[2][2].y, 12);
    EXPECT_FALSE(polygons[2].is_hole());
}

// Every fixture's rings, each run through the repair path alone (the path
// takes one outline): self-touching and degenerate outlines included. Where
// the path reports no failure, the triangles cover the ring's non-zero area
// exactly. A few rings end in a repaired polygon that ear clipping cannot
// finish (collinear points on every remaining diagonal, or a hole pinched
// against its outer polygon); those report the repair's own lines and are listed
// here, so that a change in either direction shows.
TEST(PolygonRepair, FixtureRings) {
    const auto fixtures = velumo_test::load_polygon_fixtures();
    ASSERT_FALSE(fixtures.empty());
    int                   rings = 0, exact = 0;
    std::set<std::string> reported;
    for (const auto& fixture : fixtures) {
        for (size_t r = 0; r < fixture.rings.size(); ++r) {
            const Ring&         ring = fixture.rings[r];
            std::vector<Vertex> input;
            for (Point p : ring) input.push_back(vertex(p.x, p.y));
            const std::string label = fixture.name + " ring " + std::to_string(r);
            SCOPED_TRACE(label);
            const RepairRun run = repair(input);
            ++rings;
            EXPECT_EQ(run.triangles.size() % 3, 0u);
            if (!run.err.empty()) {
                // only the repair's own lines, each on its own line
                std::string rest = run.err;
                for (const char* line : {REPAIR_FAILED, RANGE_FAILED, PARTITION_FAILED, PIECE_FAILED}) {
                    for (size_t at = rest.find(line); at != std::string::npos; at = rest.find(line)) {
                        rest.erase(at, std::strlen(line));
                    }
                }
                EXPECT_EQ(rest, "");
                if (run.err == REPAIR_FAILED) {
                    // the union finds nothing only in rings of (next to) no area
                    EXPECT_LT(std::fabs(shoelace(ring)), 1.0);
                } else {
                    reported.insert(label);
                }
                continue;
            }
            expect_cover(input, run, NONZERO);
            ++exact;
        }
    }
    EXPECT_GT(rings, 50);
    EXPECT_EQ(reported, (std::set<std::string>{"collinear-diagonal ring 0", "water-huge ring 0", "water-huge2 ring 0"}));
    EXPECT_GT(exact, 500);
}
