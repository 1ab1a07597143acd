#pragma once
// The built-in 7 x 10 pixel font of printable ASCII and the 160 x 112 atlas
// image that text without a font is drawn from.
//
// Layout: 16 columns of 10-pixel cells by 8 rows of 14-pixel cells;
// character c sits in column (c AND 15), row (c - 32) / 16, with its bitmap
// one pixel right of and below the cell origin. Each glyph is ten 16-bit row
// words, top row first, bit 15 the leftmost pixel.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

// Lenient UTF-8 decoding of the built-in text; never fails. Reads the code
// point at index and moves index past the bytes taken: a byte below 0xC0 is
// its own code point (stray continuation bytes included); a lead byte takes
// the continuation bytes that follow while they exist and are wanted, and
// stops at the first missing or foreign one (a lone lead byte gives its
// masked bits).
uint32_t decode_utf8_lenient(const std::string& text, size_t& index);

// The printable ASCII code drawn for a code point other than 10: 32..126
// draw themselves, dashes, quotation marks, the ellipsis, the no-break
// space and two arrows draw their ASCII look-alikes, anything else '?'.
int builtin_glyph_code(uint32_t code_point);

} // namespace velumo
