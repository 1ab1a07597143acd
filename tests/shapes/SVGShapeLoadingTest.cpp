// load_svg_shape: the tree it builds (children, names, vertex counts,
// contours, styles, gradient colours), its error lines, hostile files, and
// PShape::rasterize of what it loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ShapeTestSupport.h"
#include "graphics/core/ShapeRecords.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/core/PathUtils.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/SVGImageLoading.h"
#include "velumo/graphics/svg/SVGImage.h"
#include "velumo/shapes/PShape.h"
#include "velumo/shapes/SVGShapeLoading.h"
#include "velumo/shapes/SVGText.h"
#include "velumo/shapes/ShapeFunctions.h"

using namespace velumo;

namespace {

std::string svg_data(const std::string& name) {
    return (velumo_test::source_dir() / "tests" / "data" / "svg" / name).string();
}

// load_svg_shape returns a raw pointer that the caller must delete; a failed load gives null,
// which becomes an empty unique_ptr.
std::unique_ptr<PShape> load(const std::string& path) { return std::unique_ptr<PShape>(load_svg_shape(path)); }

std::array<float, 4> fill_at(const PShape& shape, int index) {
    const PackedColor c = shape.getFill(index);
    return {color_red(c), color_green(c), color_blue(c), color_alpha(c)};
}

// loads a document written into a scratch folder
class SVGScratch : public ::testing::Test {
protected:
    velumo_test::TempDir dir;

    std::string write(const std::string& name, const std::string& text) {
        velumo_test::write_file(dir / name, text);
        return (dir / name).string();
    }
};

} // namespace

TEST(SVGShapeLoading, ShapesBecomeNamedPolygonChildrenOfOneGroup) {
    velumo_test::LogCapture log;
    auto group = load(svg_data("shapes.svg"));
    ASSERT_TRUE(group);
    EXPECT_TRUE(log.problems().empty());
    EXPECT_EQ(group->kind, GROUP);
    EXPECT_EQ(group->svg_source_path, svg_data("shapes.svg"));
    ASSERT_EQ(group->getChildCount(), 4); // the display:none rect is left out

    struct Expected {
        const char* name;
        int         vertices;
        bool        closed;
    };
    // a rectangle: 1 + 4 x 12; a circle: 1 + 5 x 12; two triangles: 1 + 3 x 12 each;
    // an open polyline: 1 + 2 x 12
    const Expected expected[] = {{"box", 49, true}, {"dot", 61, true}, {"pair", 74, true}, {"open", 25, false}};
    for (int i = 0; i < 4; ++i) {
        const PShape* child = group->getChild(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(child->name, expected[i].name);
        EXPECT_EQ(child->kind, PATH);
        EXPECT_EQ(child->mode, POLYGON);
        EXPECT_EQ(child->getVertexCount(), expected[i].vertices);
        EXPECT_EQ(child->closed, expected[i].closed);
        EXPECT_EQ(group->getChild(expected[i].name), child);
    }
}

TEST(SVGShapeLoading, AClosedPathEndsOnItsFirstPointAndACircleRepeatsItTwelveTimes) {
    auto group = load(svg_data("shapes.svg"));
    ASSERT_TRUE(group);
    const PShape* box = group->getChild("box");
    // Index 48 is the last of the 49 points: the fourth side is drawn back to the start instead of
    // being left to the closed flag.
    EXPECT_FLOAT_EQ(box->getVertexX(48), box->getVertexX(0));
    EXPECT_FLOAT_EQ(box->getVertexY(48), box->getVertexY(0));

    const PShape* dot = group->getChild("dot");
    // Four arcs fill the indices 0 to 48 and already end at the start. The fifth segment, which
    // closes the path, runs from that point to itself, so its 12 points from 49 to 60 all
    // coincide.
    for (int i = 49; i < 61; ++i) {
        EXPECT_NEAR(dot->getVertexX(i), dot->getVertexX(0), 1e-4f) << i;
        EXPECT_NEAR(dot->getVertexY(i), dot->getVertexY(0), 1e-4f) << i;
    }
    // the points between lie on the circle
    for (int i = 0; i < 61; ++i) {
        // The centre is (70, 25) and the radius 10. Straight chords between the quarter points
        // would fail here, since their middles lie only about 7.07 from the centre.
        EXPECT_NEAR(std::hypot(dot->getVertexX(i) - 70.0f, dot->getVertexY(i) - 25.0f), 10.0f, 0.05f) << i;
    }
}

TEST(SVGShapeLoading, TheSubpathWrittenLastIsTheOutlineAndTheFirstAContour) {
    auto group = load(svg_data("shapes.svg"));
    ASSERT_TRUE(group);
    const PShape* pair = group->getChild("pair");
    // Both subpaths share one vertex list. The outline is range 0, and here that is the subpath
    // starting at (20, 20), although the file writes it after the one at (0, 0).
    ASSERT_EQ(pair->contour_ranges.size(), 2u);
    EXPECT_EQ(pair->contour_ranges[0].first, 0);
    EXPECT_EQ(pair->contour_ranges[0].count, 37);
    EXPECT_EQ(pair->contour_ranges[1].first, 37);
    EXPECT_EQ(pair->contour_ranges[1].count, 37);
    EXPECT_FLOAT_EQ(pair->getVertexX(0), 20.0f);
    EXPECT_FLOAT_EQ(pair->getVertexY(0), 20.0f);
    EXPECT_FLOAT_EQ(pair->getVertexX(37), 0.0f);
    EXPECT_FLOAT_EQ(pair->getVertexY(37), 0.0f);
    EXPECT_TRUE(pair->isContourClosed(0));
    EXPECT_TRUE(pair->isContourClosed(1));
}

TEST(SVGShapeLoading, FillsStrokesAndOpacity) {
    using velumo_test::color_is;
    auto group = load(svg_data("shapes.svg"));
    ASSERT_TRUE(group);

    const PShape* box = group->getChild("box");
    EXPECT_TRUE(box->fill_enabled);
    EXPECT_TRUE(color_is(box->fill_color.data(), {1, 0, 0, 1}));
    // The colour is kept on the shape and in its vertices as well, and the two must agree for a
    // plain fill.
    EXPECT_TRUE(color_is(fill_at(*box, 20).data(), {1, 0, 0, 1})); // every vertex takes the fill
    EXPECT_TRUE(box->stroke_enabled);
    EXPECT_TRUE(color_is(box->stroke_color.data(), {0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(box->stroke_weight, 3.0f);

    const PShape* dot = group->getChild("dot");
    EXPECT_FALSE(dot->stroke_enabled);

    const PShape* pair = group->getChild("pair");
    EXPECT_FALSE(pair->fill_enabled);
    EXPECT_TRUE(pair->stroke_enabled);

    // fill-opacity 0.5 as a byte (127), then opacity 0.5 on top: about 0.249
    const PShape* open = group->getChild("open");
    EXPECT_NEAR(open->fill_color[3], 127.0f / 255.0f * 0.5f, 2.0f / 255.0f);
    // Red keeps 128 / 255: opacity goes into the alpha and does not darken the colour channels.
    EXPECT_NEAR(open->fill_color[0], 128.0f / 255.0f, 1e-6f);
}

TEST(SVGShapeLoading, GradientFillsBecomeVertexColours) {
    using velumo_test::color_is;
    auto group = load(svg_data("gradients.svg"));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->getChildCount(), 4);

    // along x from red to blue; the rectangle's corners at x = 0 and x = 100
    const PShape* linear = group->getChild("linear");
    EXPECT_TRUE(linear->fill_enabled);
    // With t = x / 100, a vertex at x = 25 should be three quarters red and one quarter blue. The
    // blend ends up in bytes, so red and blue may be off by 1.5 byte steps; alpha stays 1
    // throughout and gets a tight tolerance.
    for (int i = 0; i < linear->getVertexCount(); ++i) {
        const float t    = linear->getVertexX(i) / 100.0f;
        const auto  fill = fill_at(*linear, i);
        EXPECT_NEAR(fill[0], 1.0f - t, 1.5f / 255.0f) << i;
        EXPECT_NEAR(fill[2], t, 1.5f / 255.0f) << i;
        EXPECT_NEAR(fill[3], 1.0f, 1e-6f) << i;
    }

    // around (50, 50) with radius 50: the corner (50, 50) is the first stop,
    // (100, 50) the last, and the midpoint of the top edge halfway to the middle stop
    const PShape* radial = group->getChild("radial");
    // The colour checks sit behind position tests and would be skipped unnoticed if no vertex
    // matched; these flags make the test fail in that case.
    bool          seen_centre = false, seen_edge = false, seen_middle = false;
    for (int i = 0; i < radial->getVertexCount(); ++i) {
        const float x = radial->getVertexX(i), y = radial->getVertexY(i);
        const auto  fill = fill_at(*radial, i);
        if (x == 50.0f && y == 50.0f) {
            seen_centre = true;
            EXPECT_TRUE(color_is(fill.data(), {1, 1, 1, 1}, 1.5f / 255.0f));
        }
        if (x == 100.0f && y == 50.0f) {
            seen_edge = true;
            EXPECT_TRUE(color_is(fill.data(), {0, 0, 0, 1}, 1.5f / 255.0f));
        }
        // 12.5 from the centre over a radius of 50 gives t = 0.25, half of the way to the middle
        // stop at 0.5, so white and (0, 1, 0, 0.5) average to (0.5, 1, 0.5, 0.75).
        if (std::abs(x - 62.5f) < 1e-3f && y == 50.0f) {
            seen_middle = true; // t = 0.25: halfway from white to half-transparent green
            EXPECT_TRUE(color_is(fill.data(), {0.5f, 1.0f, 0.5f, 0.75f}, 2.5f / 255.0f));
        }
    }
    EXPECT_TRUE(seen_centre);
    EXPECT_TRUE(seen_edge);
    EXPECT_TRUE(seen_middle);

    // the parser leaves a gradient without stops as no paint at all
    EXPECT_FALSE(group->getChild("nostops")->fill_enabled);

    // A gradient on a stroke is not turned into vertex colours as one on a fill is: the stroke is
    // switched off and the fill is left alone.
    const PShape* stroked = group->getChild("strokegrad");
    EXPECT_FALSE(stroked->stroke_enabled);
    EXPECT_TRUE(stroked->fill_enabled);
}

TEST(SVGShapeLoading, HiddenElementsLeaveAnEmptyGroup) {
    velumo_test::LogCapture log;
    auto group = load(svg_data("hidden.svg"));
    // A drawing with nothing visible is still a successful load, so the result is an empty group
    // and not null.
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getChildCount(), 0);
    EXPECT_TRUE(log.problems().empty());
}

TEST(SVGShapeLoading, TheLoadedTreeDrawsItsChildrenInTheirOwnColours) {
    auto group = load(svg_data("shapes.svg"));
    ASSERT_TRUE(group);
    velumo_test::DrawingSurface surface;
    group->draw(&surface);
    // each child submits its fill, the outlined ones their stroke too
    int red_fills = 0, blue_strokes = 0;
    for (const UShape& shape : surface.shapes()) {
        // The colour is read from vertex 0, so a record without vertices has to be passed over
        // first.
        if (shape.vertices.empty()) continue;
        const float* c = shape.vertices[0].color;
        if (shape.filled && c[0] == 1.0f && c[1] == 0.0f && c[2] == 0.0f) ++red_fills;
        if (!shape.filled && c[0] == 0.0f && c[1] == 0.0f && c[2] == 1.0f) ++blue_strokes;
    }
    EXPECT_EQ(red_fills, 1);
    EXPECT_EQ(blue_strokes, 1);
}

TEST_F(SVGScratch, MissingFilesAndRelativeNames) {
    velumo_test::LogCapture log;
    const std::string       missing = (dir / "missing.svg").string();
    EXPECT_EQ(load(missing), nullptr);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(log.contains("load_svg_shape() file not found: '" + missing + "'"));

    // a relative name is looked up in the data folder, and loadShape sends
    // any letter case of the ending here
    std::filesystem::create_directories(dir / "data");
    velumo_test::write_file(dir / "data" / "here.svg", "<svg width=\"10\" height=\"10\"><rect width=\"4\" height=\"4\"/></svg>");
    set_base_path(dir.path().string() + "/");
    log.clear();
    std::unique_ptr<PShape> found(loadShape("here.svg"));
    std::unique_ptr<PShape> absent(loadShape("absent.Svg"));
    // Reset before the asserts: the base path is global and a failed ASSERT returns at once, which
    // would leave later tests looking in this folder.
    set_base_path("");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getChildCount(), 1);
    // The stored source is the resolved path, not the name that was asked for, so it does not
    // depend on the base path that was just reset.
    EXPECT_EQ(found->svg_source_path, (dir / "data" / "here.svg").string());
    EXPECT_EQ(absent, nullptr);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(log.contains("load_svg_shape() file not found: '" + (dir / "data" / "absent.Svg").string() + "'"));
}

TEST_F(SVGScratch, AFolderIsNotAFileAndTextThatIsNotSVGGivesAnEmptyGroup) {
    velumo_test::LogCapture log;
    std::filesystem::create_directories(dir / "folder.svg");
    // Existing is not enough: the path must be a file, and a folder gives the same error as a
    // missing one.
    EXPECT_EQ(load((dir / "folder.svg").string()), nullptr);
    EXPECT_TRUE(log.contains("load_svg_shape() file not found: "));

    log.clear();
    auto plain = load(write("plain.svg", "just some words\nand a second line\n"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getChildCount(), 0);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(SVGScratch, DeepNestingAndHugeNumbersLoadWithoutHarm) {
    std::string deep = "<svg width=\"10\" height=\"10\">";
    // 20000 levels are far past the limit of 256. A walk that recursed without a limit would use
    // stack for each of them, so a missing limit would show as a crash, not as a wrong count.
    for (int i = 0; i < 20000; ++i) deep += "<g>";
    deep += "<rect width=\"4\" height=\"4\"/><text>deep</text>";
    for (int i = 0; i < 20000; ++i) deep += "</g>";
    deep += "</svg>";
    {
        velumo_test::LogCapture log;
        auto                    group = load(write("deep.svg", deep));
        ASSERT_TRUE(group);
        EXPECT_LE(group->getChildCount(), 1); // the rectangle at most; never text from that deep
        EXPECT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("nested deeper than 256 levels"));
    }

    // 1e39 is above the float maximum of about 3.4e38, 1e38 fits but overflows once scaled by
    // 1e30, and nan and inf are written out as words. The resulting coordinates are not checked,
    // just that load, draw and getWidth return.
    const char* huge = "<svg width=\"1e39\" height=\"nan\">"
                       "<rect x=\"1e38\" y=\"-1e38\" width=\"1e38\" height=\"1e38\" transform=\"scale(1e30)\"/>"
                       "<path d=\"M 0 0 C 1e300 1e300 -1e300 nan 5 5 Z\"/>"
                       "<circle r=\"inf\"/></svg>";
    velumo_test::LogCapture log;
    auto                    group = load(write("huge.svg", huge));
    ASSERT_TRUE(group);
    velumo_test::DrawingSurface surface;
    group->draw(&surface); // whatever is submitted, nothing may crash
    (void)group->getWidth();
}

TEST(SVGShapeLoading, TheDefaultFontIsStoredUnchecked) {
    // The setter stores the path without needing the file; a bad one shows up when text is loaded.
    set_svg_default_font("/no/such/font.ttf");
    EXPECT_EQ(svg_default_font, "/no/such/font.ttf");
    // The default font is global, so it is cleared for the tests that follow.
    set_svg_default_font("");
}

// ---- PShape::rasterize ---------------------------------------------------------------------

TEST_F(SVGScratch, RasterizeLetterboxesTheDrawingIntoTheRequestedSize) {
    auto group = load(write("wide.svg", "<svg width=\"100\" height=\"50\">"
                                        "<rect width=\"100\" height=\"50\" fill=\"#ff0000\"/></svg>"));
    ASSERT_TRUE(group);
    velumo_test::LogCapture log;
    // The scale is the smaller of 200 / 100 and 200 / 50, so the drawing fits whole and keeps its
    // proportions.
    std::unique_ptr<PImage> image(group->rasterize(200, 200));
    ASSERT_TRUE(image);
    EXPECT_TRUE(log.problems().empty());
    EXPECT_EQ(static_cast<int>(image->width), 200);
    EXPECT_EQ(static_cast<int>(image->height), 200);
    // drawn at scale 2 as 200 x 100, with 50 transparent rows above and below
    for (int y : {0, 49, 150, 199}) EXPECT_EQ(image->pixels[y * 200 + 100] >> 24, 0u) << y;
    // Rows 50 and 149 are the first and last of the drawing. Pixels lie row by row at y * width +
    // x, with alpha in the top byte and red in the lowest, so 0xff0000ff is opaque red.
    for (int y : {50, 100, 149}) EXPECT_EQ(image->pixels[y * 200 + 100], 0xff0000ffu) << y;
}

TEST_F(SVGScratch, RasterizeRefusals) {
    auto group = load(write("d.svg", "<svg width=\"10\" height=\"10\"><rect width=\"4\" height=\"4\"/></svg>"));
    ASSERT_TRUE(group);
    const std::string only_svg =
        "PShape::rasterize() is only supported on SVG-sourced shapes (loadShape(\".svg\"))";
    {
        velumo_test::LogCapture log;
        std::unique_ptr<PShape> made(createShape(RECT, {0, 0, 4, 4}));
        EXPECT_EQ(made->rasterize(10, 10), nullptr);
        EXPECT_EQ(group->getChild(0)->rasterize(10, 10), nullptr); // a child has no source of its own
        ASSERT_EQ(log.warnings().size(), 2u);
        EXPECT_NE(log.warnings()[0].find(only_svg), std::string::npos) << log.warnings()[0];
        EXPECT_NE(log.warnings()[1].find(only_svg), std::string::npos) << log.warnings()[1];
    }
    {
        velumo_test::LogCapture log;
        // A zero or negative size is refused in silence, unlike the sizes too large below, which
        // log an error.
        EXPECT_EQ(group->rasterize(0, 10), nullptr);
        EXPECT_EQ(group->rasterize(10, -1), nullptr);
        EXPECT_TRUE(log.problems().empty());
    }
    {
        velumo_test::LogCapture log;
        EXPECT_EQ(group->rasterize(SVG_MAX_IMAGE_SIDE + 1, 10), nullptr);
        EXPECT_EQ(group->rasterize(10, 2000000000), nullptr);
        auto endless = load(write("endless.svg", "<svg width=\"1e39\" height=\"10\"><rect width=\"4\" height=\"4\"/></svg>"));
        ASSERT_TRUE(endless);
        // Here the requested size is fine; it is the drawing's own width, 1e39, that cannot be
        // fitted into it.
        EXPECT_EQ(endless->rasterize(10, 10), nullptr);
        ASSERT_EQ(log.errors().size(), 3u);
        EXPECT_TRUE(log.contains("PShape::rasterize() rasterization failed: " + group->svg_source_path));
        EXPECT_TRUE(log.contains("PShape::rasterize() rasterization failed: " + endless->svg_source_path));
    }
    {
        // rasterize() parses the source file again when called, so the group in memory is no help
        // once the file is gone.
        std::filesystem::remove(group->svg_source_path);
        velumo_test::LogCapture log;
        EXPECT_EQ(group->rasterize(10, 10), nullptr);
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_TRUE(log.contains("PShape::rasterize() failed to re-parse source SVG: " + group->svg_source_path));
    }
}

TEST_F(SVGScratch, RasterizePillarboxesATallDrawing) {
    // the parser sizes a drawing of width 0 by its bounds, 2 x 10 here: fitted
    // at scale 1 and centred across, so the rectangle at (0, 0) lands at (4, 0)
    auto group = load(write("nowidth.svg", "<svg width=\"0\" height=\"10\">"
                                           "<rect width=\"2\" height=\"2\" fill=\"#ff0000\"/></svg>"));
    ASSERT_TRUE(group);
    // The scale is the smaller of 10 / 2 and 10 / 10, and (10 - 2) / 2 = 4 columns stay empty on
    // the left. The rectangle then covers columns 4 and 5 in rows 0 and 1.
    std::unique_ptr<PImage> image(group->rasterize(10, 10));
    ASSERT_TRUE(image);
    // Row 1, column 5 is the rectangle's last pixel; columns 3 and 6 are the first ones outside
    // it, where an offset wrong by one would show.
    EXPECT_EQ(image->pixels[1 * 10 + 5], 0xff0000ffu);
    EXPECT_EQ(image->pixels[1 * 10 + 3] >> 24, 0u);
    EXPECT_EQ(image->pixels[1 * 10 + 6] >> 24, 0u);
}

TEST(SVGGradientColor, StopsInterpolatedAlongTheGradient) {
    using velumo_test::color_is;
    // a gradient record with room for three stops, allocated as the parser
    // does; t = y for linear ones
    std::unique_ptr<SVGGradient, decltype(&std::free)> record(
        static_cast<SVGGradient*>(std::calloc(1, sizeof(SVGGradient) + 2 * sizeof(SVGGradientStop))), &std::free);
    // The memory comes from calloc, so the unique_ptr releases it with free; delete would not
    // match.
    ASSERT_TRUE(record);
    SVGGradient& gradient = *record;
    const float  along_y[6] = {1, 0, 0, 1, 0, 0}; // (a b c d e f): u = x, v = y
    std::copy(along_y, along_y + 6, gradient.transform);
    auto at = [&](SVGPaintType type, float opacity, float x, float y) {
        const PackedColor c = svg_gradient_color_at(gradient, type, opacity, x, y);
        return std::array<float, 4>{color_red(c), color_green(c), color_blue(c), color_alpha(c)};
    };

    gradient.stop_count = 0; // no stops: white
    EXPECT_TRUE(color_is(at(SVGPaintType::LinearGradient, 1.0f, 0, 0.5f).data(), {1, 1, 1, 1}));
    // 0.5 x 255 is 127.5 and is cut down to the byte 127, not rounded up.
    EXPECT_TRUE(color_is(at(SVGPaintType::LinearGradient, 0.5f, 0, 0.5f).data(), {1, 1, 1, 127 / 255.0f}));

    gradient.stop_count = 3;
    // Colours are packed alpha, blue, green, red from the top byte down. Two stops share the
    // offset 0.5, so there is no width between them to blend over: from 0.5 on, the last stop is
    // taken.
    gradient.stops[0]   = {0xff0000ffu, 0.25f}; // red
    gradient.stops[1]   = {0x8000ff00u, 0.5f};  // green, half alpha
    gradient.stops[2]   = {0xffff0000u, 0.5f};  // blue at the same offset
    const float tolerance = 1.5f / 255.0f;
    struct Case {
        SVGPaintType         type;
        float                x, y;
        std::array<float, 4> expected;
    };
    // 0.375 is halfway between 0.25 and 0.5, so red and half-transparent green average to (0.5,
    // 0.5, 0) with alpha 0.75. The radial cases use the distance from the origin: (0.3, 0.4) gives
    // 0.5, and (0.1, 0.1) gives about 0.14, before the first stop. x does not count in the linear
    // cases, as the 9 shows.
    const Case cases[] = {
        {SVGPaintType::LinearGradient, 0, -3.0f, {1, 0, 0, 1}},          // clamped to 0, before the first stop
        {SVGPaintType::LinearGradient, 0, 0.25f, {1, 0, 0, 1}},
        {SVGPaintType::LinearGradient, 0, 0.375f, {0.5f, 0.5f, 0, 0.75f}},
        {SVGPaintType::LinearGradient, 9, 0.5f, {0, 0, 1, 1}},           // at the last offset: the last stop
        {SVGPaintType::LinearGradient, 0, 7.0f, {0, 0, 1, 1}},
        {SVGPaintType::RadialGradient, 0.3f, 0.4f, {0, 0, 1, 1}},        // distance 0.5
        {SVGPaintType::RadialGradient, 0.0f, -0.375f, {0.5f, 0.5f, 0, 0.75f}}, // distance, never negative
        {SVGPaintType::RadialGradient, 0.1f, 0.1f, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(color_is(at(c.type, 1.0f, c.x, c.y).data(), c.expected, tolerance)) << c.x << ", " << c.y;
    }
    // opacity scales the alpha after interpolation
    EXPECT_NEAR(at(SVGPaintType::LinearGradient, 0.5f, 0, 0.375f)[3], 0.375f, tolerance);
}
