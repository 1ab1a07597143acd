// The upper bounds of the detail settings and of the built-in text: a value
// above a maximum is stored as the maximum with one warning, and what is
// then drawn stays within it, where the unbounded values used to end the
// process (bad_alloc, length_error) or loop for minutes.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "ShapeRecords.h"
#include "support/LogCapture.h"
#include "velumo/graphics/DetailLimits.h"
#include "velumo/graphics/GraphicsConstants.h"

using namespace velumo;
using velumo_test::DrawingSurface;
using velumo_test::LogCapture;

namespace {

// A table of DetailCase rows drives the main test: for each row a fresh surface takes an excessive
// value, the stored setting is read back, and one draw is measured in shapes and vertices while
// LogCapture counts the warnings. The other tests use the same surface and log to check that the
// maximum itself is accepted without a message and that built-in text is cut at its glyph limit.
// Stored values are checked before anything is drawn, because a draw with an uncapped value could
// exhaust memory or run for minutes.
size_t vertices_of(const std::vector<UShape>& shapes) {
    size_t count = 0;
    for (const UShape& shape : shapes) count += shape.vertices.size();
    return count;
}

// One row of the table. The setter, getter and draw step are std::function, so settings with
// different signatures can share one loop.
struct DetailCase {
    // Serves both as the trace label and as the text the warning has to contain.
    const char*                     setting;
    int                             value;
    std::function<void(PGraphics&)> set;   // sets the value
    std::function<int(PGraphics&)>  read;  // the stored setting
    int                             stored;
    std::function<void(PGraphics&)> draw;  // draws once with it
    // The totals expected from a single draw at the stored value, not at the requested one.
    size_t                          shapes, vertices;
};

void draw_ellipse(PGraphics& p) {
    // Without the stroke only the fill is recorded, which keeps the expected count at one shape.
    p.noStroke();
    p.ellipse(50, 50, 80, 80);
}
void draw_pie(PGraphics& p) {
    p.noStroke();
    p.arc(PIE, 50, 50, 80, 80, 0.0f, 3.0f);
}
// The stroke stays on here and in draw_curve, since these curves draw nothing without it.
void draw_bezier(PGraphics& p) { p.bezier(0, 0, 10, 20, 30, 20, 40, 0); }
void draw_curve(PGraphics& p) { p.curve(0, 0, 10, 20, 30, 20, 40, 0); }
void draw_sphere(PGraphics& p) {
    p.noStroke();
    p.sphere(10);
}

} // namespace

TEST(DetailLimits, SettingsAboveTheirMaximumAreCappedWithOneWarningAndDrawWithinIt) {
    constexpr int S = MAX_SEGMENT_DETAIL;
    constexpr int Q = MAX_SPHERE_DETAIL;
    // Each of these helpers returns a setter that holds its own copy of n, so it stays valid after
    // the helper has returned.
    const auto ellipse = [](int n) { return [n](PGraphics& p) { p.ellipseDetail(n); }; };
    const auto arc     = [](int n) { return [n](PGraphics& p) { p.arcDetail(n); }; };
    const auto bezier  = [](int n) { return [n](PGraphics& p) { p.bezierDetail(n); }; };
    const auto curve   = [](int n) { return [n](PGraphics& p) { p.curveDetail(n); }; };
    const auto read_ellipse = [](PGraphics& p) { return p.ellipse_detail; };
    const auto read_arc     = [](PGraphics& p) { return p.arc_detail; };
    const auto read_bezier  = [](PGraphics& p) { return p.bezier_detail; };
    const auto read_curve   = [](PGraphics& p) { return p.curve_detail; };
    const auto read_slices  = [](PGraphics& p) { return p.sphere_detail_u; };
    const auto read_bands   = [](PGraphics& p) { return p.sphere_detail_v; };
    const auto sphere_both  = [](int n) { return [n](PGraphics& p) { p.sphereDetail(n); }; };
    // Only the first argument exceeds the limit; the 5 has to survive, which the expected 6 * Q *
    // 5 vertices confirm.
    const auto sphere_u     = [](int n) { return [n](PGraphics& p) { p.sphereDetail(n, 5); }; };

    // S + 1 probes the edge of the limit, and INT_MAX exposes arithmetic that would overflow
    // before the cap. A Bezier of S segments has S + 1 points, a cardinal curve is S lines of two
    // vertices, and a sphere takes six vertices for each pairing of slice and band. The size_t
    // casts keep these products out of int.
    const DetailCase cases[] = {
        {"ellipseDetail", S + 1, ellipse(S + 1), read_ellipse, S, draw_ellipse, 1, size_t(S)},
        {"ellipseDetail", INT_MAX, ellipse(INT_MAX), read_ellipse, S, draw_ellipse, 1, size_t(S)},
        {"arcDetail", S + 1, arc(S + 1), read_arc, S, draw_pie, 1, size_t(S) + 2},
        {"arcDetail", INT_MAX, arc(INT_MAX), read_arc, S, draw_pie, 1, size_t(S) + 2},
        {"bezierDetail", S + 1, bezier(S + 1), read_bezier, S, draw_bezier, 1, size_t(S) + 1},
        {"bezierDetail", INT_MAX, bezier(INT_MAX), read_bezier, S, draw_bezier, 1, size_t(S) + 1},
        {"curveDetail", S + 1, curve(S + 1), read_curve, S, draw_curve, size_t(S), 2 * size_t(S)},
        {"curveDetail", INT_MAX, curve(INT_MAX), read_curve, S, draw_curve, size_t(S), 2 * size_t(S)},
        {"sphereDetail", 100000, sphere_both(100000), read_slices, Q, draw_sphere, 1, 6 * size_t(Q) * Q},
        {"sphereDetail", INT_MAX, sphere_both(INT_MAX), read_bands, Q, draw_sphere, 1, 6 * size_t(Q) * Q},
        {"sphereDetail", INT_MAX, sphere_u(INT_MAX), read_slices, Q, draw_sphere, 1, 6 * size_t(Q) * 5},
    };
    for (const DetailCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << "(" << c.value << ")");
        // A new surface and log for each row mean that neither settings nor warnings carry over
        // from the row before.
        DrawingSurface p;
        LogCapture     log;
        c.set(p);
        // A failed assertion leaves the test here, so an uncapped value never reaches the draw
        // below.
        ASSERT_EQ(c.read(p), c.stored);
        // sphereDetail(n) exceeds the limit in both directions but may still warn only once. The
        // assertion also guards the index into the warnings below.
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_NE(log.warnings()[0].find(c.setting), std::string::npos) << log.warnings()[0];
        EXPECT_NE(log.warnings()[0].find(std::to_string(c.stored)), std::string::npos) << log.warnings()[0];

        c.draw(p);
        EXPECT_EQ(p.shapes().size(), c.shapes);
        EXPECT_EQ(vertices_of(p.shapes()), c.vertices);
        EXPECT_EQ(log.warnings().size(), 1u) << "drawing warns again";
    }
}

// The limit is inclusive: the maximum itself is a valid value and must not be reported.
TEST(DetailLimits, SettingsAtTheirMaximumAreTakenSilently) {
    DrawingSurface p;
    LogCapture     log;
    p.ellipseDetail(MAX_SEGMENT_DETAIL);
    p.arcDetail(MAX_SEGMENT_DETAIL);
    p.bezierDetail(MAX_SEGMENT_DETAIL);
    p.curveDetail(MAX_SEGMENT_DETAIL);
    p.sphereDetail(MAX_SPHERE_DETAIL, 2);
    EXPECT_TRUE(log.problems().empty());
    EXPECT_EQ(p.ellipse_detail, MAX_SEGMENT_DETAIL);
    EXPECT_EQ(p.arc_detail, MAX_SEGMENT_DETAIL);
    EXPECT_EQ(p.bezier_detail, MAX_SEGMENT_DETAIL);
    EXPECT_EQ(p.curve_detail, MAX_SEGMENT_DETAIL);
    EXPECT_EQ(p.sphere_detail_u, MAX_SPHERE_DETAIL);
    // Nothing has been drawn, so these vertices come from sphereDetail itself: six for each of the
    // maximum slices times 2 bands.
    EXPECT_EQ(p.sphere_vertices.size(), 6u * MAX_SPHERE_DETAIL * 2);
}

// Without instancing the built-in text is one record of six vertices a
// glyph; the vertices were reserved for six per byte of the whole text.
TEST(DetailLimits, BuiltinTextDrawsAtMostTheMaximumOfGlyphsAndWarnsOnce) {
    DrawingSurface    p;
    LogCapture        log;
    // Ten characters too many, so the cut removes exactly ten glyphs.
    const std::string text(MAX_BUILTIN_TEXT_GLYPHS + 10, 'x');
    p.text(text, 0, 0);
    ASSERT_EQ(p.shapes().size(), 1u);
    EXPECT_EQ(p.shapes()[0].vertices.size(), 6 * MAX_BUILTIN_TEXT_GLYPHS);
    // Reserving by text length would ask for 60 vertices more than this, for the ten glyphs that
    // are never drawn.
    EXPECT_LE(p.shapes()[0].vertices.capacity(), 6 * MAX_BUILTIN_TEXT_GLYPHS);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find(std::to_string(MAX_BUILTIN_TEXT_GLYPHS)), std::string::npos)
        << log.warnings()[0];

    p.shapes().clear();
    p.text(text, 0, 0);
    // The second draw is cut just like the first; only the warning is held back.
    EXPECT_EQ(p.shapes()[0].vertices.size(), 6 * MAX_BUILTIN_TEXT_GLYPHS);
    EXPECT_EQ(log.warnings().size(), 1u) << "warned again";

    p.shapes().clear();
    const std::string short_text(std::string(1000, 'y') + "\n" + std::string(1000, 'z'));
    p.text(short_text, 0, 0);
    // The text has 2001 bytes, but the line break draws no glyph, so 12000 vertices are expected.
    // The capacity may reach 12006, six for each byte.
    EXPECT_EQ(p.shapes()[0].vertices.size(), 6u * 2000);
    EXPECT_LE(p.shapes()[0].vertices.capacity(), 6u * short_text.size());
}
