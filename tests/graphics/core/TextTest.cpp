// Text in PGraphics: the built-in glyph text as one record or as instances,
// its lenient UTF-8 and replacement glyphs, the word-wrapped text box, and
// the font settings and metrics with and without a font.
#include <gtest/gtest.h>

#include <tuple>

#include "FontTestSupport.h"
#include "support/LogCapture.h"
#include "velumo/graphics/BuiltinGlyphs.h"
#include "velumo/graphics/PFont.h"

using namespace velumo;
using namespace velumo_test;

namespace {

// Text goes out as instances when the renderer says it supports them, so this one override is
// enough to reach that path; shapes and flushes are still recorded by the base class.
class InstancingRenderer : public RecordingRenderer {
public:
    bool supports_instancing() const override { return true; }
};

// cell origin of a printable code in the 160 x 112 atlas, plus one pixel
std::pair<float, float> first_bitmap_pixel(int code) {
    // Cells are 10 x 14 pixels, sixteen to a row, starting at code 32, and the division must stay
    // an integer one to give the row. 'A' is 65: 33 % 16 = 1 and 33 / 16 = 2, so its bitmap starts
    // at (11, 29).
    return {static_cast<float>((code - 32) % 16 * 10 + 1), static_cast<float>((code - 32) / 16 * 14 + 1)};
}

// the glyph drawn by each quad of a one-record built-in text, from its u, v
std::string glyphs_of(const UShape& shape) {
    std::string out;
    // Six vertices make a quad, and its first is the top left corner, whose u and v name the cell.
    // Testing i + 5 against the size skips an incomplete quad and gives an empty string for an
    // empty record.
    for (size_t i = 0; i + 5 < shape.vertices.size(); i += 6) {
        // Adding 0.5 before the cast rounds to the nearest pixel, so a u stored slightly below 11
        // / 160 still gives 11. The cast binds before the division, which makes / 10 an integer
        // division: 11 / 10 is column 1.
        const int column = static_cast<int>(shape.vertices[i].tex_coord[0] * 160.0f + 0.5f) / 10;
        const int row    = static_cast<int>(shape.vertices[i].tex_coord[1] * 112.0f + 0.5f) / 14;
        out += static_cast<char>(32 + row * 16 + column);
    }
    return out;
}

} // namespace

TEST(BuiltinText, DrawsOneTexturedRecordOfCellsAlongThePen) {
    TestGraphics graphics(200, 200);
    graphics.model_matrix = mat4_identity();
    // The translation must turn up in the record's matrix and not in the vertices, whose positions
    // are compared below without it.
    translate_mat4(graphics.model_matrix, 3.0f, 4.0f, 0.0f);
    graphics.fill_color = {0.25f, 0.5f, 0.75f, 1.0f};
    // Switched on so that the false expected of the record below shows text leaving lighting out,
    // and not merely a default.
    graphics.lights_enabled = true;
    graphics.text("Hi\nA", 10, 20);
    ASSERT_EQ(graphics.renderer.shapes.size(), 1u);
    const UShape& shape = graphics.renderer.shapes[0];
    EXPECT_EQ(shape.kind, TRIANGLES);
    EXPECT_TRUE(shape.transparent);
    EXPECT_FALSE(shape.lights_enabled);
    EXPECT_EQ(shape.shader, nullptr);
    EXPECT_EQ(shape.instance_kind, INSTANCE_NONE);
    EXPECT_EQ(shape.model_matrix, graphics.model_matrix);
    // Three glyphs of six vertices; the line break takes no quad.
    ASSERT_EQ(shape.vertices.size(), 18u);

    struct Quad {
        char  c;
        float x0, y0;
    };
    // The pen advances 8 per glyph, so 'i' is at 10 + 8 = 18. A line break returns x to 10 and
    // moves y down by 12, from 20 to 32.
    const Quad quads[] = {{'H', 10, 20}, {'i', 18, 20}, {'A', 10, 32}};
    for (int q = 0; q < 3; ++q) {
        SCOPED_TRACE(quads[q].c);
        const auto [px, py] = first_bitmap_pixel(quads[q].c);
        const float u0 = px / 160.0f, v0 = py / 112.0f;
        // The quad shows 8 x 12 pixels of the 10 x 14 cell: 8 / 160 = 0.05 and 12 / 112 =
        // 0.10714286. The remaining pixels keep neighbouring glyphs out of the sampled area.
        const float x1 = quads[q].x0 + 8, y1 = quads[q].y0 + 12, u1 = u0 + 0.05f, v1 = v0 + 0.10714286f;
        // Two triangles share the diagonal from top left to bottom right. The order matters beyond
        // this test, since glyphs_of reads the cell from the first vertex of each six.
        const float expected[6][4] = {{quads[q].x0, quads[q].y0, u0, v0}, {x1, quads[q].y0, u1, v0}, {x1, y1, u1, v1},
                                      {quads[q].x0, quads[q].y0, u0, v0}, {x1, y1, u1, v1},          {quads[q].x0, y1, u0, v1}};
        for (int k = 0; k < 6; ++k) {
            const Vertex& v = shape.vertices[static_cast<size_t>(q * 6 + k)];
            EXPECT_FLOAT_EQ(v.position[0], expected[k][0]);
            EXPECT_FLOAT_EQ(v.position[1], expected[k][1]);
            EXPECT_FLOAT_EQ(v.tex_coord[0], expected[k][2]);
            EXPECT_FLOAT_EQ(v.tex_coord[1], expected[k][3]);
            EXPECT_EQ(v.position[2], 0.0f);
            EXPECT_EQ(v.position[3], 1.0f);
            EXPECT_EQ(v.color[2], 0.75f);
        }
    }
    // Plain numbers for one glyph, so that a mistake in first_bitmap_pixel cannot cancel out an
    // equal one in the drawing code. Vertex 12 is the first of the third quad.
    EXPECT_FLOAT_EQ(shape.vertices[12].tex_coord[0], 11.0f / 160.0f); // A
    EXPECT_FLOAT_EQ(shape.vertices[12].tex_coord[1], 29.0f / 112.0f);
}

TEST(BuiltinText, BindsTheAtlasOnceAndNotTheCurrentTexture) {
    // Notes every image it is asked to bind and returns the fixed id 7, which makes it possible to
    // follow the returned id into the record.
    struct BindingGraphics : TestGraphics {
        std::vector<PImage*> bound;
        BindingGraphics() : TestGraphics(100, 100) {}
        int texture_update_and_bind(PImage* image) override {
            bound.push_back(image);
            return 7;
        }
    };
    BindingGraphics graphics;
    graphics.model_matrix = mat4_identity();
    PImage other(4, 4);
    // The sketch's own texture is set first; text must neither bind it nor leave the atlas behind
    // in its place.
    graphics.texture(&other);
    // Six glyphs on two lines, so a bind per glyph or per line would show in the count.
    graphics.text("abc\ndef", 0, 0);
    ASSERT_EQ(graphics.bound.size(), 1u);
    EXPECT_EQ(graphics.bound[0], graphics.builtin_glyph_image.get());
    ASSERT_EQ(graphics.renderer.shapes.size(), 1u);
    EXPECT_EQ(graphics.renderer.shapes[0].texture_id, 7);
    EXPECT_EQ(graphics.current_texture, &other);
}

TEST(BuiltinText, DecodesUtf8LenientlyAndDrawsReplacements) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string drawn;
    };
    // Bytes that do not form a character cost one replacement glyph and must not swallow what
    // follows: 0xE9 announces two more bytes, yet the 'A' after it is still drawn. The literal is
    // split there because a hex escape would otherwise take the A as another digit.
    const Case cases[] = {
        {"em dash", "\xE2\x80\x94", "-"},
        {"e acute", "\xC3\xA9", "?"},
        {"lone lead byte before a letter", "\xE9" "A", "?A"},
        {"stray continuation byte", "\x85", "?"},
        {"quotes, ellipsis, no-break space, arrows",
         "\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA6\xC2\xA0\xE2\x86\x92\xE2\x86\x90\xE2\x80\x93",
         "''\"\". ><-"},
        {"four-byte emoji", "\xF0\x9F\x98\x80!", "?!"},
        {"lead byte 0xCA at the end is a line break", "ab\xCA", "ab"},
        {"control character", "\t", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGraphics graphics(100, 100);
        graphics.model_matrix = mat4_identity();
        graphics.text(c.bytes, 0, 0);
        ASSERT_EQ(graphics.renderer.shapes.size(), 1u);
        EXPECT_EQ(glyphs_of(graphics.renderer.shapes[0]), c.drawn);
    }
    size_t index = 0;
    // A lead byte with nothing after it yields its own payload bits: 0xCA & 0x1F is 10, the code
    // of a line feed. This is why "ab\xCA" above draws just two glyphs. The index is advanced past
    // the bytes used, so it has to be set back to 0 before the next call.
    EXPECT_EQ(decode_utf8_lenient("\xCA", index), 10u);
    EXPECT_EQ(index, 1u);
    index = 0;
    // 0xE2 contributes its low four bits, 2, and 0x80 adds six zero bits, giving 2 << 6 = 128. The
    // 'A' is no continuation byte, so decoding stops in front of it with the index at 2.
    EXPECT_EQ(decode_utf8_lenient("\xE2\x80" "A", index), 0x2u << 6);
    EXPECT_EQ(index, 2u);
}

TEST(BuiltinText, InstancesOneRecordPerGlyphAndFlushesOnceWhenImmediate) {
    // With false the graphics gets no renderer of its own, leaving room for the instancing one
    // attached below.
    TestGraphics       graphics(100, 100, false);
    InstancingRenderer renderer;
    graphics.shape_renderer     = &renderer;
    graphics.model_matrix       = mat4_identity();
    graphics.shape_render_order = SHAPE_RENDER_ORDER_IMMEDIATE;
    graphics.fill_color         = {1.0f, 0.0f, 0.0f, 0.5f};
    graphics.text("A\nB", 10, 20);
    // S stands for a recorded shape and F for a flush: both glyphs go out before the single flush,
    // even in immediate order.
    EXPECT_EQ(renderer.trace(), "SSF");
    ASSERT_EQ(renderer.shapes.size(), 2u);
    const UShape& b = renderer.shapes[1];
    EXPECT_EQ(b.instance_kind, INSTANCE_BUILTIN_GLYPH);
    EXPECT_EQ(b.kind, POLYGON);
    // Not marked transparent although the fill's alpha is 0.5, whereas the one-record path marks
    // its shape transparent even with an opaque fill.
    EXPECT_FALSE(b.transparent);
    EXPECT_TRUE(b.vertices.empty());
    // An instance has no vertices, so position and size both come from this transform. Translation
    // has to come first: scaling before it would multiply the offset as well, turning x = 10 into
    // 80.
    Mat4 expected = mat4_identity();
    translate_mat4(expected, 10.0f, 32.0f, 0.0f);
    scale_mat4(expected, 8.0f, 12.0f, 1.0f);
    EXPECT_EQ(b.instance_transform, expected);
    EXPECT_EQ(b.instance_color[3], 0.5f);
    const auto [px, py] = first_bitmap_pixel('B');
    EXPECT_FLOAT_EQ(b.instance_uv_rect[0], px / 160.0f);
    EXPECT_FLOAT_EQ(b.instance_uv_rect[1], py / 112.0f);
    EXPECT_FLOAT_EQ(b.instance_uv_rect[2], px / 160.0f + 0.05f);
    EXPECT_FLOAT_EQ(b.instance_uv_rect[3], py / 112.0f + 0.10714286f);
}

TEST(BuiltinText, IgnoresFillButNeedsARendererAndAnAtlas) {
    TestGraphics graphics(100, 100);
    graphics.model_matrix       = mat4_identity();
    graphics.shape_render_order = SHAPE_RENDER_ORDER_IMMEDIATE;
    graphics.noFill();
    graphics.text("x", 0, 0);
    graphics.text("", 0, 0); // an empty record still goes out
    graphics.text(static_cast<const char*>(nullptr), 0, 0);
    graphics.text(static_cast<const char*>(nullptr), 0, 0, 50, 50);
    // Five calls were not recorded as five shapes: "x" and the empty string each give a shape and
    // a flush, while the null strings, with or without a box, give neither.
    EXPECT_EQ(graphics.renderer.trace(), "SFSF");
    EXPECT_EQ(graphics.renderer.shapes[0].vertices.size(), 6u);
    EXPECT_TRUE(graphics.renderer.shapes[1].vertices.empty());

    graphics.text(42, 0, 0); // any value through a stream
    EXPECT_EQ(glyphs_of(graphics.renderer.shapes.back()), "42");
    // A box one unit wide would break after each word if it were honoured; all three letters and
    // both spaces arrive in one record instead.
    graphics.text("a b c", 0, 0, 1, 1); // the box is not used without a font
    EXPECT_EQ(glyphs_of(graphics.renderer.shapes.back()), "a b c");

    TestGraphics without_renderer(100, 100, false);
    without_renderer.text("x", 0, 0);
    PGraphics minimal(true);
    minimal.shape_renderer = &graphics.renderer;
    // Taken after the renderer is shared, so anything that minimal draws would show as growth of
    // the list.
    const size_t before    = graphics.renderer.shapes.size();
    minimal.text("x", 0, 0);
    EXPECT_EQ(graphics.renderer.shapes.size(), before);
    // The renderer belongs to graphics and was only lent, so it is detached before minimal is
    // destroyed.
    minimal.shape_renderer = nullptr;
}

TEST(TextBox, WrapsWordsAtTheBoxWidth) {
    PFont        font(jetbrains_mono_path(), 20.0f);
    FontGraphics graphics;
    graphics.textFont(&font);
    // The cases give box widths in characters, which works because every character of this
    // monospaced font is as wide as "x".
    const float char_width = graphics.textWidth("x");
    const float height     = (graphics.textAscent() + graphics.textDescent()) * 1.2f;

    struct Case {
        const char*              name;
        const char*              text;
        float                    width_in_chars;
        float                    extra_lines; // the box's height below the first baseline, in line heights
        std::vector<std::string> lines;
    };
    // A line that fills the box exactly still fits: "one two" in 7, "alpha beta" in 10. In 9
    // characters "three four" needs 10 and is split. Words are never cut, and when even the first
    // is too wide an empty line is emitted ahead of it. For the height, the third baseline lies 2
    // line heights below the first, so 1.5 drops it and 2.05 keeps it.
    const Case cases[] = {
        {"fits", "one two", 7, 20, {"one two"}},
        {"wraps", "one two three four", 9, 20, {"one two", "three", "four"}},
        {"line breaks only separate", "alpha\nbeta  gamma\tdelta", 10, 20, {"alpha beta", "gamma", "delta"}},
        {"narrower than every word", "abc defg hi", 2, 20, {"", "abc", "defg", "hi"}},
        {"box too low for the third line", "one two three four", 5, 1.5f, {"one", "two"}},
        {"last baseline just inside the box", "one two three", 5, 2.05f, {"one", "two", "three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one graphics, so the lines of the previous case have to go first.
        graphics.text_calls.clear();
        // The first baseline lies one ascent below the top of the box, so extra_lines counts from
        // that baseline and not from the top edge.
        graphics.text(c.text, 10.0f, 100.0f, c.width_in_chars * char_width, graphics.textAscent() + c.extra_lines * height);
        ASSERT_EQ(graphics.text_calls.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(graphics.text_calls[i].text, c.lines[i]);
            EXPECT_FLOAT_EQ(graphics.text_calls[i].x, 10.0f);
            EXPECT_NEAR(graphics.text_calls[i].y, 100.0f + graphics.textAscent() + i * height, 1e-3f);
        }
    }
}

TEST(TextBox, LineHeightIsTwelveTenthsOfAscentAndDescentOr28Point8) {
    // Fixed metrics and a width of one unit per character make the layout predictable: "aa" fills
    // a box of 2, and "aa bb" at 5 has to wrap.
    struct MetricFont : PFont {
        float ascent, descent;
        MetricFont(float a, float d) : PFont(nullptr, 0, 10.0f), ascent(a), descent(d) {}
        float get_ascent(int) override { return ascent; }
        float get_descent(int) override { return descent; }
        float get_text_width(const std::string& text, int) override { return static_cast<float>(text.size()); }
    };
    // (10 + 2) * 1.2 = 14.4. With both metrics at zero the same formula would put all lines on one
    // baseline, so a step of 28.8 is used instead.
    for (auto [a, d, expected] : {std::tuple{10.0f, 2.0f, 14.4f}, std::tuple{0.0f, 0.0f, 28.8f}}) {
        LogCapture   log; // the font without a source says so
        MetricFont   font(a, d);
        FontGraphics graphics;
        graphics.textFont(&font);
        graphics.text("aa bb", 0, 0, 2, 100);
        ASSERT_EQ(graphics.text_calls.size(), 2u);
        // The first baseline is still the plain ascent, so it is 0 in the second case; the
        // substitute height affects just the step between lines.
        EXPECT_FLOAT_EQ(graphics.text_calls[0].y, a);
        EXPECT_FLOAT_EQ(graphics.text_calls[1].y - graphics.text_calls[0].y, expected);
    }
}

TEST(TextSettings, ForwardToTheCurrentFontOrDoNothing) {
    TestGraphics graphics(100, 100);
    // No font is set yet: the setters must simply return, and each metric must read 0.
    graphics.textSize(30);
    graphics.textLeading(40);
    graphics.textAlign(RIGHT, TOP);
    EXPECT_EQ(graphics.textWidth("abc"), 0.0f);
    EXPECT_EQ(graphics.textAscent(), 0.0f);
    EXPECT_EQ(graphics.textDescent(), 0.0f);
    EXPECT_EQ(graphics.textCapHeight(), 0.0f);

    PFont font(jetbrains_mono_path(), 20.0f);
    // The graphics refers to this font and writes the settings into it, so the values below are
    // read from the font itself, and the font has to outlive its use here.
    graphics.textFont(&font);
    graphics.textSize(30);
    graphics.textLeading(40);
    graphics.textAlign(RIGHT, TOP);
    EXPECT_EQ(font.text_size, 30.0f);
    EXPECT_EQ(font.text_leading, 40.0f);
    EXPECT_EQ(font.text_align_x, RIGHT);
    EXPECT_EQ(font.text_align_y, TOP);
    EXPECT_FLOAT_EQ(graphics.textAscent(), font.get_ascent(1));
    EXPECT_FLOAT_EQ(graphics.textCapHeight(), font.get_cap_height(1));
    EXPECT_GT(graphics.textCapHeight(), 0.0f);
    EXPECT_LT(graphics.textCapHeight(), graphics.textAscent());
    // The density is handed to the font as the argument of its metrics, so changing it takes
    // effect on the next query.
    graphics.pixel_density = 2;
    EXPECT_FLOAT_EQ(graphics.textDescent(), font.get_descent(2));
    // A null font is allowed and returns the graphics to the state without one.
    graphics.textFont(nullptr);
    EXPECT_EQ(graphics.textAscent(), 0.0f);
}
