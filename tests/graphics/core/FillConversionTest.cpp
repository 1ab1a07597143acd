// Fill conversion: every shape kind becomes a triangle list, and every
// polygon method covers what the odd winding rule says a simple polygon
// covers, measured by the independent scan-line sampler.
#include "velumo/graphics/FillConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "graphics/tessellation/support/Coverage.h"
#include "support/LogCapture.h"
#include "velumo/graphics/tessellation/Tessellator.h"

using namespace velumo;
using velumo_test::TestGraphics;

namespace {

// Vertex i sits at (i, 0) with user data i, so a triangle list reads back as
// the indices of the vertices it was built from.
std::vector<Vertex> numbered(int count) {
    std::vector<Vertex> vertices(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        vertices[static_cast<size_t>(i)].position[0] = static_cast<float>(i);
        // user_data is 16 bits wide, so the indices are distinct only for counts up to 65536.
        vertices[static_cast<size_t>(i)].user_data   = static_cast<uint16_t>(i);
    }
    return vertices;
}

// Works only where the conversion copies whole vertices, since the index travels in user_data.
std::vector<int> indices_of(const UShape& shape) {
    std::vector<int> out;
    for (const Vertex& v : shape.vertices) out.push_back(v.user_data);
    return out;
}

// Narrows the sampler's double coordinates to float and sets x and y only, leaving z and the
// attributes at the defaults of Vertex.
std::vector<Vertex> outline(const velumo_test::Ring& ring) {
    std::vector<Vertex> vertices;
    for (const velumo_test::Point& p : ring) {
        Vertex v;
        v.position[0] = static_cast<float>(p.x);
        v.position[1] = static_cast<float>(p.y);
        vertices.push_back(v);
    }
    return vertices;
}

std::vector<velumo_test::Triangle> triangles_of(const UShape& shape) {
    std::vector<velumo_test::Triangle> out;
    // Writing i + 2 < size rather than i < size - 2 keeps an empty list from wrapping around. One
    // or two vertices left over at the end are skipped silently, so a test that depends on whole
    // triangles checks the count itself.
    for (size_t i = 0; i + 2 < shape.vertices.size(); i += 3) {
        velumo_test::Triangle t;
        // Dropping z measures the triangles in the canvas plane, which suits flat input only; the
        // test of tilted planes computes its areas in space instead.
        for (size_t c = 0; c < 3; ++c) t[c] = {shape.vertices[i + c].position[0], shape.vertices[i + c].position[1]};
        out.push_back(t);
    }
    return out;
}

// Runs one conversion on its own copy of the vertices. The conversion rewrites the shape in place,
// changing kind as well as vertices, and takes the polygon method from graphics, so a test has to
// set polygon_triangulation before calling this.
UShape converted(TestGraphics& graphics, int kind, std::vector<Vertex> vertices) {
    UShape shape;
    shape.kind     = kind;
    shape.vertices = std::move(vertices);
    convert_fill_shape_to_triangles(&graphics, shape);
    return shape;
}

const int all_modes[] = {POLYGON_TRIANGULATION_FASTER, POLYGON_TRIANGULATION_GOOD, POLYGON_TRIANGULATION_BETTER};

} // namespace

TEST(FillConversion, KindsAreRearrangedByIndex) {
    // Every second triangle of a strip has its first two vertices swapped to keep the winding:
    // vertices 1, 2, 3 come out as 2, 1, 3. A quad 0 to 3 splits into 0, 1, 2 and 2, 3, 0, and the
    // two vertices after it are dropped as an incomplete quad. A triangle list passes through
    // untouched, its loose fourth vertex included.
    const struct {
        const char*      name;
        int              kind;
        int              count;
        std::vector<int> expected;
    } cases[] = {
        {"strip of 5", TRIANGLE_STRIP, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"strip of 2", TRIANGLE_STRIP, 2, {}},
        {"fan of 5", TRIANGLE_FAN, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"fan of 2", TRIANGLE_FAN, 2, {}},
        {"quads of 6", QUADS, 6, {0, 1, 2, 2, 3, 0}},
        {"quads of 3", QUADS, 3, {}},
        {"quad strip of 6", QUAD_STRIP, 6, {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}},
        {"triangles of 4", TRIANGLES, 4, {0, 1, 2, 3}},
    };
    TestGraphics graphics(100, 100);
    for (const auto& c : cases) {
        const UShape shape = converted(graphics, c.kind, numbered(c.count));
        // The kind changes even where too few vertices leave the list empty, as with a strip of 2.
        EXPECT_EQ(shape.kind, TRIANGLES) << c.name;
        EXPECT_EQ(indices_of(shape), c.expected) << c.name;
    }
}

TEST(FillConversion, EmptyShapesStayAsTheyAre) {
    TestGraphics graphics(100, 100);
    const UShape shape = converted(graphics, POLYGON, {});
    // A shape with no vertices at all keeps its kind, unlike a strip or fan that is merely too
    // short.
    EXPECT_EQ(shape.kind, POLYGON);
    EXPECT_TRUE(shape.vertices.empty());
}

TEST(FillConversion, PointsAndLinesAreRelabelledUnchangedWithOneWarningPerProcess) {
    TestGraphics            graphics(100, 100);
    velumo_test::LogCapture log;
    for (int kind : {LINES, POINTS, LINE_STRIP}) {
        const UShape shape = converted(graphics, kind, numbered(4));
        EXPECT_EQ(shape.kind, TRIANGLES);
        EXPECT_EQ(indices_of(shape), (std::vector<int>{0, 1, 2, 3}));
    }
    // the flag is process-wide: another test may have set it already
    EXPECT_LE(log.warnings().size(), 1u);
    // The loop accepts an empty log, which is what remains when an earlier test has used up the
    // single warning.
    for (const std::string& line : log.warnings()) {
        EXPECT_NE(line.find("'convert_fill_shape_to_triangles' :: points, lines, line_strip should not be processed here."),
                  std::string::npos);
    }
}

TEST(FillConversion, EveryModeCoversWhatTheOddRuleCoversOnSimplePolygons) {
    // Each polygon is a single ring. The concave ones catch triangles laid across a notch, and the
    // clockwise square catches a method that relies on one direction of travel.
    const velumo_test::Polygon shapes[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},                                  // square
        {{{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}}},                  // L
        {{{0, 0}, {9, 0}, {9, 9}, {7, 9}, {7, 2}, {5, 2}, {5, 9}, {3, 9}, {3, 2}, {1, 2}, {1, 9}, {0, 9}}}, // comb
        {{{5, 0}, {6, 4}, {10, 4}, {7, 6}, {8, 10}, {5, 7}, {2, 10}, {3, 6}, {0, 4}, {4, 4}}},             // star
        {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}},                                  // clockwise square
    };
    TestGraphics graphics(100, 100);
    for (int mode : all_modes) {
        graphics.polygon_triangulation = mode;
        for (const velumo_test::Polygon& polygon : shapes) {
            const UShape shape = converted(graphics, POLYGON, outline(polygon[0]));
            ASSERT_EQ(shape.kind, TRIANGLES);
            // A remainder has to fail here, because triangles_of would drop it and the coverage
            // could still look right.
            ASSERT_EQ(shape.vertices.size() % 3, 0u);
            const velumo_test::Coverage c =
                measure_coverage(polygon, WINDING_ODD, velumo_test::as_cover(triangles_of(shape)));
            // The limits below are fractions of this area, so it has to be positive for them to
            // mean anything. For the square of 100 units each limit is 0.1.
            EXPECT_GT(c.rule_area, 0.0);
            EXPECT_LT(c.mismatch_area, 1e-3 * c.rule_area) << "mode " << mode << ", " << polygon[0].size() << " points";
            EXPECT_LT(c.overlap_area, 1e-3 * c.rule_area) << "mode " << mode << ", " << polygon[0].size() << " points";
        }
    }
}

TEST(FillConversion, EarClippingKeepsEachVertexSweepDressesNewOnesLikeTheFirst) {
    // The point (5, 3) cuts a notch into the top edge, so a plain fan from the first vertex would
    // not do.
    std::vector<Vertex> concave = outline({{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}});
    for (size_t i = 0; i < concave.size(); ++i) {
        // Colours run from 0.1 to 0.5 and texture coordinates from 0 to 0.8, so each vertex can be
        // told from the others by its attributes. Normal and z are the same throughout, as they
        // describe the polygon's plane.
        concave[i].color[0]     = 0.1f * static_cast<float>(i + 1);
        concave[i].tex_coord[0] = 0.2f * static_cast<float>(i);
        concave[i].normal[2]    = 1.0f;
        concave[i].position[2]  = 7.0f;
    }
    TestGraphics graphics(100, 100);

    graphics.polygon_triangulation = POLYGON_TRIANGULATION_FASTER;
    const UShape ear = converted(graphics, POLYGON, concave);
    // A simple polygon of n points splits into n - 2 triangles, here 3 triangles or 9 vertices.
    ASSERT_EQ(ear.vertices.size(), 9u);
    for (const Vertex& v : ear.vertices) {
        // every output vertex is one of the input vertices, attributes and all
        bool found = false;
        for (const Vertex& in : concave) {
            // Exact comparison is right here, because ear clipping passes input vertices on and
            // computes no new values. Position and attributes have to match on the same input
            // vertex, so a mix of two vertices fails.
            found = found || (in.position[0] == v.position[0] && in.position[1] == v.position[1] &&
                              in.color[0] == v.color[0] && in.tex_coord[0] == v.tex_coord[0] && v.position[2] == 7.0f);
        }
        EXPECT_TRUE(found);
    }

    graphics.polygon_triangulation = POLYGON_TRIANGULATION_GOOD;
    const UShape sweep = converted(graphics, POLYGON, concave);
    ASSERT_EQ(sweep.vertices.size(), 9u);
    for (const Vertex& v : sweep.vertices) {
        // The first vertex lends its colour 0.1 and texture coordinate 0 to the whole result, so
        // differences between input vertices are lost with this method.
        EXPECT_EQ(v.color[0], concave[0].color[0]);
        EXPECT_EQ(v.tex_coord[0], concave[0].tex_coord[0]);
        EXPECT_EQ(v.normal[2], 1.0f);
        EXPECT_EQ(v.position[2], 7.0f); // on the polygon's plane
        // The fourth component has to be 1 for the vertex to transform as a point.
        EXPECT_EQ(v.position[3], 1.0f);
    }
}

TEST(FillConversion, SweepFillsAFigureEightAndLeavesATwiceWoundRegionEmpty) {
    TestGraphics graphics(100, 100);
    graphics.polygon_triangulation = POLYGON_TRIANGULATION_GOOD;
    // The two diagonals cross at (5, 5), which is not an input point, so the sweep has to find it.
    // The lobes are triangles with a base of 10 and a height of 5, 25 units each and 50 together.
    const velumo_test::Polygon eight = {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}};
    const UShape               lobes = converted(graphics, POLYGON, outline(eight[0]));
    EXPECT_NEAR(velumo_test::total_triangle_area(triangles_of(lobes)), 50.0, 1e-3);

    // around the square twice: every point of it has winding number 2
    const velumo_test::Polygon twice = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    const UShape               none  = converted(graphics, POLYGON, outline(twice[0]));
    // Winding number 2 is even, so the odd rule leaves the square empty; a rule that fills any
    // nonzero winding would give 100 or more. Measuring area rather than counting vertices still
    // allows triangles without extent.
    EXPECT_NEAR(velumo_test::total_triangle_area(triangles_of(none)), 0.0, 1e-3);
}

TEST(FillConversion, UnknownModeEmptiesAndNonFinitePolygonsAreDropped) {
    TestGraphics graphics(100, 100);
    // 0 is none of the three methods, and the shape still has to end as a triangle list, only an
    // empty one.
    graphics.polygon_triangulation = 0;
    const UShape unknown = converted(graphics, POLYGON, outline({{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(unknown.kind, TRIANGLES);
    EXPECT_TRUE(unknown.vertices.empty());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int mode : all_modes) {
        graphics.polygon_triangulation = mode;
        for (float bad : {nan, inf, -inf}) {
            // A single bad x among four points is enough to drop the whole polygon; the three good
            // points must not be drawn as a triangle.
            const UShape shape = converted(graphics, POLYGON, outline({{0, 0}, {bad, 0}, {0, 1}, {1, 1}}));
            EXPECT_EQ(shape.kind, TRIANGLES) << mode;
            EXPECT_TRUE(shape.vertices.empty()) << mode;
        }
        // a good polygon after the bad ones still draws
        const UShape good = converted(graphics, POLYGON, outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
        // Four points make two triangles. The same graphics object is used on purpose, to show
        // that a rejected polygon leaves nothing behind.
        EXPECT_EQ(good.vertices.size(), 6u) << mode;
    }
}

TEST(FillConversion, SweepBeyondItsRangeGivesAnEmptyShapeAndTheNextPolygonDraws) {
    TestGraphics graphics(100, 100);
    graphics.polygon_triangulation = POLYGON_TRIANGULATION_GOOD;
    // The value 1e8 is finite, so the rejection of NaN and infinity does not cover it; the sweep
    // itself has to give up on this polygon.
    const UShape far = converted(graphics, POLYGON, outline({{0, 0}, {1e8, 0}, {0, 1}}));
    EXPECT_TRUE(far.vertices.empty());
    // Converted with the same graphics object, so a failure that lingered from the polygon before
    // would show here.
    const UShape near = converted(graphics, POLYGON, outline({{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(near.vertices.size(), 3u);
}

// A polygon is filled in the plane it lies in, by every method: one tilted about the y axis and one standing on
// its edge (the plane x = 3, which the canvas's plane sees as a line) give triangles on their plane that cover
// their area, and an L in the tilted plane keeps its notch.
TEST(FillConversion, EveryMethodFillsAPolygonInItsOwnPlane) {
    // The expected area is the true area in space, not that of the projection. The offset
    // functions capture nothing, which lets them be stored as plain function pointers.
    struct Plane {
        const char* name;
        std::vector<std::array<float, 3>> corners;
        double area;
        float (*offset)(const Vertex&); // 0 on the plane
    };
    // The tilted edge (10, 0, 5) is √125 ≈ 11.18 long, so the tilted square measures about 111.8.
    // The L covers 100 - 36 = 64 in x and y, and the tilt stretches that by 11.18 / 10 to about
    // 71.6. The standing square has no area at all in x and y, so a method that only looked there
    // would find nothing to fill.
    const Plane planes[] = {
        {"Tilted", {{0, 0, 0}, {10, 0, 5}, {10, 10, 5}, {0, 10, 0}}, 10.0 * std::sqrt(125.0),
         [](const Vertex& v) { return v.position[2] - v.position[0] / 2.0f; }},
        {"TiltedL", {{0, 0, 0}, {10, 0, 5}, {10, 4, 5}, {4, 4, 2}, {4, 10, 2}, {0, 10, 0}},
         (100.0 - 36.0) * std::sqrt(125.0) / 10.0, [](const Vertex& v) { return v.position[2] - v.position[0] / 2.0f; }},
        {"Standing", {{3, 0, 0}, {3, 10, 0}, {3, 10, 10}, {3, 0, 10}}, 100.0,
         [](const Vertex& v) { return v.position[0] - 3.0f; }},
    };
    TestGraphics graphics(100, 100);
    for (const int mode : {POLYGON_TRIANGULATION_FASTER, POLYGON_TRIANGULATION_GOOD, POLYGON_TRIANGULATION_BETTER}) {
        for (const Plane& plane : planes) {
            SCOPED_TRACE(std::string(plane.name) + " mode " + std::to_string(mode));
            std::vector<Vertex> vertices;
            for (const auto& c : plane.corners) {
                Vertex v;
                for (int k = 0; k < 3; ++k) v.position[k] = c[static_cast<size_t>(k)];
                vertices.push_back(v);
            }
            graphics.polygon_triangulation = mode;
            const UShape shape = converted(graphics, POLYGON, vertices);
            ASSERT_EQ(shape.vertices.size() % 3, 0u);
            double area = 0.0;
            // Each triangle adds half the length of the cross product of two of its edges. That
            // length is never negative, so triangles facing opposite ways cannot cancel out, and
            // overlaps or a filled notch push the sum above the expected area.
            for (size_t t = 0; t + 2 < shape.vertices.size(); t += 3) {
                double e1[3], e2[3];
                for (int k = 0; k < 3; ++k) {
                    e1[k] = shape.vertices[t + 1].position[k] - shape.vertices[t].position[k];
                    e2[k] = shape.vertices[t + 2].position[k] - shape.vertices[t].position[k];
                }
                area += 0.5 * std::sqrt(std::pow(e1[1] * e2[2] - e1[2] * e2[1], 2) +
                                        std::pow(e1[2] * e2[0] - e1[0] * e2[2], 2) +
                                        std::pow(e1[0] * e2[1] - e1[1] * e2[0], 2));
            }
            EXPECT_NEAR(area, plane.area, 1e-3 * plane.area);
            // The area alone would miss triangles of the right size lying in another plane, so
            // each vertex is also tested against the polygon's own.
            for (const Vertex& v : shape.vertices) EXPECT_NEAR(plane.offset(v), 0.0f, 1e-3f);
        }
    }
}
