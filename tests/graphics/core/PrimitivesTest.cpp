// The 2D primitives in each drawing mode: the records they hand over, with
// vertex counts and positions; arcs in every arc mode; the instanced rect
// and ellipse records and the conditions that refuse them; image() in each
// image mode with its texture and state handling.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ShapeRecords.h"
#include "support/LogCapture.h"
#include "velumo/graphics/GraphicsConstants.h"

using namespace velumo;
using velumo_test::DrawingSurface;
using velumo_test::Point;
using velumo_test::positions;
using velumo_test::summaries;
using velumo_test::summary;

namespace {

// A float, as arc takes its angles. Its sine is about -9e-8 rather than 0, so the last point of a
// half-circle arc misses the axis by far less than the 1e-4 that expect_points_near allows.
constexpr float PI = 3.14159265f;

// The summary is compared in each case, the points only where they are given. The vertex count is
// part of the summary, so a record with unchecked positions still has its size checked.
struct ExpectedRecord {
    std::string        summary; // kind, fill or stroke, closed, vertex count
    std::vector<Point> points;  // empty: positions not checked
};

// The records are listed in the order the primitive hands them over; an empty list means it must
// hand over nothing. A draw function that changes a switch held in DrawingSwitches has to put it
// back itself, or run_cases fails the case.
struct PrimitiveCase {
    const char*                     name;
    std::function<void(PGraphics&)> draw;
    std::vector<ExpectedRecord>     records;
};

// The size check is an ASSERT because the loop indexes both lists by the same i. It leaves this
// helper only: the calling test carries on after the failure.
void expect_points_near(const std::vector<Point>& actual, const std::vector<Point>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            // Expected ellipse points are worked out in double and then narrowed to float, so
            // exact equality with the drawn vertices cannot be relied on.
            EXPECT_NEAR(actual[i][k], expected[i][k], 1e-4f) << "point " << i << ", axis " << k;
        }
    }
}

// what every primitive leaves as it found it
struct DrawingSwitches {
    bool     fill_enabled, stroke_enabled, force_transparent;
    int      rect_mode;
    PImage*  texture;
    ColorRGBA fill_color;

    // Takes a snapshot. The texture is kept as a pointer, so the comparison asks whether the same
    // image is current, not whether its contents are equal.
    explicit DrawingSwitches(const PGraphics& p)
        : fill_enabled(p.fill_enabled), stroke_enabled(p.stroke_enabled), force_transparent(p.force_transparent),
          rect_mode(p.rect_mode), texture(p.current_texture), fill_color(p.fill_color) {}
    // The defaulted comparison goes member by member, so a switch added to the struct is compared
    // without further work, but the constructor must also be made to read it.
    bool operator==(const DrawingSwitches&) const = default;
};

// Runs each case on a surface of its own, so that no mode, detail or record carries over to the
// next. A failed ASSERT here returns from the whole function and the remaining cases do not run.
void run_cases(const std::vector<PrimitiveCase>& cases) {
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingSurface        p;
        // Must be taken before the draw function runs, since it is the state the final check
        // compares with.
        const DrawingSwitches before(p);
        c.draw(p);
        std::vector<std::string> expected_summaries;
        for (const ExpectedRecord& r : c.records) expected_summaries.push_back(r.summary);
        // Comparing the whole list at once checks number, order and kind of the records together.
        // It has to hold before the loop below, which uses the index of an expected record to
        // reach into the recorded shapes.
        ASSERT_EQ(summaries(p.shapes()), expected_summaries);
        for (size_t i = 0; i < c.records.size(); ++i) {
            if (!c.records[i].points.empty()) expect_points_near(positions(p.shapes()[i]), c.records[i].points);
        }
        // A second snapshot, taken after drawing. This is why the draw functions that turn fill or
        // stroke off turn them on again before they return.
        EXPECT_TRUE(DrawingSwitches(p) == before) << "the primitive left a switch changed";
    }
}

// the rectangle (x1, y1) - (x2, y2) as the quad's four corners
std::vector<Point> quad_of(float x1, float y1, float x2, float y2) {
    // The corners run round the edge, so a comparison also fixes the vertex order. Nothing is
    // sorted: with x1 greater than x2 the quad comes out mirrored, which the reversed CORNERS case
    // depends on.
    return {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}};
}

// n points of an ellipse around (cx, cy), starting at angle 0
std::vector<Point> ellipse_points(float cx, float cy, float rx, float ry, int n) {
    std::vector<Point> out;
    for (int i = 0; i < n; ++i) {
        // Dividing by n, not n - 1, stops one step short of the full turn, so the first point is
        // not repeated. For n = 4 the angles are 0, 90, 180 and 270 degrees. The leading 2.0 keeps
        // the division out of integers.
        const double angle = 2.0 * M_PI * i / n;
        out.push_back({static_cast<float>(cx + rx * std::cos(angle)), static_cast<float>(cy + ry * std::sin(angle)),
                       0.0f});
    }
    return out;
}

} // namespace

// A point gives a stroke record only, even with fill on, while triangle and quad give the fill
// first and then the stroke. The forms without z must produce the same records with z at 0.
TEST(Primitives, SimpleShapes) {
    run_cases({
        {"point", [](PGraphics& p) { p.point(1, 2, 3); }, {{"23 stroke open 1", {{1, 2, 3}}}}},
        {"point with fill and stroke off",
         [](PGraphics& p) {
             p.noFill();
             p.noStroke();
             p.point(1, 2);
             // The flags are set back directly because run_cases compares them with their state
             // before the draw.
             p.fill_enabled = p.stroke_enabled = true;
         },
         {}},
        {"line", [](PGraphics& p) { p.line(1, 2, 3, 4, 5, 6); }, {{"24 stroke open 2", {{1, 2, 3}, {4, 5, 6}}}}},
        {"2D line", [](PGraphics& p) { p.line(1, 2, 4, 5); }, {{"24 stroke open 2", {{1, 2, 0}, {4, 5, 0}}}}},
        {"line without stroke",
         [](PGraphics& p) {
             p.noStroke();
             p.line(1, 2, 4, 5);
             p.stroke_enabled = true;
         },
         {}},
        {"triangle",
         [](PGraphics& p) { p.triangle(0, 0, 1, 10, 0, 2, 0, 10, 3); },
         {{"17 fill open 3", {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}}, {"17 stroke open 3", {}}}},
        {"2D triangle",
         [](PGraphics& p) { p.triangle(0, 0, 10, 0, 0, 10); },
         {{"17 fill open 3", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}}, {"17 stroke open 3", {}}}},
        {"quad",
         [](PGraphics& p) { p.quad(0, 0, 0, 4, 0, 1, 4, 4, 2, 0, 4, 3); },
         {{"20 fill open 4", {{0, 0, 0}, {4, 0, 1}, {4, 4, 2}, {0, 4, 3}}}, {"20 stroke open 4", {}}}},
    });
}

TEST(Primitives, QuadTextureCoordinatesRunFromTheFirstCornerAtOneOne) {
    DrawingSurface p;
    p.quad(0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0);
    ASSERT_FALSE(p.shapes().empty());
    // The reverse of what a rect gets: here the corner at (0, 0) carries (1, 1) and the opposite
    // corner at (4, 4) carries (0, 0), so a texture on a quad appears turned by half a circle
    // against one on a rect.
    const float expected[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.shapes()[0].vertices[i].tex_coord[0], expected[i][0]) << i;
        EXPECT_EQ(p.shapes()[0].vertices[i].tex_coord[1], expected[i][1]) << i;
    }
}

TEST(Primitives, RectanglesInEachMode) {
    // Feeds the same four numbers to each mode, so the expected quads differ by the mode alone.
    // For 10, 20, 30, 40, CORNER ends at 10 + 30 = 40 and 20 + 40 = 60; CENTER spans 10 - 15 = -5
    // to 25 and 20 - 20 = 0 to 40; RADIUS spans 10 - 30 = -20 to 40 and 20 - 40 = -20 to 60. The
    // mode is captured by value because the returned function runs after in_mode has returned.
    auto in_mode = [](int mode) {
        return [mode](PGraphics& p) {
            p.rectMode(mode);
            p.rect(10, 20, 30, 40);
            p.rectMode(CORNER); // so that the switch check sees the mode restored
        };
    };
    run_cases({
        {"CORNER", in_mode(CORNER),
         {{"20 fill open 4", quad_of(10, 20, 40, 60)}, {"20 stroke open 4", quad_of(10, 20, 40, 60)}}},
        {"CORNERS", in_mode(CORNERS), {{"20 fill open 4", quad_of(10, 20, 30, 40)}, {"20 stroke open 4", {}}}},
        {"CENTER", in_mode(CENTER), {{"20 fill open 4", quad_of(-5, 0, 25, 40)}, {"20 stroke open 4", {}}}},
        {"RADIUS", in_mode(RADIUS), {{"20 fill open 4", quad_of(-20, -20, 40, 60)}, {"20 stroke open 4", {}}}},
        {"unknown mode reads as CORNER", in_mode(99),
         {{"20 fill open 4", quad_of(10, 20, 40, 60)}, {"20 stroke open 4", {}}}},
        {"CORNERS are not reordered",
         [](PGraphics& p) {
             p.rectMode(CORNERS);
             // The first corner lies right of and below the second. The record must still start at
             // (30, 40), where sorted corners would start at (10, 20).
             p.rect(30, 40, 10, 20);
             p.rectMode(CORNER);
         },
         {{"20 fill open 4", quad_of(30, 40, 10, 20)}, {"20 stroke open 4", {}}}},
        {"square", [](PGraphics& p) { p.square(1, 2, 5); },
         {{"20 fill open 4", quad_of(1, 2, 6, 7)}, {"20 stroke open 4", {}}}},
        {"fill only",
         [](PGraphics& p) {
             p.noStroke();
             p.rect(0, 0, 1, 1);
             p.stroke_enabled = true;
         },
         {{"20 fill open 4", quad_of(0, 0, 1, 1)}}},
        {"neither fill nor stroke",
         [](PGraphics& p) {
             p.noStroke();
             p.noFill();
             p.rect(0, 0, 1, 1);
             p.stroke_enabled = p.fill_enabled = true;
         },
         {}},
    });
}

TEST(Primitives, RectangleTextureCoordinatesAndTheirFlip) {
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        DrawingSurface p;
        p.noStroke();
        // Calls rect_core directly because the flip is an argument of that function and rect has
        // no parameter for it.
        p.rect_core(flip, 0, 0, 1, 1);
        ASSERT_EQ(p.shapes().size(), 1u);
        // Only the vertical coordinate turns over. Flipped, the two top corners get v = 1 and the
        // two bottom ones 1 - 1 = 0; unflipped they get 0 and 1. The horizontal coordinate is the
        // same both times.
        const float v_top = flip ? 1.0f : 0.0f;
        const float expected[4][2] = {{0, v_top}, {1, v_top}, {1, 1 - v_top}, {0, 1 - v_top}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p.shapes()[0].vertices[i].tex_coord[0], expected[i][0]) << i;
            EXPECT_EQ(p.shapes()[0].vertices[i].tex_coord[1], expected[i][1]) << i;
        }
    }
}

TEST(Primitives, EllipsesInEachMode) {
    // Four segments keep the expected list short. The ellipse mode is not set back afterwards,
    // which is fine for run_cases: DrawingSwitches holds the rect mode but not this one, and the
    // surface is dropped after the case.
    auto at_detail_4 = [](int mode, float a, float b, float c, float d) {
        return [=](PGraphics& p) {
            p.ellipseDetail(4);
            p.ellipseMode(mode);
            p.ellipse(a, b, c, d);
        };
    };
    // Each mode below gets arguments that describe this same ellipse. CORNER with 50, 50, 20, 10
    // has its centre at 50 + 10 = 60 and 50 + 5 = 55. CORNERS with 70, 60, 50, 50 names its
    // corners in reverse, yet the radii must come out as 10 and 5: with a negative radius the
    // first point would be (50, 55) instead of (70, 55).
    const auto around_60_55 = ellipse_points(60, 55, 10, 5, 4);
    run_cases({
        {"detail 3 is a triangle: a one-triangle fan and a closed outline",
         [](PGraphics& p) {
             p.ellipseDetail(3);
             p.ellipse(0, 0, 20, 10);
         },
         {{"19 fill open 3", ellipse_points(0, 0, 10, 5, 3)},
          {"22 stroke closed 3", ellipse_points(0, 0, 10, 5, 3)}}},
        {"CENTER", at_detail_4(CENTER, 60, 55, 20, 10),
         {{"19 fill open 4", around_60_55}, {"22 stroke closed 4", around_60_55}}},
        {"CORNER", at_detail_4(CORNER, 50, 50, 20, 10), {{"19 fill open 4", around_60_55}, {"22 stroke closed 4", {}}}},
        {"CORNERS", at_detail_4(CORNERS, 70, 60, 50, 50), {{"19 fill open 4", around_60_55}, {"22 stroke closed 4", {}}}},
        {"RADIUS", at_detail_4(RADIUS, 60, 55, 10, 5), {{"19 fill open 4", around_60_55}, {"22 stroke closed 4", {}}}},
        {"unknown mode reads as CENTER", at_detail_4(99, 60, 55, 20, 10),
         {{"19 fill open 4", around_60_55}, {"22 stroke closed 4", {}}}},
        {"circle",
         [](PGraphics& p) {
             p.ellipseDetail(4);
             p.circle(0, 0, 20);
         },
         {{"19 fill open 4", {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}}}, {"22 stroke closed 4", {}}}},
        {"outline only",
         [](PGraphics& p) {
             p.noFill();
             // No detail is set here, so the expected 36 points are those of the default.
             p.ellipse(0, 0, 20, 20);
             p.fill_enabled = true;
         },
         {{"22 stroke closed 36", ellipse_points(0, 0, 10, 10, 36)}}},
        {"fill only",
         [](PGraphics& p) {
             p.noStroke();
             p.ellipse(0, 0, 20, 20);
             p.stroke_enabled = true;
         },
         {{"19 fill open 36", {}}}},
    });
}

TEST(Primitives, EllipseDetailIgnoresTooFewSegmentsAndTheSameValue) {
    DrawingSurface p;
    // A copy, not a reference, so that it keeps the old values if ellipseDetail rebuilds the
    // table.
    const auto     table = p.ellipse_circle_table;
    // The table holds one entry more than the detail: 37 for 36 segments, and 6 for the 5 set at
    // the end.
    ASSERT_EQ(table.size(), 37u);
    // Two segments enclose no area and are refused, and 36 is already the current detail. After
    // both calls the detail and the table must be unchanged.
    p.ellipseDetail(2);
    p.ellipseDetail(36);
    EXPECT_EQ(p.ellipse_detail, 36);
    EXPECT_EQ(p.ellipse_circle_table, table);
    p.ellipseDetail(5);
    EXPECT_EQ(p.ellipse_circle_table.size(), 6u);
}

TEST(Primitives, ArcsInEveryMode) {
    // detail 4 over 0..PI: the angles 0, PI/4, PI/2, 3PI/4, PI on a 20 x 10 ellipse
    const float        s = std::sqrt(0.5f);
    // Four segments need five points, as both ends are included. The radii are half of 20 and 10,
    // so at PI/4 the point is (10 * 0.7071, 5 * 0.7071), about (7.07, 3.54).
    std::vector<Point> arc_points{{10, 0, 0}, {10 * s, 5 * s, 0}, {0, 5, 0}, {-10 * s, 5 * s, 0}, {-10, 0, 0}};
    // The centre goes first because it is the hub of the fan, which makes 1 + 5 = 6 vertices. The
    // outline leaves it out and keeps 5.
    std::vector<Point> pie_fill{{0, 0, 0}};
    pie_fill.insert(pie_fill.end(), arc_points.begin(), arc_points.end());
    // CHORD repeats the first arc point, 6 vertices in all. The stroke record is open, so this
    // repeated point is what draws the straight side.
    std::vector<Point> chord = arc_points;
    chord.push_back(arc_points.front());

    auto arc_in = [](int mode) {
        return [mode](PGraphics& p) {
            p.arcDetail(4);
            p.arc(mode, 0, 0, 20, 10, 0, PI);
        };
    };
    run_cases({
        {"PIE: a closed fan around the centre, an outline without radii", arc_in(PIE),
         {{"19 fill closed 6", pie_fill}, {"22 stroke open 5", arc_points}}},
        {"OPEN: the chord closes the fill only", arc_in(OPEN),
         {{"22 fill closed 5", arc_points}, {"22 stroke open 5", arc_points}}},
        {"CHORD: the first point again", arc_in(CHORD), {{"22 fill closed 6", chord}, {"22 stroke open 6", chord}}},
        {"unknown mode: nothing", arc_in(99), {}},
        {"PIE without stroke",
         [&](PGraphics& p) {
             p.noStroke();
             // The first call builds the drawing function and the second runs it at once, with the
             // stroke already off.
             arc_in(PIE)(p);
             p.stroke_enabled = true;
         },
         {{"19 fill closed 6", pie_fill}}},
        {"OPEN without fill",
         [&](PGraphics& p) {
             p.noFill();
             arc_in(OPEN)(p);
             p.fill_enabled = true;
         },
         {{"22 stroke open 5", arc_points}}},
        {"ellipseMode is not consulted",
         [&](PGraphics& p) {
             // If the mode were consulted, CORNER would move the centre from (0, 0) to (10, 5) and
             // the first point to (20, 5). The expected points are the unshifted ones.
             p.ellipseMode(CORNER);
             arc_in(OPEN)(p);
         },
         {{"22 fill closed 5", arc_points}, {"22 stroke open 5", arc_points}}},
        {"detail 0 has no points",
         [](PGraphics& p) {
             // With no points there must be no record at all, rather than a record with zero
             // vertices.
             p.arcDetail(0);
             p.arc(OPEN, 0, 0, 20, 10, 0, PI);
         },
         {}},
    });
}

TEST(Primitives, ArcsKeepTheStyleStackBalanced) {
    DrawingSurface p;
    // The surface is new, so an entry found on the stack afterwards can only have been left by
    // this arc.
    p.arc(PIE, 0, 0, 10, 10, 0, 1);
    EXPECT_TRUE(p.style_stack.empty());
}

// ---- instanced records ----------------------------------------------------------------

TEST(Primitives, OpaqueRectOnAnInstancingRendererIsOneUnitSquareRecordThenItsOutline) {
    DrawingSurface p(true);
    // Instancing needs this order; under submission order the same rect becomes an ordinary shape,
    // as the test of the unmet conditions shows.
    p.shape_render_order = SHAPE_RENDER_ORDER_SORTED;
    p.translate(100, 0);
    // The alpha has to be exactly 1: a fill of 0.99 already counts as translucent and is refused.
    // The three other values differ so that swapped channels would show.
    p.fill_color = {0.25f, 0.5f, 0.75f, 1.0f};
    p.rect(10, 20, 30, 40);

    ASSERT_EQ(p.shapes().size(), 2u);
    const UShape& unit = p.shapes()[0];
    EXPECT_EQ(unit.instance_kind, INSTANCE_UNIT_RECT);
    // The record carries no geometry of its own, only the transform, colour and texture range to
    // apply to a unit shape.
    EXPECT_TRUE(unit.vertices.empty());
    EXPECT_TRUE(unit.filled);
    EXPECT_FALSE(unit.transparent);
    EXPECT_EQ(unit.texture_id, 0);
    EXPECT_EQ(unit.model_matrix, p.model_matrix);
    EXPECT_EQ(unit.instance_color[0], 0.25f);
    EXPECT_EQ(unit.instance_color[2], 0.75f);
    const float uv[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(unit.instance_uv_rect[i], uv[i]);
    float corner[4];
    // The instance transform includes the translation as well as the rect. The unit corner (0, 0)
    // lands on 100 + 10 = 110 and 20, and (1, 1) on 100 + 10 + 30 = 140 and 20 + 40 = 60.
    transform_point_mat4(unit.instance_transform, 0, 0, 0, 1, corner);
    EXPECT_FLOAT_EQ(corner[0], 110);
    EXPECT_FLOAT_EQ(corner[1], 20);
    transform_point_mat4(unit.instance_transform, 1, 1, 0, 1, corner);
    EXPECT_FLOAT_EQ(corner[0], 140);
    EXPECT_FLOAT_EQ(corner[1], 60);

    EXPECT_EQ(summary(p.shapes()[1]), "20 stroke open 4");
    // Unlike the instance transform, the outline's vertices stay in the caller's coordinates,
    // without the translation by 100.
    expect_points_near(positions(p.shapes()[1]), quad_of(10, 20, 40, 60));
    EXPECT_TRUE(p.fill_enabled);
}

TEST(Primitives, FlippedInstancedRectSwapsItsVerticalTextureRange) {
    DrawingSurface p(true);
    p.shape_render_order = SHAPE_RENDER_ORDER_SORTED;
    p.noStroke();
    p.rect_core(true, 0, 0, 1, 1);
    ASSERT_EQ(p.shapes().size(), 1u);
    // Against the unflipped range 0, 0, 1, 1, the second and fourth values trade places, so v runs
    // from 1 down to 0 while u still rises.
    const float uv[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.shapes()[0].instance_uv_rect[i], uv[i]);
}

TEST(Primitives, OpaqueEllipseOfDetail36IsOneUnitCircleRecord) {
    DrawingSurface p(true);
    p.shape_render_order = SHAPE_RENDER_ORDER_SORTED;
    p.noStroke();
    p.ellipseMode(CORNER);
    // In CORNER mode the centre is 10 + 15 = 25 and 20 + 20 = 40. The unit circle has radius 1, so
    // the unit point (1, 1) maps to the centre plus both radii, (40, 60).
    p.ellipse(10, 20, 30, 40);
    ASSERT_EQ(p.shapes().size(), 1u);
    const UShape& unit = p.shapes()[0];
    EXPECT_EQ(unit.instance_kind, INSTANCE_UNIT_ELLIPSE);
    EXPECT_TRUE(unit.vertices.empty());
    float point[4];
    transform_point_mat4(unit.instance_transform, 0, 0, 0, 1, point);
    EXPECT_FLOAT_EQ(point[0], 25);
    EXPECT_FLOAT_EQ(point[1], 40);
    transform_point_mat4(unit.instance_transform, 1, 1, 0, 1, point);
    EXPECT_FLOAT_EQ(point[0], 40);
    EXPECT_FLOAT_EQ(point[1], 60);

    p.stroke_enabled = true;
    // With the stroke on, this ellipse adds two records to the one already there: the unit circle
    // at index 1 and an ordinary outline at index 2.
    p.ellipse(0, 0, 10, 10);
    ASSERT_EQ(p.shapes().size(), 3u);
    EXPECT_EQ(p.shapes()[1].instance_kind, INSTANCE_UNIT_ELLIPSE);
    EXPECT_EQ(summary(p.shapes()[2]), "22 stroke closed 36");
}

TEST(Primitives, AnyUnmetConditionDrawsAnOrdinaryShape) {
    // Each setup breaks one condition on a surface that would otherwise instance, so a failure
    // names the condition that was missed. It takes a DrawingSurface because the first case needs
    // the surface's own renderer member.
    struct Case {
        const char*                     name;
        std::function<void(DrawingSurface&)> setup;
    };
    // Declared outside the loop because the cases keep its address. It also serves as a non-null
    // pointer for the custom shader case, where only the presence of a shader matters.
    PImage     texture(1, 1);
    const Case cases[] = {
        {"renderer without instancing", [](DrawingSurface& p) { p.shape_renderer = &p.renderer; }},
        {"submission order", [](DrawingSurface& p) { p.shape_render_order = SHAPE_RENDER_ORDER_SUBMISSION; }},
        {"translucent fill", [](DrawingSurface& p) { p.fill_color = {1, 1, 1, 0.99f}; }},
        {"lights", [](DrawingSurface& p) { p.lights_enabled = true; }},
        {"custom shader", [&](DrawingSurface& p) { p.custom_shader = reinterpret_cast<PShader*>(&texture); }},
        {"forced transparency", [](DrawingSurface& p) { p.force_transparent = true; }},
        {"texture", [&](DrawingSurface& p) { p.texture(&texture); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingSurface p(true);
        // Set before the setup runs, so that the submission order case can override it.
        p.shape_render_order = SHAPE_RENDER_ORDER_SORTED;
        p.noStroke();
        c.setup(p);
        p.rect(0, 0, 10, 10);
        p.ellipse(0, 0, 10, 10);
        EXPECT_EQ(summaries(p.shapes()), (std::vector<std::string>{"20 fill open 4", "19 fill open 36"}));
    }
    // The detail is tested apart from the table above because it concerns ellipses only; a rect
    // would still be instanced.
    DrawingSurface p(true);
    p.shape_render_order = SHAPE_RENDER_ORDER_SORTED;
    p.noStroke();
    p.ellipseDetail(12);
    p.ellipse(0, 0, 10, 10);
    EXPECT_EQ(summaries(p.shapes()), (std::vector<std::string>{"19 fill open 12"}));
}

// ---- images ----------------------------------------------------------------------------

TEST(Primitives, ImageInEachImageMode) {
    // a to d are the arguments passed to image, and x1 to y2 the corners expected from them. For
    // the 8 x 4 image, CENTER with size -1 gives 10 - 4 = 6 and 20 - 2 = 18 up to 14 and 22.
    // Reversed CORNERS give a width of 10 - 30 = -20, which is negative and so replaced: 30 + 8 =
    // 38 and 40 + 4 = 44.
    struct Case {
        const char* name;
        int         mode;
        float       a, b, c, d;
        float       x1, y1, x2, y2;
    };
    // an 8 x 4 image
    const Case cases[] = {
        {"CORNER", CORNER, 10, 20, 30, 40, 10, 20, 40, 60},
        {"CORNER, negative size is the image's", CORNER, 10, 20, -1, -1, 10, 20, 18, 24},
        {"CENTER", CENTER, 10, 20, 30, 40, -5, 0, 25, 40},
        {"CENTER of the image's size", CENTER, 10, 20, -1, -1, 6, 18, 14, 22},
        {"CORNERS", CORNERS, 10, 20, 30, 40, 10, 20, 30, 40},
        {"CORNERS reversed: the negative size becomes the image's", CORNERS, 30, 40, 10, 20, 30, 40, 38, 44},
        {"RADIUS reads as CORNER", RADIUS, 10, 20, 30, 40, 10, 20, 40, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingSurface p;
        PImage         img(8, 4);
        // Set by hand so that the record can be traced back to this image.
        img.texture_id = 7;
        p.imageMode(c.mode);
        p.image(&img, c.a, c.b, c.c, c.d);
        // The stroke is on by default, yet an image must produce its fill alone.
        ASSERT_EQ(summaries(p.shapes()), std::vector<std::string>{"20 fill open 4"});
        const UShape& shape = p.shapes()[0];
        expect_points_near(positions(shape), quad_of(c.x1, c.y1, c.x2, c.y2));
        // An image counts as transparent even when its vertex colour is fully opaque, as it is
        // here without a tint.
        EXPECT_TRUE(shape.transparent);
        EXPECT_EQ(shape.texture_id, 7);
        EXPECT_EQ(shape.vertices[0].color[0], 1.0f);
        EXPECT_EQ(shape.vertices[0].color[3], 1.0f);
        EXPECT_EQ(shape.vertices[0].tex_coord[1], 0.0f);
        EXPECT_EQ(shape.vertices[2].tex_coord[1], 1.0f);
    }
}

TEST(Primitives, ImageShortFormDrawsAtTheImagesSize) {
    DrawingSurface p;
    PImage         img(8, 4);
    p.image(&img, 10, 20);
    ASSERT_EQ(p.shapes().size(), 1u);
    expect_points_near(positions(p.shapes()[0]), quad_of(10, 20, 18, 24));
}

TEST(Primitives, ImageOfACanvasFlipsItsVerticalTextureCoordinates) {
    DrawingSurface            p;
    // The canvas is passed as an ordinary image pointer, so the flip has to follow from the object
    // itself and not from an argument.
    velumo_test::TestGraphics canvas(8, 4, false);
    p.image(&canvas, 0, 0);
    ASSERT_EQ(p.shapes().size(), 1u);
    EXPECT_EQ(p.shapes()[0].vertices[0].tex_coord[1], 1.0f); // top edge
    EXPECT_EQ(p.shapes()[0].vertices[2].tex_coord[1], 0.0f); // bottom edge
}

TEST(Primitives, ImageTakesTheTintAndRestoresTheStateItChanged) {
    DrawingSurface p;
    PImage         img(2, 2), previous(1, 1);
    p.texture(&previous);
    // Differs from the tint in each channel, so the vertex colour shows which of the two was used.
    p.fill_color = {0.1f, 0.2f, 0.3f, 0.4f};
    p.rectMode(CENTER);
    p.tint_color   = {0.5f, 0.6f, 0.7f, 0.8f};
    p.tint_enabled = true;
    // Taken after the setup, so the state to be restored includes the CENTER mode, the earlier
    // texture and this fill colour.
    const DrawingSwitches before(p);
    p.image(&img, 0, 0, 2, 2);

    ASSERT_EQ(p.shapes().size(), 1u); // no outline
    const float* color = p.shapes()[0].vertices[0].color;
    EXPECT_EQ(color[0], 0.5f);
    EXPECT_EQ(color[3], 0.8f);
    // Had the caller's CENTER mode been applied, the quad would run from -1 to 1 instead of 0 to
    // 2.
    expect_points_near(positions(p.shapes()[0]), quad_of(0, 0, 2, 2)); // CORNER while drawing
    EXPECT_TRUE(DrawingSwitches(p) == before);
    EXPECT_EQ(p.current_texture, &previous);
    EXPECT_FALSE(p.texture_pushed);
    EXPECT_EQ(p.pushed_texture, nullptr);
}

TEST(Primitives, ImageProblemsAreReported) {
    velumo_test::LogCapture log;
    DrawingSurface          p;
    p.image(nullptr, 0, 0, 1, 1);
    EXPECT_TRUE(log.contains("'image' :: image is null"));
    p.image(nullptr, 0, 0); // the short form says nothing
    // Still one problem after two calls with null: the short form returned without adding its own.
    EXPECT_EQ(log.problems().size(), 1u);
    EXPECT_TRUE(p.renderer.events.empty());

    PImage img(1, 1), pushed(1, 1);
    // Imitates a push that is still pending when image makes its own.
    p.pushed_texture = &pushed;
    p.texture_pushed = true;
    p.image(&img, 0, 0);
    EXPECT_TRUE(log.contains("unbalanced texture id *push*/pop"));
    // The imbalance is reported but does not stop the image from being drawn.
    EXPECT_EQ(p.shapes().size(), 1u);
    EXPECT_EQ(p.current_texture, &pushed); // the earlier push is what the pop restores
    EXPECT_FALSE(p.texture_pushed);
}

TEST(Primitives, GoThroughTheVirtualShapeOperations) {
    // a renderer overriding the shape operations sees every primitive through them
    struct Observing : DrawingSurface {
        std::vector<int> begun;
        int              rect_cores = 0, ellipses = 0;
        using PGraphics::ellipse;
        // Notes the call and then passes it on to the base, so drawing works as usual while being
        // counted. The two overrides below do the same.
        void beginShape(int kind) override {
            begun.push_back(kind);
            PGraphics::beginShape(kind);
        }
        void rect_core(bool flip_v, float a, float b, float c, float d) override {
            ++rect_cores;
            PGraphics::rect_core(flip_v, a, b, c, d);
        }
        // Declaring one ellipse would hide the base's other overloads of that name, hence the
        // using declaration above.
        void ellipse(float a, float b, float c, float d) override {
            ++ellipses;
            PGraphics::ellipse(a, b, c, d);
        }
    } p;
    p.noFill();
    p.noStroke();
    p.point(0, 0);
    p.triangle(0, 0, 1, 0, 0, 1);
    // Checked before the next primitives run, as they may begin shapes of their own and lengthen
    // the list.
    EXPECT_EQ(p.begun, (std::vector<int>{POINTS, TRIANGLES})); // even with nothing to draw
    p.fill_enabled = true;
    // square must arrive at rect_core and circle at ellipse, once each, so a renderer that
    // overrides just those two also gets the shorthand forms.
    p.square(0, 0, 1);
    p.circle(0, 0, 1);
    EXPECT_EQ(p.rect_cores, 1);
    EXPECT_EQ(p.ellipses, 1);
}
