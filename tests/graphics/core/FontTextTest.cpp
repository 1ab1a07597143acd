// PFont measuring, layout and drawing: widths against an independent
// HarfBuzz shaping, alignment of one and several lines, the layout cache,
// pixel snapping, the graphics state the drawing borrows and gives back,
// and density 2 leaving the layout as it is.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "FontTestSupport.h"
#include "support/LogCapture.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/TextLayout.h"

using namespace velumo;
using namespace velumo_test;

namespace {

// A whole number, so the casts to unsigned for ReferenceFace lose nothing and both faces stand at
// 32 pixels. At density 1 and this text size one atlas pixel is one user unit; a text size of 48
// scales by 1.5.
constexpr float FONT_SIZE = 32.0f;

// The advances are whole pixels, so adding them as int and converting once keeps the sum exact.
float sum(const std::vector<int>& values) { return static_cast<float>(std::accumulate(values.begin(), values.end(), 0)); }

// the quads of one drawn line as (left, top, right, bottom) in user units
std::vector<std::array<float, 4>> quad_boxes(const DrawnShape& shape) {
    std::vector<std::array<float, 4>> boxes;
    // Six vertices make a quad, in the order tl, tr, br, bl, tl, br: i is the top left corner and
    // i + 2 the bottom right. The bound is written as i + 5 because size() - 5 would wrap around
    // on an empty shape.
    for (size_t i = 0; i + 5 < shape.vertices.size(); i += 6) {
        // Mapping through the shape's own matrix takes out the atlas scale, so boxes drawn at
        // different densities can be compared.
        const auto top_left     = shape.world(shape.vertices[i]);
        const auto bottom_right = shape.world(shape.vertices[i + 2]);
        boxes.push_back({top_left[0], top_left[1], bottom_right[0], bottom_right[1]});
    }
    return boxes;
}

} // namespace

// Widths come from two separate shapings of the same file, the font's and the reference's. They
// agree only while the font, too, shapes without ligatures and contextual alternates and rounds
// each advance to whole pixels.
TEST(FontMeasure, TextWidthIsTheSumOfShapedAdvances) {
    PFont         font(jetbrains_mono_path(), FONT_SIZE);
    ReferenceFace reference(jetbrains_mono_path(), static_cast<unsigned>(FONT_SIZE));
    FontGraphics  graphics;
    graphics.textFont(&font);
    // "->" and "==" are ligatures of this font when contextual alternates are on;
    // "ñ€" are not in the character set and still take their room
    for (const std::string text : {"Hello, world", "->", "==", "fi fl", "a\nb", "\xC3\xB1\xE2\x82\xAC", "x"}) {
        SCOPED_TRACE(text);
        // The reference shapes "a\nb" as one run with the newline in it, so the expected width
        // covers all three characters, not the wider of two lines.
        const std::vector<int> advances = reference.shaped_advances(text);
        EXPECT_FLOAT_EQ(graphics.textWidth(text), sum(advances));
        // Twice the text size must give exactly twice the width: the advances of the 32 pixel face
        // are scaled. Shaping anew at 64 pixels would round them differently.
        graphics.textSize(2.0f * FONT_SIZE);
        EXPECT_FLOAT_EQ(graphics.textWidth(text), 2.0f * sum(advances));
        // The font and graphics are shared by all the strings, so the size goes back before the
        // next one is measured.
        graphics.textSize(FONT_SIZE);
    }
    // a monospaced face: no ligature narrows "->"
    EXPECT_FLOAT_EQ(graphics.textWidth("->"), 2.0f * graphics.textWidth("x"));
    EXPECT_EQ(graphics.textWidth(""), 0.0f);
    // The length 5 is given because a string built from the bare literal would end at the zero
    // byte. Measuring stops there, so "cd" adds nothing.
    EXPECT_FLOAT_EQ(graphics.textWidth(std::string("ab\0cd", 5)), graphics.textWidth("ab"));
}

// The expected corners are built from the reference's advances and the glyph records of the atlas,
// so pen movement, bearings and texture coordinates are each checked apart from the layout code.
TEST(FontLayout, QuadsPlaceEachGlyphBitmapAtItsBearingsAlongThePen) {
    PFont     font(jetbrains_mono_path(), "AgB", FONT_SIZE);
    FontSize* record = font.get_font_size(1);
    ASSERT_NE(record, nullptr);
    ReferenceFace          reference(jetbrains_mono_path(), static_cast<unsigned>(FONT_SIZE));
    const std::string      text     = "AxgB"; // x is not in the atlas
    const std::vector<int> advances = reference.shaped_advances(text);
    std::vector<GlyphQuad> quads;
    font.layout_line(record, text, quads);
    // Four characters give three quads: x has no glyph in the atlas and so no quad, but it still
    // moves the pen. The assertion also guards the indexing below.
    ASSERT_EQ(quads.size(), 3u);

    const char  drawn[] = {'A', 'g', 'B'};
    // The g starts after both A and the missing x. If every advance were 19, the pens would be 0,
    // 38 and 57.
    const float pens[]  = {0.0f, static_cast<float>(advances[0] + advances[1]),
                           static_cast<float>(advances[0] + advances[1] + advances[2])};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(drawn[i]);
        // Glyphs are keyed by glyph index, not by character. The reference face opens the same
        // font file, so its indices fit the font's records.
        const GlyphInfo& glyph = record->glyphs.at(FT_Get_Char_Index(reference.face, drawn[i]));
        const GlyphQuad& quad  = quads[i];
        EXPECT_FLOAT_EQ(quad.corners[0].x, pens[i] + glyph.left);
        // y runs downward from the line's ascent line, while top counts upward from the baseline.
        // With an ascent of 30 and a top of 23 the bitmap would start at 7.
        EXPECT_FLOAT_EQ(quad.corners[0].y, static_cast<float>(record->ascent - glyph.top));
        EXPECT_FLOAT_EQ(quad.corners[2].x, pens[i] + glyph.left + glyph.width);
        EXPECT_FLOAT_EQ(quad.corners[2].y, static_cast<float>(record->ascent - glyph.top + static_cast<int>(glyph.rows)));
        // Texture coordinates are the glyph's cell divided by the atlas size, with no inset: a
        // cell at x 64 in an atlas 256 wide would start at 0.25.
        EXPECT_FLOAT_EQ(quad.corners[0].u, static_cast<float>(glyph.x) / record->atlas_width);
        EXPECT_FLOAT_EQ(quad.corners[0].v, static_cast<float>(glyph.y) / record->atlas_height);
        EXPECT_FLOAT_EQ(quad.corners[2].u, static_cast<float>(glyph.x + glyph.width) / record->atlas_width);
        EXPECT_FLOAT_EQ(quad.corners[2].v, static_cast<float>(glyph.y + glyph.rows) / record->atlas_height);
        // Corners 1 and 3 must repeat the coordinates of 0 and 2 exactly, hence no tolerance: the
        // quad is an upright rectangle.
        EXPECT_EQ(quad.corners[1].x, quad.corners[2].x);
        EXPECT_EQ(quad.corners[1].y, quad.corners[0].y);
        EXPECT_EQ(quad.corners[3].x, quad.corners[0].x);
        EXPECT_EQ(quad.corners[3].y, quad.corners[2].y);
    }
    // the g's descender reaches below the baseline
    EXPECT_GT(quads[1].corners[2].y, static_cast<float>(record->ascent));
    // Measuring and layout must agree on the pen, the advance of the x without a glyph included;
    // otherwise aligned text would shift.
    EXPECT_FLOAT_EQ(font.measure_line(record, text), sum(advances));
}

TEST(FontDraw, AlignsOneAndSeveralLines) {
    PFont font(jetbrains_mono_path(), FONT_SIZE);
    font.text_size = 1.5f * FONT_SIZE; // user units are 1.5 atlas pixels
    const float x = 150.0f, y = 120.0f;
    // get_ascent and get_descent already answer in user units at the current text size.
    // text_leading does not, so it is multiplied by 1.5 below.
    const float ascent  = font.get_ascent(1);
    const float descent = font.get_descent(1);
    const float advance = font.text_leading * 1.5f;

    struct Case {
        int align_x, align_y;
    };
    const Case cases[] = {
        {LEFT, TOP},    {LEFT, CENTER},    {LEFT, BASELINE},    {LEFT, BOTTOM},
        {CENTER, TOP},  {CENTER, CENTER},  {CENTER, BASELINE},  {CENTER, BOTTOM},
        {RIGHT, TOP},   {RIGHT, CENTER},   {RIGHT, BASELINE},   {RIGHT, BOTTOM},
    };
    const std::vector<std::vector<std::string>> texts = {{"Hxg"}, {"Hxg", "Wide line", "i"}};
    for (const auto& lines : texts) {
        std::string text;
        // The newline goes before every line but the first, so the text has no trailing newline
        // and as many lines as the list.
        for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        const float n = static_cast<float>(lines.size());
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << lines.size() << " line(s), align " << c.align_x << " x " << c.align_y);
            // A new graphics for each case starts with no shapes, so shape i is line i.
            FontGraphics graphics;
            graphics.textFont(&font);
            graphics.textAlign(c.align_x, c.align_y);
            graphics.text(text, x, y);
            ASSERT_EQ(graphics.shapes.size(), lines.size());

            for (size_t i = 0; i < lines.size(); ++i) {
                const auto  origin = graphics.shapes[i].origin(); // the line's start on its ascent line
                const float width  = font.get_text_width(lines[i], 1);
                const float anchor = c.align_x == LEFT ? origin[0] : c.align_x == CENTER ? origin[0] + width / 2 : origin[0] + width;
                EXPECT_NEAR(anchor, x, 1e-3f) << "line " << i;
                EXPECT_NEAR(origin[1] - graphics.shapes[0].origin()[1], static_cast<float>(i) * advance, 1e-3f);
                EXPECT_FLOAT_EQ(graphics.shapes[i].matrix[0], 1.5f);
            }
            const float first_top = graphics.shapes[0].origin()[1];
            const float last_top  = graphics.shapes.back().origin()[1];
            // TOP and BASELINE place only the first line, and later ones hang below it. CENTER
            // counts a full advance for every line: three lines with an advance of 60 around y 120
            // would start at 120 - 90 = 30.
            switch (c.align_y) {
                case TOP: EXPECT_NEAR(first_top, y, 1e-3f); break;
                case BASELINE: EXPECT_NEAR(first_top + ascent, y, 1e-3f); break;
                case CENTER: EXPECT_NEAR(first_top + n * advance / 2, y, 1e-3f); break;
                case BOTTOM: EXPECT_NEAR(last_top + ascent + descent, y, 1e-3f); break; // the last descent on y
            }
        }
    }
}

TEST(FontDraw, EachLineIsOneTexturedTriangleShapeWithoutStroke) {
    PFont        font(jetbrains_mono_path(), FONT_SIZE);
    FontGraphics graphics;
    graphics.textFont(&font);
    // A texture and a stroke colour of the test's own make restoring distinguishable from merely
    // clearing.
    PImage      own_texture(2, 2);
    graphics.texture(&own_texture);
    graphics.stroke(255.0f, 0.0f, 0.0f);
    graphics.text("a b\n\nc\n", 0, 50);
    ASSERT_EQ(graphics.shapes.size(), 3u); // the final newline adds no line
    // "a b" is three quads of six vertices. The empty line in the middle still opens and closes a
    // shape, which keeps shapes and lines in step.
    const std::size_t expected_vertices[] = {18, 0, 6}; // the space's quad has no area
    for (size_t i = 0; i < 3; ++i) {
        const DrawnShape& shape = graphics.shapes[i];
        EXPECT_EQ(shape.kind, TRIANGLES);
        EXPECT_TRUE(shape.closed);
        EXPECT_FALSE(shape.stroke_enabled);
        EXPECT_TRUE(shape.force_transparent);
        EXPECT_EQ(shape.texture, font.get_atlas_image(1));
        EXPECT_EQ(shape.vertices.size(), expected_vertices[i]);
    }
    const DrawnShape& a = graphics.shapes[0]; // corners tl, tr, br, bl, tl, br
    EXPECT_EQ(a.vertices[0].x, a.vertices[4].x);
    EXPECT_EQ(a.vertices[2].y, a.vertices[5].y);
    EXPECT_EQ(a.vertices[3].x, a.vertices[0].x);
    EXPECT_EQ(a.vertices[1].y, a.vertices[0].y);
    // The empty line takes its full leading although it draws nothing, so "c" lies two leadings
    // below "a b".
    EXPECT_NEAR(graphics.shapes[2].origin()[1] - a.origin()[1], 2 * font.text_leading, 1e-3f);

    // everything borrowed is given back
    EXPECT_EQ(graphics.current_texture, &own_texture);
    EXPECT_FALSE(graphics.texture_pushed);
    EXPECT_FALSE(graphics.force_transparent);
    EXPECT_TRUE(graphics.stroke_enabled);
    EXPECT_FLOAT_EQ(graphics.stroke_color[0], 1.0f);
    EXPECT_FALSE(graphics.stroke_pushed);
    EXPECT_TRUE(graphics.matrix_stack.empty());
    EXPECT_EQ(graphics.model_matrix, mat4_identity());

    graphics.shapes.clear();
    graphics.text("", 0, 0); // no shapes, the saves are still undone
    EXPECT_TRUE(graphics.shapes.empty());
    EXPECT_EQ(graphics.current_texture, &own_texture);
    EXPECT_TRUE(graphics.matrix_stack.empty());
}

TEST(FontDraw, UnbalancedSavesWarnAndDrawingGoesOn) {
    PFont        font(jetbrains_mono_path(), FONT_SIZE);
    FontGraphics graphics;
    graphics.textFont(&font);
    // The flags set by hand stand for a push that was not popped yet, so the push made by text()
    // finds its place taken.
    graphics.texture_pushed = true;
    graphics.stroke_pushed  = true;
    LogCapture log;
    graphics.text("A", 0, 0);
    EXPECT_EQ(graphics.shapes.size(), 1u);
    EXPECT_TRUE(log.contains("unbalanced texture id *push*/pop"));
    EXPECT_TRUE(log.contains("unbalanced stroke stack *push*/pop"));
    // Exactly one warning for each of the two: the pops that follow must not add their own.
    EXPECT_EQ(log.warnings().size(), 2u);
}

TEST(FontDraw, NoFillDrawsNothingButMeasuresStill) {
    PFont        font(jetbrains_mono_path(), FONT_SIZE);
    FontGraphics graphics;
    graphics.textFont(&font);
    graphics.noFill();
    graphics.text("abc", 10, 10);
    graphics.text("abc def", 10, 10, 100, 100);
    // begin_count counts calls of beginShape, so this also rules out empty shapes, from the plain
    // text and from the text box.
    EXPECT_EQ(graphics.begin_count, 0);
    EXPECT_GT(graphics.textWidth("abc"), 0.0f);
    EXPECT_GT(graphics.textAscent(), 0.0f);
}

// The cached quads are emptied by hand as a marker: while they stay empty, draw has used the
// cache; once they are back, it has laid the text out again.
TEST(FontDraw, LaysOutOnceUntilTextSizeOrDensityChange) {
    PFont        font(jetbrains_mono_path(), FONT_SIZE);
    FontGraphics graphics;
    font.draw(&graphics, "Same", 0, 0, 0);
    const std::vector<GlyphQuad>* first = &font.cached_line_quads.at(0);
    font.cached_line_quads[0].clear(); // a relayout would bring the quads back
    font.text_align_x = CENTER;        // alignment and leading keep the cache
    font.text_leading = 50.0f;
    font.draw(&graphics, "Same", 0, 0, 0);
    EXPECT_TRUE(font.cached_line_quads.at(0).empty());
    // The same address shows that the entry was kept in place and not built anew.
    EXPECT_EQ(&font.cached_line_quads.at(0), first);

    font.text_size = 20.0f;
    font.draw(&graphics, "Same", 0, 0, 0);
    // A new text size makes the cache stale, and the four letters of "Same" get their quads back.
    EXPECT_EQ(font.cached_line_quads.at(0).size(), 4u);
    EXPECT_FLOAT_EQ(font.cached_text_size, 20.0f);

    graphics.pixel_density = 2;
    font.draw(&graphics, "Same", 0, 0, 0);
    EXPECT_EQ(font.cached_pixel_density, 2);
    EXPECT_EQ(font.cached_lines, std::vector<std::string>{"Same"});
}

TEST(FontDraw, PixelDensityTwoKeepsTheLayoutInUserUnits) {
    PFont        font(jetbrains_mono_path(), FONT_SIZE);
    // Both graphics draw with one font, which therefore holds an atlas for each density at the
    // same time.
    FontGraphics one, two;
    two.pixel_density = 2;
    for (FontGraphics* graphics : {&one, &two}) {
        graphics->textFont(&font);
        graphics->text("Hg\nWx", 40, 80);
    }
    ASSERT_EQ(one.shapes.size(), 2u);
    ASSERT_EQ(two.shapes.size(), 2u);
    EXPECT_FLOAT_EQ(two.shapes[0].matrix[0], 0.5f); // atlas pixels at half a unit
    for (size_t line = 0; line < 2; ++line) {
        const auto a = quad_boxes(one.shapes[line]);
        const auto b = quad_boxes(two.shapes[line]);
        ASSERT_EQ(a.size(), b.size());
        for (size_t q = 0; q < a.size(); ++q) {
            // The two atlases round bearings and advances to their own whole pixels, which are a
            // unit wide at density 1 and half a unit at density 2, so the boxes agree only to
            // within a unit.
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[q][k], b[q][k], 1.0f) << "line " << line << " quad " << q;
        }
    }
    // The tolerance allows half a unit for each of the five letters: an advance of 19 pixels at
    // density 1 against 39 at density 2, which is 19.5 units, would already differ by that much.
    EXPECT_NEAR(two.textWidth("Hello"), one.textWidth("Hello"), 0.5f * 5);
    // and the texture is the finer atlas
    EXPECT_EQ(two.shapes[0].texture, font.get_atlas_image(2));
    EXPECT_GT(font.get_atlas_image(2)->width * font.get_atlas_image(2)->height,
              font.get_atlas_image(1)->width * font.get_atlas_image(1)->height);
}

TEST(FontDraw, PixelSnapRoundsToTheDeviceGridUnderPureTranslation) {
    PFont font(jetbrains_mono_path(), FONT_SIZE);
    font.pixel_snap   = true;
    // With TOP the line's origin lies on the given y, so the expected point needs no ascent.
    font.text_align_y = TOP;
    struct Case {
        const char* name;
        float       z;
        bool        rotate;
        int         density;
        float       expected_x; // where the text starts, in the coordinates it was given in
    };
    // The last two cases keep the given 5.4: with a z or a rotation the text is not snapped,
    // although pixel_snap is on.
    const Case cases[] = {
        {"translated", 0.0f, false, 1, 5.7f}, // 15.7 rounds to 16, minus 10.3
        {"density 2", 0.0f, false, 2, 5.2f},  // 31.4 rounds to 31, halved, minus 10.3
        {"z not 0", 1.0f, false, 1, 5.4f},
        {"rotated", 0.0f, true, 1, 5.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontGraphics graphics;
        graphics.pixel_density = static_cast<uint8_t>(c.density);
        graphics.textFont(&font);
        graphics.translate(10.3f, 0.0f);
        if (c.rotate) graphics.rotate(0.3f);
        // Copied before text() is called, as the expected start is given in these coordinates and
        // must be mapped through the matrix without the snap.
        const Mat4 given = graphics.model_matrix;
        graphics.text("A", 5.4f, 0.0f, c.z);
        ASSERT_EQ(graphics.shapes.size(), 1u);
        float actual[4], expected[4];
        transform_point_mat4(graphics.shapes[0].matrix, 0, 0, 0, 1, actual);
        transform_point_mat4(given, c.expected_x, 0.0f, c.z, 1.0f, expected);
        EXPECT_NEAR(actual[0], expected[0], 1e-4f);
        EXPECT_NEAR(actual[1], expected[1], 1e-4f);
    }
}

// A newline ends a line and does not separate two. So "a\n" is one line, "\n" is one empty line,
// and the empty string has no lines at all.
TEST(TextLayoutRules, SplitsLinesAtNewlines) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(split_lines(""), Lines{});
    EXPECT_EQ(split_lines("a"), Lines{"a"});
    EXPECT_EQ(split_lines("a\n"), Lines{"a"});
    // The parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(split_lines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(split_lines("\n"), Lines{""});
    EXPECT_EQ(split_lines("a\n\n"), (Lines{"a", ""}));
}
