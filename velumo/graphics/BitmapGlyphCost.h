#pragma once
// How many embedded bitmaps FreeType loads to load one glyph's: a composite
// bitmap glyph (EBDT/CBDT image formats 8 and 9) is made of other glyphs'
// bitmaps, and FreeType loads each use of a component anew, so a font of a
// kilobyte whose glyph nests two uses 40 levels deep asks for 2^40 loads.
// FreeType is a system library and bounds only the depth (it refuses a
// glyph nested past MAX_DEPTH levels, which also ends a cycle), so the
// count is taken here, before FreeType is asked, from the font's own index
// (EBLC/CBLC) and component records (EBDT/CBDT), read through FreeType.
//
// The count is a GlyphComponentTally per strike. A glyph past the budget,
// in a cycle or nested past FreeType's depth, or whose records are out of
// their tables' bounds, is not to be loaded as a bitmap. One object serves
// one face.
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "velumo/graphics/GlyphComponentTally.h"

namespace velumo {

class BitmapGlyphCost {
public:
    // bitmaps (the glyph's own and every component use) FreeType may load for one glyph
    static constexpr uint32_t COMPONENT_BUDGET = GlyphComponentTally::COMPONENT_BUDGET;
    // FreeType's own nesting limit: it refuses a glyph whose bitmaps nest deeper
    static constexpr uint32_t MAX_DEPTH = 100;

    // false when loading `glyph`'s embedded bitmap at the face's active size
    // would take more than COMPONENT_BUDGET bitmap loads (or nests past
    // MAX_DEPTH, or its records are malformed); true for a face or size
    // without an EBLC/CBLC strike, and for a glyph the strike lacks
    bool within_budget(FT_Face face, uint32_t glyph);

private:
    struct Strike {
        size_t              record = 0; // offset of its size record in the index table
        GlyphComponentTally tally{MAX_DEPTH};
    };

    void read_tables(FT_Face face);
    // the glyph's image in the strike: its component glyph ids (none for an
    // image of pixels); false when the records are out of bounds
    bool components(FT_Face face, const Strike& strike, uint32_t glyph, std::vector<uint32_t>& ids) const;

    bool                 read_        = false;
    bool                 warned_      = false;
    std::vector<uint8_t> index_;          // EBLC, CBLC or bloc, whole
    FT_ULong             data_tag_    = 0; // EBDT, CBDT or bdat
    FT_ULong             data_length_ = 0;
    std::vector<Strike>  strikes_;
};

} // namespace velumo
