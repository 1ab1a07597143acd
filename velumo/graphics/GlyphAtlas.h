#pragma once
// Packing glyph bitmaps into a font atlas, row by row.
//
// Invariants: the atlas width is a power of two, at least 512, and at least
// two pixels wider than every glyph placed; glyphs in a row are 2 pixels
// apart, rows are 2 pixels apart, and a glyph of zero size still takes 2
// pixels of its row. PFont::build_atlas (GlyphAtlas.cpp) renders the shaped
// character set with FreeType and places each glyph with this packer.
//
// No atlas side exceeds font_atlas_side_limit(). When the character set at
// the record's pixel size would not fit, its rows start at the full limit's
// width instead of 512 pixels; when it still does not fit, its glyphs are
// rendered at the largest smaller pixel size that fits and the record's
// raster_scale
// magnifies them back when text is laid out, so large text draws (softer)
// and measures exactly: metrics and advances always come from the full size.
// Glyphs that fit at no size (a character set of many thousands at 1 pixel)
// are recorded with zero size and draw nothing. Either case warns once per
// record. So is an embedded bitmap glyph past BITMAP_GLYPH_MAX_SIDE, which is
// measured before it is decoded, a composite one made of more bitmaps than
// BitmapGlyphCost allows, and a composite outline glyph made of more
// outlines than OutlineGlyphCost allows, which are counted before they are
// loaded.
#include <cstdint>

namespace velumo {

// the largest atlas side of any GPU (an RGBA atlas of 4096 x 4096 is 64 MiB)
inline constexpr int32_t FONT_ATLAS_MAX_SIDE = 4096;

// The longest side of an embedded bitmap glyph (a colour font's PNG glyph
// in an sbix or CBDT table, or a bitmap font's glyph) that is loaded. FreeType
// decodes such a glyph itself, outside the image gate, into 4 bytes a pixel
// of the size the glyph declares, whatever the font's bytes hold; 1024 a side
// is 4 MiB, far more than any bitmap strike draws (colour emoji are about
// 136 pixels). A larger one is recorded with zero size and draws nothing.
inline constexpr uint32_t BITMAP_GLYPH_MAX_SIDE = 1024;

// FONT_ATLAS_MAX_SIDE, or the installed GPU back end's texture size limit
// (rounded down to a power of two, at least 512) when it reports a smaller one
int32_t font_atlas_side_limit();

// the smallest power of two not below value (1 for 0)
uint32_t next_power_of_two(uint32_t value);

class AtlasPacker {
public:
    static constexpr int32_t INITIAL_WIDTH = 512;
    static constexpr int32_t GAP           = 2;

    // limit: the largest width and height the atlas may reach (a power of two
    // of at least INITIAL_WIDTH); width: the row width to start from (a power
    // of two from INITIAL_WIDTH to the limit)
    explicit AtlasPacker(int32_t limit = 0x40000000, int32_t width = INITIAL_WIDTH) : limit_(limit), width_(width) {}

    // places a glyph of w x h pixels and returns its top-left corner; false,
    // with nothing placed, when the atlas would outgrow the limit
    bool place(uint32_t w, uint32_t h, int32_t& x, int32_t& y);

    int32_t width() const { return width_; }
    // the smallest power of two that holds every row; 1 when nothing took room
    int32_t height() const;

private:
    int32_t limit_;
    int32_t width_;
    int32_t cursor_x_   = 0;
    int32_t row_top_    = 0;
    int32_t row_height_ = 0;
};

} // namespace velumo
