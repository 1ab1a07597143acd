// SVG text: colours and transforms as the text walk reads them, runs placed
// and sized like the font's own outlines, fill inheritance, tspans, font
// lookup with its fallback and refusals, and hostile nesting.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ShapeTestSupport.h"
#include "graphics/core/ShapeRecords.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/core/PathUtils.h"
#include "velumo/graphics/PFont.h"
#include "velumo/shapes/PShape.h"
#include "velumo/shapes/SVGShapeLoading.h"
#include "velumo/shapes/SVGText.h"

using namespace velumo;
using velumo_test::color_is;

namespace {

std::string font_file() { return (velumo_test::build_dir() / "data" / "fonts" / "JetBrainsMono-Regular.ttf").string(); }

// the first point of the first contour the font gives for the text at that size
std::array<float, 2> first_outline_point(const std::string& text, float size) {
    PFont font(font_file(), 64.0f);
    font.text_size = size;
    TextContours contours;
    font.get_text_contours(text, contours);
    for (const auto& contour : contours) {
        if (contour.size() >= 2) return {contour[0].first, contour[0].second};
    }
    ADD_FAILURE() << "no outline for " << text;
    return {0, 0};
}

std::array<float, 4> fill_of(const PShape& shape) {
    return {shape.fill_color[0], shape.fill_color[1], shape.fill_color[2], shape.fill_color[3]};
}

class SVGText : public ::testing::Test {
protected:
    velumo_test::TempDir dir;

    void SetUp() override { set_svg_default_font(font_file()); }
    void TearDown() override {
        set_svg_default_font("");
        set_base_path("");
    }

    std::unique_ptr<PShape> load_text(const std::string& body, const std::string& name = "t.svg") {
        velumo_test::write_file(dir / name, "<svg width=\"100\" height=\"100\">" + body + "</svg>");
        return std::unique_ptr<PShape>(load_svg_shape((dir / name).string()));
    }

    // a data folder in the scratch folder holding the font under that name
    void data_font(const std::string& name) {
        std::filesystem::create_directories(dir / "data");
        std::filesystem::copy_file(font_file(), dir / "data" / name);
        set_base_path(dir.path().string() + "/");
    }
};

} // namespace

TEST(SVGTextColor, HexFormsAndExactNames) {
    const SVGTextColor grey{0.5f, 0.5f, 0.5f, 0.5f};
    struct Case {
        const char*          text;
        std::array<float, 4> expected;
    };
    const Case cases[] = {
        {"#ff8000", {1, 128 / 255.0f, 0, 1}},
        {"#FF8000aa", {1, 128 / 255.0f, 0, 1}},    // further characters ignored
        {"#f80", {1, 136 / 255.0f, 0, 1}},         // 0x88 = 8 x 17
        {"#F00", {1, 0, 0, 1}},
        {"#f80a", {1, 136 / 255.0f, 0, 1}},        // 3 to 5 digits: the short form
        {"#zz0000", {0, 0, 0, 1}},                 // a non-digit counts as 0
        {"#ab", {0.5f, 0.5f, 0.5f, 0.5f}},         // too short, and no name
        {"black", {0, 0, 0, 1}},
        {"white", {1, 1, 1, 1}},
        {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},
        {"blue", {0, 0, 1, 1}},
        {"Red", {0.5f, 0.5f, 0.5f, 0.5f}},         // names are case-sensitive
        {"rgb(255,0,0)", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"", {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        const SVGTextColor color = svg_parse_text_color(c.text, grey);
        EXPECT_TRUE(color_is(color.data(), c.expected)) << '"' << c.text << '"';
    }
}

TEST(SVGTextTransform, OnlyTheFirstTranslateScaleOrMatrixCounts) {
    struct Case {
        const char*          text;
        std::array<float, 2> image_of_1_1; // where (1, 1) goes
    };
    const Case cases[] = {
        {"", {1, 1}},
        {"translate(10,20)", {11, 21}},
        {"translate(10)", {11, 1}},
        {"translate()", {1, 1}},
        {"scale(2)", {2, 2}},
        {"scale(2 3)", {2, 3}},
        {"scale(2,3)", {2, 3}},
        {"matrix(1 0 0 1 7 8)", {8, 9}},
        {"matrix(0,1,-1,0,0,0)", {-1, 1}},
        {"matrix(1 2 3)", {1, 1}},          // too few numbers
        {"rotate(45)", {1, 1}},
        {"skewX(30)", {1, 1}},
        {"translate(10) scale(2)", {11, 1}}, // the list stops after its first function
        {"translate 10 20", {1, 1}},
        {")translate(1 1(", {1, 1}},
        {"translate(1e3 -2.5e0)", {1001, -1.5f}},
    };
    for (const Case& c : cases) {
        const Mat3  m = svg_text_parse_transform(c.text);
        const float x = m[0] + m[3] + m[6];
        const float y = m[1] + m[4] + m[7];
        EXPECT_FLOAT_EQ(x, c.image_of_1_1[0]) << c.text;
        EXPECT_FLOAT_EQ(y, c.image_of_1_1[1]) << c.text;
    }
}

TEST_F(SVGText, RunsAreColouredPlacedAndSizedAsWritten) {
    velumo_test::LogCapture log;
    std::unique_ptr<PShape> group(load_svg_shape((velumo_test::source_dir() / "tests/data/svg/text.svg").string()));
    ASSERT_TRUE(group);
    EXPECT_TRUE(log.problems().empty());
    // the rectangle, then the runs: Hi, A, B, C, the two tspans and the text in defs;
    // the empty text and the characters beside the tspans give nothing
    ASSERT_EQ(group->getChildCount(), 8);
    const PShape* hi = group->getChild(1);
    const PShape* a  = group->getChild(2);
    const PShape* b  = group->getChild(3);
    const PShape* c  = group->getChild(4);
    const PShape* ab = group->getChild(5);
    const PShape* cd = group->getChild(6);
    const PShape* d  = group->getChild(7);

    EXPECT_TRUE(color_is(fill_of(*hi).data(), {1, 0, 0, 1}));  // the group's fill
    EXPECT_TRUE(color_is(fill_of(*a).data(), {0, 0, 0, 1}));   // fill none stays black
    EXPECT_TRUE(color_is(fill_of(*b).data(), {1, 0, 0, 1}));   // #F00
    EXPECT_TRUE(color_is(fill_of(*c).data(), {0, 0, 0, 1}));   // Red is no name
    EXPECT_TRUE(color_is(fill_of(*ab).data(), {0, 0, 0, 1}));
    EXPECT_TRUE(color_is(fill_of(*cd).data(), {0, 0, 1, 1}));
    for (const PShape* run : {hi, a, b, c, ab, cd, d}) {
        EXPECT_EQ(run->kind, PATH);
        EXPECT_EQ(run->mode, POLYGON);
        EXPECT_TRUE(run->closed);
        EXPECT_TRUE(run->fill_enabled);
        EXPECT_FALSE(run->stroke_enabled);
        EXPECT_GT(run->getVertexCount(), 4);
    }

    // x = 5, y = 30 under translate(10,20): the baseline starts at (15, 50)
    const auto hi_point = first_outline_point("Hi", 12.0f);
    EXPECT_NEAR(hi->getVertexX(0), 15.0f + hi_point[0], 1e-4f);
    EXPECT_NEAR(hi->getVertexY(0), 50.0f + hi_point[1], 1e-4f);
    // both tspans start at the text's own position, the second at size 24
    const auto ab_point = first_outline_point("Ab", 12.0f);
    const auto cd_point = first_outline_point("Cd", 24.0f);
    EXPECT_NEAR(ab->getVertexX(0), 50.0f + ab_point[0], 1e-4f);
    EXPECT_NEAR(ab->getVertexY(0), 60.0f + ab_point[1], 1e-4f);
    EXPECT_NEAR(cd->getVertexX(0), 50.0f + cd_point[0], 1e-4f);
    EXPECT_NEAR(cd->getVertexY(0), 60.0f + cd_point[1], 1e-4f);
    // text in defs is drawn too, at the default size 16
    const auto d_point = first_outline_point("D", 16.0f);
    EXPECT_NEAR(d->getVertexX(0), 1.0f + d_point[0], 1e-4f);
    EXPECT_NEAR(d->getVertexY(0), 2.0f + d_point[1], 1e-4f);
}

TEST_F(SVGText, ScaleAndMatrixTransformsMoveEveryPoint) {
    PFont   font(font_file(), 64.0f);
    PShape* plain = svg_text_to_shape(&font, "Hx", MAT3_IDENTITY, {0, 0, 0, 1}, 20.0f, 3.0f, 4.0f);
    PShape* scaled =
        svg_text_to_shape(&font, "Hx", svg_text_parse_transform("scale(2 3)"), {0, 0, 0, 1}, 20.0f, 3.0f, 4.0f);
    PShape* moved = svg_text_to_shape(&font, "Hx", svg_text_parse_transform("matrix(1 0 0 1 7 8)"),
                                      {0, 0, 0, 1}, 20.0f, 3.0f, 4.0f);
    std::unique_ptr<PShape> own_plain(plain), own_scaled(scaled), own_moved(moved);
    ASSERT_TRUE(plain && scaled && moved);
    ASSERT_GT(plain->getVertexCount(), 4);
    ASSERT_EQ(scaled->getVertexCount(), plain->getVertexCount());
    for (int i = 0; i < plain->getVertexCount(); ++i) {
        EXPECT_NEAR(scaled->getVertexX(i), 2.0f * plain->getVertexX(i), 1e-3f);
        EXPECT_NEAR(scaled->getVertexY(i), 3.0f * plain->getVertexY(i), 1e-3f);
        EXPECT_NEAR(moved->getVertexX(i), plain->getVertexX(i) + 7.0f, 1e-3f);
        EXPECT_NEAR(moved->getVertexY(i), plain->getVertexY(i) + 8.0f, 1e-3f);
    }
    // two glyphs: H is one contour, x one; the first is the outline, the rest contours
    EXPECT_EQ(plain->contour_ranges.size(), 2u);
}

TEST_F(SVGText, RunsThatCannotBeDrawnGiveNoShape) {
    PFont font(font_file(), 64.0f);
    EXPECT_EQ(svg_text_to_shape(nullptr, "A", MAT3_IDENTITY, {0, 0, 0, 1}, 16, 0, 0), nullptr);
    EXPECT_EQ(svg_text_to_shape(&font, "", MAT3_IDENTITY, {0, 0, 0, 1}, 16, 0, 0), nullptr);
    // a glyph without outline points still gives its (empty) run
    std::unique_ptr<PShape> blank(svg_text_to_shape(&font, " ", MAT3_IDENTITY, {0, 0, 0, 1}, 16, 0, 0));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->getVertexCount(), 0);

    velumo_test::LogCapture log;
    auto group = load_text("<text font-size=\"inf\">A</text><text font-size=\"nan\">B</text>"
                           "<text transform=\"scale(1e39)\">C</text><text transform=\"translate(nan)\">D</text>"
                           "<text font-size=\"1e38\" x=\"3e38\">E</text><text font-size=\"px\">F</text>");
    ASSERT_TRUE(group);
    // only F remains: a size without a leading number is 0, so its run collapses to one point
    ASSERT_EQ(group->getChildCount(), 1);
    for (int i = 0; i < group->getChild(0)->getVertexCount(); ++i) {
        EXPECT_FLOAT_EQ(group->getChild(0)->getVertexX(i), 0.0f);
    }
    EXPECT_TRUE(log.problems().empty());
}

TEST_F(SVGText, FamiliesAreLookedUpAsFileNamesInTheDataFolder) {
    set_svg_default_font("");
    data_font("Mono.ttf");
    const std::string skipping = "load_svg_shape(): <text> found but no font resolved (font-family='";
    {
        velumo_test::LogCapture log;
        auto group = load_text("<text font-family=\"Mono\">A</text><text font-family=\"Mono.ttf\">B</text>");
        ASSERT_TRUE(group);
        EXPECT_EQ(group->getChildCount(), 2);
        EXPECT_TRUE(log.problems().empty());
    }
    {
        // a family list, a path out of the data folder and an absolute path all
        // fail to resolve; without a default font each is skipped with the warning
        std::filesystem::create_directories(dir / "fonts");
        std::filesystem::copy_file(font_file(), dir / "fonts" / "Other.ttf");
        const std::string absolute = (dir / "fonts" / "Other.ttf").string();
        velumo_test::LogCapture log;
        auto group = load_text("<text font-family=\"Mono, sans-serif\">A</text>"
                               "<text font-family=\"../fonts/Other\">B</text>"
                               "<text font-family=\"" + absolute + "\">C</text><text>D</text>");
        ASSERT_TRUE(group);
        EXPECT_EQ(group->getChildCount(), 0);
        ASSERT_EQ(log.warnings().size(), 4u);
        EXPECT_TRUE(log.contains(skipping + "Mono, sans-serif'); call set_svg_default_font() or place the font "
                                            "in data/ :: skipping text"));
        EXPECT_TRUE(log.contains(skipping + "../fonts/Other')"));
        EXPECT_TRUE(log.contains(skipping + absolute + "')"));
        EXPECT_TRUE(log.contains(skipping + "')"));
    }
    {
        // with a default font set, the same texts fall back on it
        set_svg_default_font(font_file());
        velumo_test::LogCapture log;
        auto group = load_text("<text font-family=\"Mono, sans-serif\">A</text>"
                               "<text font-family=\"../fonts/Other\">B</text><text>D</text>");
        ASSERT_TRUE(group);
        EXPECT_EQ(group->getChildCount(), 3);
        EXPECT_TRUE(log.problems().empty());
    }
}

TEST_F(SVGText, TheFamilyItselfIsTriedBeforeItsEndings) {
    data_font("Mono.ttf");
    // data/Mono exists but is no font: it is taken, and gives no outlines
    velumo_test::write_file(dir / "data" / "Mono", "not a font");
    velumo_test::LogCapture log;
    auto                    group = load_text("<text font-family=\"Mono\">A</text>");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getChildCount(), 0);
    EXPECT_TRUE(log.contains((dir / "data" / "Mono").string()));
}

TEST_F(SVGText, AMissingDefaultFontSkipsTheText) {
    set_svg_default_font((dir / "gone.ttf").string());
    velumo_test::LogCapture log;
    auto group = load_text("<rect width=\"5\" height=\"5\"/><text>A</text>");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getChildCount(), 1);
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("no font resolved (font-family='')"));
}

TEST_F(SVGText, TheWalkStopsAtItsDepthLimitWithOneWarning) {
    auto nested = [](int depth, const std::string& inner) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<g>";
        text += inner;
        for (int i = 0; i < depth; ++i) text += "</g>";
        return text;
    };
    {
        velumo_test::LogCapture log;
        auto group = load_text(nested(200, "<text>A</text>"));
        ASSERT_TRUE(group);
        EXPECT_EQ(group->getChildCount(), 1);
        EXPECT_TRUE(log.problems().empty());
    }
    {
        velumo_test::LogCapture log;
        auto group = load_text(nested(300, "<text>A</text><text>B</text>") + nested(400, "<text>C</text>") +
                               "<text>D</text>");
        ASSERT_TRUE(group);
        EXPECT_EQ(group->getChildCount(), 1); // only D
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("elements nested deeper than 256 levels"));
    }
}

TEST_F(SVGText, TextThatIsNotWellFormedXMLAddsNothing) {
    velumo_test::LogCapture log;
    auto group = load_text("<rect width=\"5\" height=\"5\"/><text>A</text><g></text>");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getChildCount(), 1); // the geometry stands
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(SVGText, TextRunsDrawAsFilledPolygons) {
    auto group = load_text("<text fill=\"#00ff00\" x=\"10\" y=\"40\" font-size=\"30\">O</text>");
    ASSERT_TRUE(group);
    ASSERT_EQ(group->getChildCount(), 1);
    EXPECT_EQ(group->getChild(0)->contour_ranges.size(), 2u); // the O and its hole
    velumo_test::DrawingSurface surface;
    group->draw(&surface);
    ASSERT_FALSE(surface.shapes().empty());
    for (const UShape& shape : surface.shapes()) {
        EXPECT_TRUE(shape.filled);
        ASSERT_FALSE(shape.vertices.empty());
        EXPECT_TRUE(color_is(shape.vertices[0].color, {0, 1, 0, 1}));
    }
}
