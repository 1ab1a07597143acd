// The calling interface of the tessellator: output layout and numbering,
// element types, options, projection, input validation and the sticky status.
#include "velumo/graphics/tessellation/Tessellator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace velumo;

namespace {

using TessPtr = std::unique_ptr<TESStesselator, decltype(&tessDeleteTess)>;
// Exercises the tessellator as a caller sees it: contours go in through tessAddContour,
// tessTesselate turns them into one result, and the getters expose that result as flat arrays.
// Vertices come as packed floats, elements as indices into them, and a parallel array names the
// input vertex behind each output vertex. A run uses up the contours added before it, so tests
// that run twice add their input again, while options, a given normal and an invalid status stay
// with the tessellator. The owning pointer frees it even when an ASSERT leaves a test early.
TessPtr make_tess() { return TessPtr(tessNewTess(nullptr), tessDeleteTess); }

// A given normal settles which orientation counts as positive. With up_normal a counter-clockwise
// contour in (x, y) winds +1; with down_normal the result is mirrored.
const float up_normal[3]   = {0, 0, 1};
const float down_normal[3] = {0, 0, -1};

// Takes x and y alternating in one flat list: eight floats make four vertices, and the stride is
// given in bytes.
void add(TESStesselator* tess, const std::vector<float>& xy) {
    tessAddContour(tess, 2, xy.data(), 2 * sizeof(float), static_cast<int32_t>(xy.size() / 2));
}

const std::vector<float> ccw_square = {0, 0, 1, 0, 1, 1, 0, 1};
const std::vector<float> cw_square  = {0, 0, 0, 1, 1, 1, 1, 0};

// Signed area in (x, y) of output polygon i (vertex_size 2, poly_size 3).
double signed_area(const TESStesselator* tess, int32_t i) {
    const float*   v = tessGetVertices(tess);
    const int32_t* e = tessGetElements(tess) + 3 * i;
    const float *  a = v + 2 * e[0], *b = v + 2 * e[1], *c = v + 2 * e[2];
    // Half the cross product of two sides, positive for counter-clockwise: (0, 0), (1, 0), (1, 1)
    // gives 0.5 * (1 * 1 - 1 * 0) = 0.5.
    return 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
}

} // namespace

TEST(TessellatorApi, CounterClockwiseSquareGivesTwoCounterClockwiseTriangles) {
    TessPtr tess = make_tess();
    add(tess.get(), ccw_square);
    ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
    ASSERT_EQ(tessGetVertexCount(tess.get()), 4);
    ASSERT_EQ(tessGetElementCount(tess.get()), 2);
    std::vector<int32_t> indices(tessGetVertexIndices(tess.get()), tessGetVertexIndices(tess.get()) + 4);
    // Sorted because the order of the output vertices is not part of what this test pins.
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 3}));
    // Each output vertex carries the coordinates of the input vertex it names.
    for (int32_t n = 0; n < 4; ++n) {
        const int32_t idx = tessGetVertexIndices(tess.get())[n];
        EXPECT_EQ(tessGetVertices(tess.get())[2 * n], ccw_square[2 * idx]);
        EXPECT_EQ(tessGetVertices(tess.get())[2 * n + 1], ccw_square[2 * idx + 1]);
    }
    // The sum alone would accept one triangle too large and one reversed; together with the two
    // sign checks it does not.
    EXPECT_NEAR(signed_area(tess.get(), 0) + signed_area(tess.get(), 1), 1.0, 1e-6);
    EXPECT_GT(signed_area(tess.get(), 0), 0);
    EXPECT_GT(signed_area(tess.get(), 1), 0);
}

// Two equal counter-clockwise squares give the inside a winding of 2. That is even, so the odd
// rule leaves it empty, while nonzero, positive and absolute value of at least two fill it. The
// values 5 and -1 name no rule: the run still succeeds but fills nothing.
TEST(TessellatorApi, SquareAddedTwiceUnderEachRule) {
    const struct {
        int32_t rule;
        int32_t triangles;
    } cases[] = {{WINDING_ODD, 0},      {WINDING_NONZERO, 2},     {WINDING_POSITIVE, 2},
                 {WINDING_NEGATIVE, 0}, {WINDING_ABS_GEQ_TWO, 2}, {5, 0},
                 {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TessPtr tess = make_tess();
        add(tess.get(), ccw_square);
        add(tess.get(), ccw_square);
        ASSERT_EQ(tessTesselate(tess.get(), c.rule, ELEMENTS_POLYGONS, 3, 2, up_normal), 1);
        EXPECT_EQ(tessGetElementCount(tess.get()), c.triangles);
        if (c.triangles == 0) {
            // Vertices that no filled region uses are left out of the output, too.
            EXPECT_EQ(tessGetVertexCount(tess.get()), 0);
        }
    }
}

TEST(TessellatorApi, CrossingVertexHasNoInputIndexAndInterpolatedCoordinates) {
    // A bow-tie whose crossing lies at (2, 2); z rises along one edge only, so
    // the crossing's z shows the equal weighting of the two edges.
    const float bow_tie[] = {0, 0, 0, 4, 4, 4, 4, 0, 0, 0, 4, 0};
    TessPtr     tess      = make_tess();
    tessAddContour(tess.get(), 3, bow_tie, 3 * sizeof(float), 4);
    // The four points do not lie in one plane, since z is 4 at (4, 4) and 0 elsewhere. The
    // explicit normal makes the sweep work in x and y regardless.
    ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 3, up_normal), 1);
    EXPECT_EQ(tessGetElementCount(tess.get()), 2);
    // The four corners plus the one crossing.
    ASSERT_EQ(tessGetVertexCount(tess.get()), 5);
    int crossings = 0;
    for (int32_t n = 0; n < 5; ++n) {
        // INDEX_NONE marks a vertex the sweep created; the corners keep their input index.
        if (tessGetVertexIndices(tess.get())[n] != INDEX_NONE) continue;
        ++crossings;
        const float* v = tessGetVertices(tess.get()) + 3 * n;
        EXPECT_FLOAT_EQ(v[0], 2.0f);
        EXPECT_FLOAT_EQ(v[1], 2.0f);
        EXPECT_FLOAT_EQ(v[2], 1.0f); // 0.5 * 2 from the rising edge + 0.5 * 0
    }
    EXPECT_EQ(crossings, 1);
}

// The limit itself is still accepted on both sides, and the very next float beyond it is rejected.
// NaN needs its own case because it compares false with everything, so a test for being too large
// would let it through.
TEST(TessellatorApi, CoordinatesBeyondTheRangeSetAStickyInvalidStatus) {
    const float limit = TESS_COORD_LIMIT;
    const struct {
        float value;
        bool  accepted;
    } cases[] = {{limit, true},
                 {-limit, true},
                 {std::nextafter(limit, 2 * limit), false},
                 {-std::nextafter(limit, 2 * limit), false},
                 {std::numeric_limits<float>::quiet_NaN(), false},
                 {std::numeric_limits<float>::infinity(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TessPtr tess = make_tess();
        // The value is the x of two corners, giving a triangle of height 1 that stretches from the
        // origin to the limit under test.
        add(tess.get(), {0, 0, c.value, 0, c.value, 1});
        // The result of adding a contour is not looked at here: bad input shows up as a return
        // value of 0 from the run and in the status.
        const int32_t result = tessTesselate(tess.get(), WINDING_NONZERO, ELEMENTS_POLYGONS, 3, 2, up_normal);
        if (c.accepted) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(tessGetStatus(tess.get()), STATUS_OK);
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(tessGetStatus(tess.get()), STATUS_INVALID_INPUT);
        // A valid contour added afterwards does not clear the status, so this tessellator keeps
        // failing.
        add(tess.get(), ccw_square);
        EXPECT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 0);
        EXPECT_EQ(tessGetStatus(tess.get()), STATUS_INVALID_INPUT);
    }
}

// Sizes below 2 count as 2 and sizes above 3 as 3. The input has three coordinates in every case,
// so only the output layout changes.
TEST(TessellatorApi, VertexSizeIsClampedAndZIsCarriedOnlyWhenAskedFor) {
    const float cube_face[] = {0, 0, 5, 1, 0, 5, 1, 1, 5, 0, 1, 5};
    const struct {
        int32_t asked, floats;
    } cases[] = {{1, 2}, {2, 2}, {3, 3}, {7, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        TessPtr tess = make_tess();
        tessAddContour(tess.get(), 3, cube_face, 3 * sizeof(float), 4);
        ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, c.asked, nullptr), 1);
        ASSERT_EQ(tessGetVertexCount(tess.get()), 4);
        const float*   v   = tessGetVertices(tess.get());
        const int32_t* idx = tessGetVertexIndices(tess.get());
        for (int32_t n = 0; n < 4; ++n) {
            // The step between vertices is the clamped size, not the one asked for; a wrong clamp
            // would shift every vertex after the first and break these comparisons.
            EXPECT_EQ(v[n * c.floats], cube_face[3 * idx[n]]);
            EXPECT_EQ(v[n * c.floats + 1], cube_face[3 * idx[n] + 1]);
            if (c.floats == 3) {
                EXPECT_EQ(v[n * c.floats + 2], 5.0f);
            }
        }
    }
}

TEST(TessellatorApi, OrientationFollowsTheComputedOrStoredNormal) {
    // Computed normal: the triangles keep the contour's own orientation.
    TessPtr computed = make_tess();
    add(computed.get(), cw_square);
    // With no normal given or stored, the orientation comes from the contour itself, so the
    // clockwise square yields negative areas.
    ASSERT_EQ(tessTesselate(computed.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
    EXPECT_LT(signed_area(computed.get(), 0), 0);

    // A given normal pointing down flips t, and is remembered by later runs.
    TessPtr stored = make_tess();
    add(stored.get(), ccw_square);
    ASSERT_EQ(tessTesselate(stored.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, down_normal), 1);
    EXPECT_LT(signed_area(stored.get(), 0), 0);
    // The first run used up its contour, so the square has to be added again.
    add(stored.get(), ccw_square);
    // Passing nullptr here must fall back on the stored normal. Computing one from the
    // counter-clockwise square would make both areas positive.
    ASSERT_EQ(tessTesselate(stored.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
    EXPECT_LT(signed_area(stored.get(), 0), 0);
    EXPECT_LT(signed_area(stored.get(), 1), 0);
}

TEST(TessellatorApi, ReverseContoursNegatesTheWinding) {
    TessPtr tess = make_tess();
    // Set before the contour is added and not repeated for the second batch, which relies on the
    // option staying in force.
    tessSetOption(tess.get(), OPTION_REVERSE_CONTOURS, 1);
    add(tess.get(), ccw_square);
    // Reversed, the counter-clockwise square winds -1, so the positive rule finds nothing and the
    // negative rule below fills it.
    ASSERT_EQ(tessTesselate(tess.get(), WINDING_POSITIVE, ELEMENTS_POLYGONS, 3, 2, up_normal), 1);
    EXPECT_EQ(tessGetElementCount(tess.get()), 0);
    add(tess.get(), ccw_square);
    ASSERT_EQ(tessTesselate(tess.get(), WINDING_NEGATIVE, ELEMENTS_POLYGONS, 3, 2, up_normal), 1);
    EXPECT_EQ(tessGetElementCount(tess.get()), 2);
}

// A run with nothing to do returns 0 but leaves the status at OK, so callers have to check the
// return value; the status alone does not tell them that there is no output.
TEST(TessellatorApi, RunsWithoutNewContoursFailWithoutAStatus) {
    TessPtr tess = make_tess();
    EXPECT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 0);
    EXPECT_EQ(tessGetStatus(tess.get()), STATUS_OK);
    add(tess.get(), ccw_square);
    ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
    EXPECT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 0);
    // The failed run also dropped the earlier result. Output has to be read or copied before the
    // next run.
    EXPECT_EQ(tessGetVertices(tess.get()), nullptr);
    EXPECT_EQ(tessGetElements(tess.get()), nullptr);
    EXPECT_EQ(tessGetStatus(tess.get()), STATUS_OK);
    // Input indices restart with every batch.
    add(tess.get(), ccw_square);
    ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
    // The four vertices are numbered 0 to 3 again; counting on from the first batch would give a
    // maximum of 7.
    EXPECT_EQ(*std::max_element(tessGetVertexIndices(tess.get()), tessGetVertexIndices(tess.get()) + 4), 3);
}

// A hexagon splits into 6 - 2 = 4 triangles, which is the count at size 3. Size 5 cannot hold all
// six corners, so at least two polygons remain, and the order of merging decides whether there are
// two or three. Sizes 6 and 8 hold the whole hexagon.
TEST(TessellatorApi, ConvexPolygonsMergeUpToThePolygonSize) {
    std::vector<float> hexagon;
    for (int i = 0; i < 6; ++i) {
        hexagon.push_back(std::cos(i * 3.14159265f / 3));
        hexagon.push_back(std::sin(i * 3.14159265f / 3));
    }
    const struct {
        int32_t poly_size, min_elements, max_elements;
    } cases[] = {{3, 4, 4}, {5, 2, 3}, {6, 1, 1}, {8, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.poly_size);
        TessPtr tess = make_tess();
        add(tess.get(), hexagon);
        ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, c.poly_size, 2, nullptr), 1);
        const int32_t count = tessGetElementCount(tess.get());
        EXPECT_GE(count, c.min_elements);
        EXPECT_LE(count, c.max_elements);
        EXPECT_EQ(tessGetVertexCount(tess.get()), 6);
        // Every polygon has at least three vertices, then only INDEX_NONE.
        int32_t total_corners = 0;
        for (int32_t i = 0; i < count; ++i) {
            // Every polygon takes poly_size entries, however few corners it has; at size 8 the
            // hexagon is followed by two INDEX_NONE entries.
            const int32_t* e       = tessGetElements(tess.get()) + i * c.poly_size;
            int32_t        corners = 0;
            while (corners < c.poly_size && e[corners] != INDEX_NONE) ++corners;
            EXPECT_GE(corners, 3);
            for (int32_t k = corners; k < c.poly_size; ++k) EXPECT_EQ(e[k], INDEX_NONE);
            total_corners += corners;
        }
        // With four triangles this is 6 + 2 * 3 = 12 corners.
        EXPECT_EQ(total_corners, 6 + 2 * (count - 1)); // each split of a convex polygon adds two corners
    }
}

TEST(TessellatorApi, StraightAngleCountsAsConvexWhenMerging) {
    TessPtr tess = make_tess();
    // (1, 0) lies on the straight line from (0, 0) to (2, 0). If merging demanded a strict turn at
    // every corner, the five vertices could not end up in one polygon.
    add(tess.get(), {0, 0, 1, 0, 2, 0, 2, 2, 0, 2});
    ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 5, 2, nullptr), 1);
    EXPECT_EQ(tessGetElementCount(tess.get()), 1);
}

TEST(TessellatorApi, ConnectedPolygonsNameTheirNeighbours) {
    TessPtr tess = make_tess();
    add(tess.get(), ccw_square);
    ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_CONNECTED_POLYGONS, 3, 2, nullptr), 1);
    ASSERT_EQ(tessGetElementCount(tess.get()), 2);
    for (int32_t i = 0; i < 2; ++i) {
        // In this layout an element has 2 * 3 entries: three vertex indices, then the neighbours
        // across its three edges. The neighbours of triangle 1 therefore start at entry 9.
        const int32_t* neighbours = tessGetElements(tess.get()) + 6 * i + 3;
        std::vector<int32_t> sorted(neighbours, neighbours + 3);
        std::sort(sorted.begin(), sorted.end());
        // Two edges of each triangle lie on the square's outline and have no neighbour; the
        // diagonal leads to the other triangle. The expected order relies on INDEX_NONE sorting
        // before 0.
        EXPECT_EQ(sorted, (std::vector<int32_t>{INDEX_NONE, INDEX_NONE, 1 - i}));
    }
}

TEST(TessellatorApi, DelaunayRefinementFlipsToTheShortDiagonal) {
    // A tall thin rhombus: the sweep (left to right) triangulates it along the
    // long vertical diagonal; the refinement must turn it to the short one.
    const std::vector<float> rhombus = {0, -10, 1, 0, 0, 10, -1, 0};
    // The short diagonal joins (-1, 0) and (1, 0), so it is in use exactly when both triangles
    // touch x = -1 as well as x = 1. Input coordinates are passed through unchanged, which allows
    // the exact comparison.
    auto uses_short_diagonal = [&](bool delaunay) {
        TessPtr tess = make_tess();
        tessSetOption(tess.get(), OPTION_CONSTRAINED_DELAUNAY, delaunay ? 1 : 0);
        add(tess.get(), rhombus);
        EXPECT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
        EXPECT_EQ(tessGetElementCount(tess.get()), 2);
        bool all = true;
        for (int32_t i = 0; i < 2; ++i) {
            bool left = false, right = false;
            for (int k = 0; k < 3; ++k) {
                const float x = tessGetVertices(tess.get())[2 * tessGetElements(tess.get())[3 * i + k]];
                left |= x == -1;
                right |= x == 1;
            }
            all = all && left && right;
        }
        return all;
    };
    // Without this check the second one could pass with no flip taking place, if the sweep already
    // chose the short diagonal.
    EXPECT_FALSE(uses_short_diagonal(false));
    EXPECT_TRUE(uses_short_diagonal(true));
}

// The squares that share an edge become one outline: the edge has filled area on both sides and
// disappears, and its two end points are stored once, leaving 4 + 4 - 2 = 6 vertices.
TEST(TessellatorApi, BoundaryContoursAsFirstAndCountPairs) {
    const struct {
        const char*                     name;
        std::vector<std::vector<float>> contours;
        std::vector<int32_t>            counts;
    } cases[] = {
        {"square with hole", {{0, 0, 10, 0, 10, 10, 0, 10}, {2, 2, 2, 8, 8, 8, 8, 2}}, {4, 4}},
        {"two separate squares", {{0, 0, 1, 0, 1, 1, 0, 1}, {3, 0, 4, 0, 4, 1, 3, 1}}, {4, 4}},
        {"squares sharing an edge", {{0, 0, 1, 0, 1, 1, 0, 1}, {1, 0, 2, 0, 2, 1, 1, 1}}, {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TessPtr tess = make_tess();
        for (const auto& contour : c.contours) add(tess.get(), contour);
        ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_BOUNDARY_CONTOURS, 3, 2, nullptr), 1);
        ASSERT_EQ(tessGetElementCount(tess.get()), static_cast<int32_t>(c.counts.size()));
        std::vector<int32_t> counts;
        int32_t              expected_first = 0;
        for (int32_t i = 0; i < tessGetElementCount(tess.get()); ++i) {
            // Contours lie one after another in the vertex array, so each starts where the
            // previous one ended: 0 and 4 for two contours of four. The running total must end at
            // the vertex count.
            EXPECT_EQ(tessGetElements(tess.get())[2 * i], expected_first);
            counts.push_back(tessGetElements(tess.get())[2 * i + 1]);
            expected_first += counts.back();
        }
        // The order in which the contours come out is left open.
        std::sort(counts.begin(), counts.end());
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(tessGetVertexCount(tess.get()), expected_first);
    }
}

// In the first case the square gains (4, 2) as a fifth corner and needs 5 - 2 = 3 triangles, plus
// one for the other contour; 4 + 3 = 7 vertices. The two triangles meeting at (1, 1) share that
// vertex, so 3 + 3 - 1 = 5.
TEST(TessellatorApi, DegenerateInputAddsNoVertices) {
    const struct {
        const char*                     name;
        std::vector<std::vector<float>> contours;
        int32_t                         vertices, triangles;
    } cases[] = {
        // (4, 2) lies exactly on the square's right edge: spliced in, not duplicated.
        {"vertex on an edge", {{0, 0, 4, 0, 4, 4, 0, 4}, {4, 2, 6, 1, 6, 3}}, 7, 3 + 1},
        {"repeated vertex", {{0, 0, 1, 0, 1, 0, 1, 1, 0, 1}}, 4, 2},
        {"two-vertex contour", {{0, 0, 1, 1}}, 0, 0},
        {"single vertex", {{5, 5}}, 0, 0},
        {"coincident vertices of two contours", {{0, 0, 1, 0, 1, 1}, {1, 1, 2, 1, 2, 2}}, 5, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TessPtr tess = make_tess();
        for (const auto& contour : c.contours) add(tess.get(), contour);
        // Contours that enclose nothing still make a successful run, with zero vertices and
        // elements.
        ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, up_normal), 1);
        EXPECT_EQ(tessGetVertexCount(tess.get()), c.vertices);
        EXPECT_EQ(tessGetElementCount(tess.get()), c.triangles);
        for (int32_t n = 0; n < tessGetVertexCount(tess.get()); ++n) {
            // An INDEX_NONE here would mean that the sweep had created a vertex where an input
            // vertex already lies.
            EXPECT_NE(tessGetVertexIndices(tess.get())[n], INDEX_NONE);
        }
    }
}

TEST(TessellatorApi, StrideLetsCallersPassTheirOwnRecords) {
    struct Record {
        float    x, y, z, w;
        uint32_t colour;
    };
    const Record records[] = {{0, 0, 9, 1, 0xFF}, {2, 0, 9, 1, 0xFF}, {2, 2, 9, 1, 0xFF}, {0, 2, 9, 1, 0xFF}};
    TessPtr      tess      = make_tess();
    // The pointer names the first x and the stride skips the rest of the record. With size 2, y
    // has to follow x directly, and z, w and colour are not read as coordinates.
    tessAddContour(tess.get(), 2, &records[0].x, sizeof(Record), 4);
    ASSERT_EQ(tessTesselate(tess.get(), WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
    EXPECT_EQ(tessGetElementCount(tess.get()), 2);
    for (int32_t n = 0; n < 4; ++n) {
        const int32_t idx = tessGetVertexIndices(tess.get())[n];
        EXPECT_EQ(tessGetVertices(tess.get())[2 * n], records[idx].x);
        EXPECT_EQ(tessGetVertices(tess.get())[2 * n + 1], records[idx].y);
    }
}

TEST(TessellatorApi, ReusedTessellatorStartsEachBatchClean) {
    // A large self-crossing batch first (many pool blocks, intersection
    // vertices), then a square: nothing of the first may show up in the second.
    std::vector<float> star;
    for (int i = 0; i < 301; ++i) {
        // Steps 150 places around a circle of 301 points: 0, 150, 300, 149 and so on. As 150 and
        // 301 have no common factor, every point is visited once, and each edge runs almost
        // through the centre and crosses many others.
        const double angle = 2 * 3.14159265358979 * ((i * 150) % 301) / 301;
        star.push_back(static_cast<float>(50 * std::cos(angle)));
        star.push_back(static_cast<float>(50 * std::sin(angle)));
    }
    TessPtr tess = make_tess();
    // Alternating the two inputs also runs the star after a small batch, not just on a fresh
    // tessellator.
    for (int round = 0; round < 3; ++round) {
        add(tess.get(), star);
        ASSERT_EQ(tessTesselate(tess.get(), WINDING_NONZERO, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
        // A simple polygon with 301 corners would give 299 triangles, so a larger count shows that
        // crossing vertices are present.
        EXPECT_GT(tessGetElementCount(tess.get()), 301);
        add(tess.get(), ccw_square);
        ASSERT_EQ(tessTesselate(tess.get(), WINDING_NONZERO, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
        EXPECT_EQ(tessGetVertexCount(tess.get()), 4);
        EXPECT_EQ(tessGetElementCount(tess.get()), 2);
        EXPECT_NEAR(signed_area(tess.get(), 0) + signed_area(tess.get(), 1), 1.0, 1e-6);
    }
}
