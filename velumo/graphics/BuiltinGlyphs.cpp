// The built-in glyph table and the atlas built from it; see BuiltinGlyphs.h.
#include "velumo/graphics/BuiltinGlyphs.h"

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

const uint16_t* builtin_glyph_rows(int code) {
    if (code < BUILTIN_GLYPH_FIRST || code >= BUILTIN_GLYPH_FIRST + BUILTIN_GLYPH_COUNT) return nullptr;
    return GLYPHS[code - BUILTIN_GLYPH_FIRST];
}

std::unique_ptr<PImage> build_builtin_glyph_atlas() {
    auto atlas = std::make_unique<PImage>(BUILTIN_GLYPH_ATLAS_WIDTH, BUILTIN_GLYPH_ATLAS_HEIGHT);
    if (atlas->pixels != nullptr) {
        for (int code = BUILTIN_GLYPH_FIRST; code < BUILTIN_GLYPH_FIRST + BUILTIN_GLYPH_COUNT; ++code) {
            const uint16_t* rows   = builtin_glyph_rows(code);
            const int       cell_x = (code & 15) * BUILTIN_GLYPH_CELL_WIDTH;
            const int       cell_y = (code - BUILTIN_GLYPH_FIRST) / 16 * BUILTIN_GLYPH_CELL_HEIGHT;
            for (int r = 0; r < BUILTIN_GLYPH_ROWS; ++r) {
                for (int k = 0; k < BUILTIN_GLYPH_WIDTH; ++k) {
                    const int x = cell_x + 1 + k;
                    const int y = cell_y + 1 + r;
                    if (x >= BUILTIN_GLYPH_ATLAS_WIDTH || y >= BUILTIN_GLYPH_ATLAS_HEIGHT) continue;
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

} // namespace velumo
