#pragma once
// The HarfBuzz font of a size record: HarfBuzz reads glyphs through the
// face's FreeType size (hb-ft), and loads a glyph's outline itself where it
// needs its ink (a mark placed over its base by the base's extents, an
// anchor on a contour point, a vertical origin). Each of those loads asks
// the face's OutlineGlyphCost first, as every other reader of outlines does:
// a glyph over the budget has no extents, contour points or origin for the
// shaper, so a mark over it is placed as over a glyph without ink; so has
// every glyph once the font's GlyphLoadBudget is spent, the loads being
// paid from it.
// Advances are read from the metrics tables (hb-ft asks FreeType for them
// without hinting, which FreeType answers without loading the glyph).
#include <hb.h>

namespace velumo {

struct FontData;

// a new HarfBuzz font for the face's active size, or null; its glyph loads
// pass the data's outline budget, so the data must outlive it
hb_font_t* create_shaper_font(FontData& data);

} // namespace velumo
