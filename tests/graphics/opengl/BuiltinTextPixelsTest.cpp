// Text without a font on every canvas of CanvasPixelsTest: each bitmap pixel
// of a built-in glyph is one logical pixel (a square of them when scaled),
// the glyph's top-left at the pen. The atlas rectangle of a glyph and the
// place of its quad are not whole numbers in floating point, so a renderer
// that cuts them short loses a column or a row of some glyphs at some places:
// hence every glyph of the font, at pens that move from frame to frame.
// Turned text is held to within a pixel on SDL's software renderer.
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

// Text turned a quarter and a half: the OpenGL canvases show the glyphs turned pixel for pixel; SDL's software
// renderer puts the corners of turned glyphs on whole pixels, so there an edge may land a pixel off, but no further
TEST_P(CanvasPixelsTest, TurnedTextWithoutAFontLandsWithinAPixelOfTheTurnedGlyphs) {
    struct Turn {
        float angle, x, y;
        int   along_x, along_y; // a glyph's local axes on the canvas: +1 or -1, x then y, swapped for a quarter
        bool  quarter;
    };
    const Turn turns[] = {{1.57079632679f, 38, 1, 1, -1, true}, {3.14159265359f, 39, 29, -1, -1, false}};
    for (const Turn& turn : turns) {
        for (int code = BUILTIN_GLYPH_FIRST; code < BUILTIN_GLYPH_FIRST + BUILTIN_GLYPH_COUNT; code += 9) {
            std::string nine; // three lines of three
            for (int i = 0; i < 9 && code + i < BUILTIN_GLYPH_FIRST + BUILTIN_GLYPH_COUNT; ++i) {
                nine += std::string(i > 0 && i % 3 == 0 ? "\n" : "") + static_cast<char>(code + i);
            }
            SCOPED_TRACE("from code " + std::to_string(code) + (turn.quarter ? ", a quarter turn" : ", a half turn"));
            canvas->beginDraw();
            canvas->background(BLUE);
            canvas->fill(RED);
            canvas->pushMatrix();
            canvas->translate(turn.x, turn.y);
            canvas->rotate(turn.angle);
            canvas->text(nine, 0, 0);
            canvas->popMatrix();
            canvas->endDraw();
            canvas->loadPixels();
            ASSERT_NE(canvas->pixels, nullptr);
            const Text                     at_origin{nine, 0, 0};
            const std::vector<std::string> lines = lines_of(nine);
            const int                      w = W * density, h = H * density;
            std::vector<char>              want(static_cast<size_t>(w) * h), got(want.size());
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // the pixel's centre in the text's own units
                    const float across = (x + 0.5f) / density - turn.x, down = (y + 0.5f) / density - turn.y;
                    const float lx = turn.quarter ? down * turn.along_x : across * turn.along_x;
                    const float ly = turn.quarter ? across * turn.along_y : down * turn.along_y;
                    want[y * w + x] = inked(at_origin, lines, 1, static_cast<int>(std::floor(lx)),
                                            static_cast<int>(std::floor(ly)));
                    got[y * w + x]  = canvas->pixels[static_cast<size_t>(y) * w + x] == RED;
                }
            }
            int off = 0, far = 0, ink = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    ink += want[y * w + x];
                    if (got[y * w + x] == want[y * w + x]) continue;
                    ++off;
                    bool near = false; // a pixel within one that should look as this one does
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            const bool inside = nx >= 0 && ny >= 0 && nx < w && ny < h;
                            near = near || (inside && want[ny * w + nx] == got[y * w + x]);
                        }
                    }
                    if (!near && far++ < 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ") more than a pixel off";
                }
            }
            EXPECT_GT(ink, 20);
            EXPECT_EQ(far, 0);
            const bool software = is_sdl(GetParam()) && std::string(GetParam().driver) == "software";
            if (!software) {
                EXPECT_EQ(off, 0);
            }
        }
    }
}

} // namespace
} // namespace velumo_test
