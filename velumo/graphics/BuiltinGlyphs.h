#pragma once
// The built-in 7 x 10 pixel font of printable ASCII and the 160 x 112 atlas
// image that text without a font is drawn from.
//
// Layout: 16 columns of 10-pixel cells by 8 rows of 14-pixel cells;
// character c sits in column (c AND 15), row (c - 32) / 16, with its bitmap
// one pixel right of and below the cell origin. Each glyph is ten 16-bit row
// words, top row first, bit 15 the leftmost pixel.
#include <cstdint>
#include <memory>

namespace velumo {

class PImage;

inline constexpr int BUILTIN_GLYPH_FIRST       = 32;
inline constexpr int BUILTIN_GLYPH_COUNT       = 95;
inline constexpr int BUILTIN_GLYPH_ROWS        = 10;
inline constexpr int BUILTIN_GLYPH_WIDTH       = 7;
inline constexpr int BUILTIN_GLYPH_CELL_WIDTH  = 10;
inline constexpr int BUILTIN_GLYPH_CELL_HEIGHT = 14;
inline constexpr int BUILTIN_GLYPH_ATLAS_WIDTH  = 160;
inline constexpr int BUILTIN_GLYPH_ATLAS_HEIGHT = 112;

// the bitmap rows of code c (32..126); null outside that range
const uint16_t* builtin_glyph_rows(int code);

// a new atlas image: opaque white glyph pixels on transparent black,
// texture filter NEAREST and wrap CLAMP_TO_EDGE
std::unique_ptr<PImage> build_builtin_glyph_atlas();

} // namespace velumo
