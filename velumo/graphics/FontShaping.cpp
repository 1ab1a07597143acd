// Shaping a text with HarfBuzz, and measuring and laying out one line of a
// PFont's atlas from the shaped glyphs.
//
// A glyph the atlas does not hold (its character was not in the font's
// character set) gets no quad but still advances the pen by its shaped
// x_advance, so unknown characters take their room instead of collapsing.
#include "velumo/graphics/FontShaping.h"

#include "velumo/graphics/FontData.h"
#include "velumo/graphics/PFont.h"

namespace velumo {

namespace {

// the four ligature and alternate features, each off over the whole buffer
const hb_feature_t* features_off() {
    // The array is static, so the pointer stays valid after the function returns.
    static const hb_feature_t features[4] = {
        {HB_TAG('l', 'i', 'g', 'a'), 0, 0, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
        {HB_TAG('d', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'a', 'l', 't'), 0, 0, HB_FEATURE_GLOBAL_END},
    };
    return features;
}

// Shapes the buffer's text in place: hb_shape replaces the characters by glyphs, so direction,
// script and language must be set before this call. The feature count 4 is the length of the array
// in features_off and has to change with it.
ShapedText finish_shaping(hb_buffer_t* buffer, hb_font_t* font) {
    hb_shape(font, buffer, features_off(), 4);
    ShapedText shaped;
    unsigned int position_count = 0;
    shaped.infos     = hb_buffer_get_glyph_infos(buffer, &shaped.count);
    shaped.positions = hb_buffer_get_glyph_positions(buffer, &position_count);
    // The smaller count wins, so an index below count is valid in both arrays.
    if (position_count < shaped.count) shaped.count = position_count;
    return shaped;
}

} // namespace

ShapedText shape_text(hb_buffer_t* buffer, hb_font_t* font, const std::string& text) {
    if (buffer == nullptr || font == nullptr) return {};
    // Clearing also resets direction, script and language, so they are set again for every text.
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.c_str(), -1, 0, -1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, hb_language_from_string("en", 2));
    return finish_shaping(buffer, font);
}

ShapedText shape_text_guessing_properties(hb_buffer_t* buffer, hb_font_t* font, const std::string& text) {
    if (buffer == nullptr || font == nullptr) return {};
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.c_str(), -1, 0, -1);
    // Guessing reads the characters already added, so it has to follow the add. The language comes
    // from the process locale, not from the text.
    hb_buffer_guess_segment_properties(buffer);
    return finish_shaping(buffer, font);
}

// ---- one line of a size record ----------------------------------------------------

float PFont::measure_line(FontSize* size, const std::string& line) {
    if (size == nullptr || !font_data) return 0.0f;
    FT_Activate_Size(size->size);
    const ShapedText shaped = shape_text(font_data->buffer, size->hb_font, line);
    float            width  = 0.0f;
    // Each advance is floored before it is added, just as layout_line moves its pen, so the width
    // equals that pen's final position. Three advances of 672 (10.5 pixels) give 30, not 31.
    for (unsigned int i = 0; i < shaped.count; ++i) width += static_cast<float>(whole_pixels(shaped.positions[i].x_advance));
    return width;
}

void PFont::layout_line(FontSize* size, const std::string& line, std::vector<GlyphQuad>& quads) {
    // Cleared ahead of the checks, so an early return leaves no quads of an earlier line.
    quads.clear();
    if (size == nullptr || !font_data) return;
    FT_Activate_Size(size->size);
    const ShapedText shaped = shape_text(font_data->buffer, size->hb_font, line);
    quads.reserve(shaped.count);
    const float atlas_w = static_cast<float>(size->atlas_width);
    const float atlas_h = static_cast<float>(size->atlas_height);
    const float ascent  = static_cast<float>(size->ascent);
    const float k       = size->raster_scale;
    float       pen     = 0.0f;
    for (unsigned int i = 0; i < shaped.count; ++i) {
        const hb_glyph_position_t& position = shaped.positions[i];
        auto found = size->glyphs.find(shaped.infos[i].codepoint);
        if (found != size->glyphs.end()) {
            const GlyphInfo& glyph  = found->second;
            // The shift rounds down for negative offsets too: -32, half a pixel to the left,
            // becomes -1.
            const float      x_off  = static_cast<float>(whole_pixels(position.x_offset));
            const float      y_off  = static_cast<float>(whole_pixels(position.y_offset));
            // Bearings and sizes are in atlas pixels and need k; pen and offsets are already in
            // record pixels. With pen 20, x_off 0, glyph.left 1, width 5 and k 2 the quad runs
            // from 22 to 32.
            const float      left   = pen + (x_off + static_cast<float>(glyph.left) * k);
            // y grows downward from the line's top and the baseline lies at ascent: ascent 12,
            // y_off 0, glyph.top 9 and k 1 give a top of 3.
            const float      top    = ascent - (y_off + static_cast<float>(glyph.top) * k);
            const float      right  = left + static_cast<float>(glyph.width) * k;
            const float      bottom = top + static_cast<float>(glyph.rows) * k;
            // Texture coordinates are fractions of the atlas, so k is not applied: x 16 in an
            // atlas 64 wide gives 0.25.
            const float      u0     = static_cast<float>(glyph.x) / atlas_w;
            const float      v0     = static_cast<float>(glyph.y) / atlas_h;
            const float      u1     = static_cast<float>(glyph.x + static_cast<int32_t>(glyph.width)) / atlas_w;
            const float      v1     = static_cast<float>(glyph.y + static_cast<int32_t>(glyph.rows)) / atlas_h;
            GlyphQuad        quad;
            quad.corners[0] = {left, top, u0, v0};
            quad.corners[1] = {right, top, u1, v0};
            quad.corners[2] = {right, bottom, u1, v1};
            quad.corners[3] = {left, bottom, u0, v1};
            quads.push_back(quad);
        }
        pen += static_cast<float>(whole_pixels(position.x_advance));
    }
}

} // namespace velumo
