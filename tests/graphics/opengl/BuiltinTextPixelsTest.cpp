// Text without a font on every canvas of CanvasPixelsTest: each bitmap pixel
// of a built-in glyph is one logical pixel (a square of them when scaled),
// the glyph's top-left at the pen. The atlas rectangle of a glyph and the
// place of its quad are not whole numbers in floating point, so a renderer
// that cuts them short loses a column or a row of some glyphs at some places:
// hence every glyph of the font, at pens that move from frame to frame.
#include <cmath>
#include <string>
#include <vector>

#include "CanvasPixelsFixture.h"
#include "velumo/graphics/BuiltinGlyphs.h"

namespace velumo_test {
namespace {

struct Text {
    std::string text; // lines 12 apart
    float       x, y; // where the pen lands on the canvas
    int         scale = 1;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// whether canvas pixel (px, py) shows ink, `size` pixels to a glyph's bitmap pixel; a pen off the pixel grid draws
// as from the nearest pixel corner, since the pixels are those whose centres a glyph's quad encloses, each with the
// texel under its centre
bool inked(const Text& t, const std::vector<std::string>& lines, int density, int px, int py) {
    const int size = t.scale * density;
    const int x    = px - static_cast<int>(std::lround(t.x * density));
    const int y    = py - static_cast<int>(std::lround(t.y * density));
    if (x < 0 || y < 0) return false;
    const size_t line = y / (12 * size), glyph = x / (8 * size);
    const int    row = y % (12 * size) / size, column = x % (8 * size) / size;
    if (line >= lines.size() || glyph >= lines[line].size()) return false;
    if (row >= BUILTIN_GLYPH_ROWS || column >= BUILTIN_GLYPH_WIDTH) return false;
    return ((builtin_glyph_rows(lines[line][glyph])[row] >> (15 - column)) & 1) != 0;
}

// the descenders and the flag of 'F' show a flip either way
TEST_P(CanvasPixelsTest, TextWithoutAFontDrawsTheBuiltInGlyphsPixelForPixel) {
    std::vector<Text> texts = {
        {"Fg\njq", 3, 2}, {"Hello 123", 10, 20}, {"Fg\njq", 2.2f, 3.8f}, {"Ag", 3, 1, 2}, {"H", 4, 0, 3}};
    for (int code = BUILTIN_GLYPH_FIRST; code < BUILTIN_GLYPH_FIRST + BUILTIN_GLYPH_COUNT; code += 8) {
        std::string eight; // two lines of four
        for (int i = 0; i < 8 && code + i < BUILTIN_GLYPH_FIRST + BUILTIN_GLYPH_COUNT; ++i) {
            eight += std::string(i == 4 ? "\n" : "") + static_cast<char>(code + i);
        }
        texts.push_back({eight, static_cast<float>(code / 8 % 8), static_cast<float>(code / 8 % 6)});
    }
    for (const Text& t : texts) {
        const std::vector<std::string> lines = lines_of(t.text);
        std::string                    shown = lines[0];
        for (size_t i = 1; i < lines.size(); ++i) shown += "\\n" + lines[i];
        SCOPED_TRACE("\"" + shown + "\" at " + std::to_string(t.x) + ", " + std::to_string(t.y) + " scaled " +
                     std::to_string(t.scale));
        canvas->beginDraw();
        canvas->background(BLUE);
        canvas->fill(RED);
        canvas->pushMatrix();
        canvas->scale(static_cast<float>(t.scale));
        canvas->text(t.text, t.x / t.scale, t.y / t.scale);
        canvas->popMatrix();
        canvas->endDraw();
        canvas->loadPixels();
        ASSERT_NE(canvas->pixels, nullptr);
        int wrong = 0;
        for (int y = 0; y < H * density; ++y) {
            for (int x = 0; x < W * density; ++x) {
                const bool        want = inked(t, lines, density, x, y);
                const PackedColor got  = canvas->pixels[static_cast<size_t>(y) * W * density + x];
                if (got != (want ? RED : BLUE) && wrong++ < 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                  << (want ? ", not ink" : ", ink");
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
} // namespace velumo_test
