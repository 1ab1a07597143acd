// A HarfBuzz font over FreeType whose glyph loads pass the outline budget
// and are paid from the font's GlyphLoadBudget (see ShaperFont.h): hb-ft's
// font is the parent of one whose functions for extents, contour points
// and vertical origins (those hb-ft loads a glyph for) check the glyph and
// then ask the parent, under a meter; every other function is HarfBuzz's
// default, which asks the parent (advances, which hb-ft reads from the
// metrics tables without loading a glyph).
#include "velumo/graphics/ShaperFont.h"

#include <hb-ft.h>

#include "velumo/graphics/FontData.h"

namespace velumo {

namespace {

// the parent's answer for a glyph within the outline budget, while the
// font's loads are within theirs; false (no answer) otherwise
template <typename Ask>
hb_bool_t ask_within_budget(void* font_data, hb_codepoint_t glyph, Ask ask) {
    FontData&                    data = *static_cast<FontData*>(font_data);
    GlyphLoadBudget::Meter meter(*data.loads, data.name);
    return meter.open() && data.outline_cost.within_budget(data.face, glyph) && ask() && meter.within();
}

hb_bool_t shaper_glyph_extents(hb_font_t* font, void* font_data, hb_codepoint_t glyph, hb_glyph_extents_t* extents, void*) {
    return ask_within_budget(font_data, glyph,
                             [&] { return hb_font_get_glyph_extents(hb_font_get_parent(font), glyph, extents); });
}

hb_bool_t shaper_glyph_contour_point(hb_font_t* font, void* font_data, hb_codepoint_t glyph, unsigned int point_index,
                              hb_position_t* x, hb_position_t* y, void*) {
    return ask_within_budget(font_data, glyph, [&] {
        return hb_font_get_glyph_contour_point(hb_font_get_parent(font), glyph, point_index, x, y);
    });
}

hb_bool_t shaper_glyph_v_origin(hb_font_t* font, void* font_data, hb_codepoint_t glyph, hb_position_t* x, hb_position_t* y,
                         void*) {
    return ask_within_budget(font_data, glyph,
                             [&] { return hb_font_get_glyph_v_origin(hb_font_get_parent(font), glyph, x, y); });
}

hb_font_funcs_t* budgeted_funcs() {
    static hb_font_funcs_t* const funcs = [] {
        hb_font_funcs_t* made = hb_font_funcs_create();
        hb_font_funcs_set_glyph_extents_func(made, shaper_glyph_extents, nullptr, nullptr);
        hb_font_funcs_set_glyph_contour_point_func(made, shaper_glyph_contour_point, nullptr, nullptr);
        hb_font_funcs_set_glyph_v_origin_func(made, shaper_glyph_v_origin, nullptr, nullptr);
        hb_font_funcs_make_immutable(made);
        return made;
    }();
    return funcs;
}

} // namespace

hb_font_t* create_shaper_font(FontData& data) {
    hb_font_t* reader = hb_ft_font_create(data.face, nullptr);
    if (reader == nullptr || reader == hb_font_get_empty()) return nullptr;
    // hb-ft's own flags (unhinted) and outlines only: an embedded colour
    // bitmap would be decoded whole here, past the atlas's bound on its size
    hb_ft_font_set_load_flags(reader, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    hb_font_t* font = hb_font_create_sub_font(reader);
    hb_font_destroy(reader); // the sub-font holds it
    hb_font_set_funcs(font, budgeted_funcs(), &data, nullptr);
    return font;
}

} // namespace velumo
