// The built-in glyph table and the atlas built from it; see BuiltinGlyphs.h.
#include "velumo/graphics/BuiltinGlyphs.h"

#include <unordered_map>

#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PImage.h"

namespace velumo {

namespace {

// codes 32..126; glyphs are drawn in pixels 1..5 of their 7-pixel rows,
// capitals and digits end at row 7 and descenders reach rows 8 and 9
constexpr uint16_t GLYPHS[BUILTIN_GLYPH_COUNT][BUILTIN_GLYPH_ROWS] = {
#include "BuiltinGlyphTable.inc"
};

} // namespace

// Comparing against first + count keeps the subtraction below within the table: 126 gives the last
// row, 94, while 127 gives null.
const uint16_t* builtin_glyph_rows(int code) {
    if (code < BUILTIN_GLYPH_FIRST || code >= BUILTIN_GLYPH_FIRST + BUILTIN_GLYPH_COUNT) return nullptr;
    return GLYPHS[code - BUILTIN_GLYPH_FIRST];
}

std::unique_ptr<PImage> build_builtin_glyph_atlas() {
    auto atlas = std::make_unique<PImage>(BUILTIN_GLYPH_ATLAS_WIDTH, BUILTIN_GLYPH_ATLAS_HEIGHT);
    // An image without pixels skips the drawing but is still returned with its filter and wrap
    // set, so the result is never null.
    if (atlas->pixels != nullptr) {
        for (int code = BUILTIN_GLYPH_FIRST; code < BUILTIN_GLYPH_FIRST + BUILTIN_GLYPH_COUNT; ++code) {
            const uint16_t* rows   = builtin_glyph_rows(code);
            // The low four bits equal (code - 32) % 16 because 32 is a multiple of 16. 'A' (65)
            // gets column 1 and row 33 / 16 = 2, so its cell starts at (10, 28) and its bitmap at
            // (11, 29).
            const int       cell_x = (code & 15) * BUILTIN_GLYPH_CELL_WIDTH;
            const int       cell_y = (code - BUILTIN_GLYPH_FIRST) / 16 * BUILTIN_GLYPH_CELL_HEIGHT;
            for (int r = 0; r < BUILTIN_GLYPH_ROWS; ++r) {
                for (int k = 0; k < BUILTIN_GLYPH_WIDTH; ++k) {
                    const int x = cell_x + 1 + k;
                    const int y = cell_y + 1 + r;
                    // With the present sizes nothing is skipped (the furthest pixel is x 157, y
                    // 80); the test keeps the write inside the image if the constants change.
                    if (x >= BUILTIN_GLYPH_ATLAS_WIDTH || y >= BUILTIN_GLYPH_ATLAS_HEIGHT) continue;
                    // k = 0 tests bit 15 and k = 6 bit 9; the lower nine bits are ignored.
                    const bool on = (rows[r] >> (15 - k)) & 1u;
                    atlas->pixels[y * BUILTIN_GLYPH_ATLAS_WIDTH + x] = on ? 0xFFFFFFFFu : 0u;
                }
            }
        }
    }
    if (atlas->texture_filter_mode != NEAREST) {
        atlas->texture_filter_mode    = NEAREST;
        atlas->texture_filter_changed = true;
    }
    if (atlas->texture_wrap_mode != CLAMP_TO_EDGE) {
        atlas->texture_wrap_mode    = CLAMP_TO_EDGE;
        atlas->texture_wrap_changed = true;
    }
    return atlas;
}

uint32_t decode_utf8_lenient(const std::string& text, size_t& index) {
    // index must be below text.size(): at the end this would read the terminator and move index
    // past it.
    const uint8_t lead = static_cast<uint8_t>(text[index]);
    ++index;
    if (lead < 0xC0) return lead;
    uint32_t code   = 0;
    int      wanted = 0;
    if (lead <= 0xDF) {
        code   = lead & 0x1Fu;
        wanted = 1;
    } else if (lead <= 0xEF) {
        code   = lead & 0x0Fu;
        wanted = 2;
    } else {
        code   = lead & 0x07u;
        wanted = 3;
    }
    // E2 80 94 goes 0x2, 0x80, 0x2014. In E2 'A' the loop stops at once, gives 2 and leaves 'A'
    // for the next call.
    while (wanted > 0 && index < text.size() && (static_cast<uint8_t>(text[index]) & 0xC0u) == 0x80u) {
        code = (code << 6) | (static_cast<uint8_t>(text[index]) & 0x3Fu);
        ++index;
        --wanted;
    }
    return code;
}

int builtin_glyph_code(uint32_t code_point) {
    // A line feed falls through to '?', so callers handle it before asking.
    if (code_point >= 32 && code_point <= 126) return static_cast<int>(code_point);
    // built on the first look-up and kept until the process ends
    static const std::unordered_map<uint32_t, int> replacements = {
        {0x2013, 0x2D}, {0x2014, 0x2D}, {0x2018, 0x27}, {0x2019, 0x27}, {0x201C, 0x22},
        {0x201D, 0x22}, {0x2026, 0x2E}, {0x00A0, 0x20}, {0x2192, 0x3E}, {0x2190, 0x3C},
    };
    auto found = replacements.find(code_point);
    // Each replacement, like '?', lies in 32..126, so builtin_glyph_rows has rows for every
    // result.
    return found == replacements.end() ? '?' : found->second;
}

} // namespace velumo
