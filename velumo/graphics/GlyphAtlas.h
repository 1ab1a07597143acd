#pragma once
// Packing glyph bitmaps into a font atlas, row by row.
//
// Invariants: the atlas width is a power of two, at least 512, and at least
// two pixels wider than every glyph placed; glyphs in a row are 2 pixels
// apart, rows are 2 pixels apart, and a glyph of zero size still takes 2
// pixels of its row. PFont::build_atlas (GlyphAtlas.cpp) renders the shaped
// character set with FreeType and places each glyph with this packer.
#include <cstdint>

namespace velumo {

// the smallest power of two not below value (1 for 0)
uint32_t next_power_of_two(uint32_t value);

class AtlasPacker {
public:
    static constexpr int32_t INITIAL_WIDTH = 512;
    static constexpr int32_t GAP           = 2;

    // places a glyph of w x h pixels and returns its top-left corner
    void place(uint32_t w, uint32_t h, int32_t& x, int32_t& y);

    int32_t width() const { return width_; }
    // the smallest power of two that holds every row; 1 when nothing took room
    int32_t height() const;

private:
    int32_t width_      = INITIAL_WIDTH;
    int32_t cursor_x_   = 0;
    int32_t row_top_    = 0;
    int32_t row_height_ = 0;
};

} // namespace velumo
