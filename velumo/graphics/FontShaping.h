#pragma once
// The shaping step every font operation shares: the font's one HarfBuzz
// buffer is cleared, filled with the whole NUL-terminated text and shaped
// left to right as Latin/English with ligatures and contextual alternates
// switched off (liga, clig, dlig, calt = 0), so that every character keeps
// its own glyph. The result points into the buffer and is valid until the
// buffer is shaped again. Positions are 26.6 fixed point; whole pixels are
// taken by an arithmetic shift right by 6.
#include <string>

#include <hb.h>

namespace velumo {

struct ShapedText {
    unsigned int               count     = 0;
    const hb_glyph_info_t*     infos     = nullptr; // codepoint = glyph index
    const hb_glyph_position_t* positions = nullptr;
};

// fixed direction, script and language (atlas building, measuring, layout)
ShapedText shape_text(hb_buffer_t* buffer, hb_font_t* font, const std::string& text);
// direction, script and language guessed from the text (glyph outlines)
ShapedText shape_text_guessing_properties(hb_buffer_t* buffer, hb_font_t* font, const std::string& text);

// whole pixels of a 26.6 value (arithmetic shift right by 6)
inline int whole_pixels(hb_position_t value) { return value >> 6; }

} // namespace velumo
