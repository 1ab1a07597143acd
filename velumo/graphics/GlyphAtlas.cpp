// The glyph atlas of a PFont size record: the character set is shaped, each
// distinct glyph rendered once by FreeType into 8-bit coverage and packed
// row by row (see GlyphAtlas.h for the packing invariants). A glyph that
// FreeType fails to load is recorded with zero size, so it is known to the
// atlas but draws nothing.
#include "velumo/graphics/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include "velumo/core/Logging.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/FontShaping.h"
#include "velumo/graphics/PFont.h"

namespace velumo {

uint32_t next_power_of_two(uint32_t value) {
    uint32_t power = 1;
    while (power < value && power < 0x80000000u) power <<= 1;
    return power;
}

void AtlasPacker::place(uint32_t w, uint32_t h, int32_t& x, int32_t& y) {
    const int32_t width  = static_cast<int32_t>(w);
    const int32_t height = static_cast<int32_t>(h);
    width_ = std::max(width_, static_cast<int32_t>(next_power_of_two(w + GAP)));
    if (cursor_x_ + width + GAP <= width_) {
        x = cursor_x_;
        y = row_top_;
        cursor_x_ += width + GAP;
    } else {
        row_top_ += row_height_ + GAP;
        row_height_ = 0;
        x           = 0;
        y           = row_top_;
        cursor_x_   = width + GAP;
    }
    row_height_ = std::max(row_height_, height);
}

int32_t AtlasPacker::height() const {
    const int32_t extent = row_top_ + row_height_;
    return extent == 0 ? 1 : static_cast<int32_t>(next_power_of_two(static_cast<uint32_t>(extent)));
}

namespace {

// the slot's bitmap as width x rows coverage bytes, whatever its pitch;
// 1-bit bitmaps become 0 or 255, other pixel modes and a missing buffer zeros
std::vector<uint8_t> copy_coverage(const FT_Bitmap& bitmap) {
    const size_t         width = bitmap.width;
    const size_t         rows  = bitmap.rows;
    std::vector<uint8_t> bytes(width * rows, 0);
    if (bitmap.buffer == nullptr) return bytes;
    for (size_t i = 0; i < rows; ++i) {
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(i) * bitmap.pitch;
        if (bitmap.pitch < 0) row = bitmap.buffer + static_cast<ptrdiff_t>(rows - 1 - i) * -bitmap.pitch;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(&bytes[i * width], row, width);
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (size_t j = 0; j < width; ++j) bytes[i * width + j] = (row[j >> 3] & (0x80 >> (j & 7))) ? 255 : 0;
        }
    }
    return bytes;
}

float cap_height_of(FT_Face face, int32_t ascent) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version > 1 && os2->sCapHeight > 0) {
        return static_cast<float>(FT_MulFix(os2->sCapHeight, face->size->metrics.y_scale)) / 64.0f;
    }
    if (FT_Load_Char(face, 'H', FT_LOAD_NO_BITMAP) == 0) {
        return static_cast<float>(face->glyph->metrics.horiBearingY) / 64.0f;
    }
    return static_cast<float>(ascent);
}

} // namespace

void PFont::build_atlas(FontSize* size, const std::string& character_set) {
    FT_Face face = font_data ? font_data->face : nullptr;
    if (face == nullptr || size->hb_font == nullptr) {
        error("font data not intizialized");
        return;
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    size->ascent     = static_cast<int32_t>(metrics.ascender >> 6);
    size->descent    = static_cast<int32_t>((-metrics.descender) >> 6);
    size->cap_height = cap_height_of(face, size->ascent);

    const ShapedText shaped = shape_text(font_data->buffer, size->hb_font, character_set);
    AtlasPacker      packer;
    for (unsigned int i = 0; i < shaped.count; ++i) {
        const uint32_t index = shaped.infos[i].codepoint;
        if (size->glyphs.count(index) != 0) continue; // the same glyph reached again
        GlyphInfo glyph;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            glyph.width  = slot->bitmap.width;
            glyph.rows   = slot->bitmap.rows;
            glyph.left   = slot->bitmap_left;
            glyph.top    = slot->bitmap_top;
            glyph.bitmap = copy_coverage(slot->bitmap);
        }
        packer.place(glyph.width, glyph.rows, glyph.x, glyph.y);
        size->glyphs.emplace(index, std::move(glyph));
    }

    size->atlas_width  = packer.width();
    size->atlas_height = packer.height();
    size->atlas.assign(static_cast<size_t>(size->atlas_width) * static_cast<size_t>(size->atlas_height), 0);
    for (const auto& [index, glyph] : size->glyphs) {
        if (glyph.width == 0) continue;
        for (uint32_t i = 0; i < glyph.rows; ++i) {
            uint8_t*       target = &size->atlas[static_cast<size_t>(glyph.y + static_cast<int32_t>(i)) * size->atlas_width + glyph.x];
            const uint8_t* source = &glyph.bitmap[static_cast<size_t>(i) * glyph.width];
            std::memcpy(target, source, glyph.width);
        }
    }
}

} // namespace velumo
