// The glyph atlas of a PFont size record: the character set is shaped, each
// distinct glyph rendered once by FreeType into 8-bit coverage and packed
// row by row (see GlyphAtlas.h for the packing invariants and the size
// limit). A glyph that FreeType fails to load is recorded with zero size, so
// it is known to the atlas but draws nothing. The size that fits the limit is
// found from the glyphs' outline extents before anything is rendered, so a
// huge font size never renders (or allocates) a bitmap beyond the limit.
#include "velumo/graphics/GlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include "velumo/core/Logging.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/FontShaping.h"
#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/PFont.h"

namespace velumo {

int32_t font_atlas_side_limit() {
    int32_t limit = FONT_ATLAS_MAX_SIDE;
    if (GpuBackend* gpu = gpu_backend()) {
        const int32_t reported = gpu->max_texture_size();
        if (reported > 0 && reported < limit) {
            limit = AtlasPacker::INITIAL_WIDTH;
            while (limit * 2 <= reported) limit *= 2;
        }
    }
    return limit;
}

uint32_t next_power_of_two(uint32_t value) {
    uint32_t power = 1;
    while (power < value && power < 0x80000000u) power <<= 1;
    return power;
}

bool AtlasPacker::place(uint32_t w, uint32_t h, int32_t& x, int32_t& y) {
    // in 64 bits: a glyph size near 2^32 must not wrap into a small one
    const int64_t width  = w;
    const int64_t height = h;
    if (width + GAP > limit_ || height > limit_) return false;
    const int32_t needed    = static_cast<int32_t>(next_power_of_two(static_cast<uint32_t>(width + GAP)));
    const int32_t new_width = std::max(width_, needed);
    if (new_width > limit_) return false;
    const bool    same_row = cursor_x_ + width + GAP <= new_width;
    const int64_t top      = same_row ? row_top_ : static_cast<int64_t>(row_top_) + row_height_ + GAP;
    if (top + height > limit_) return false;

    width_ = new_width;
    if (same_row) {
        x = cursor_x_;
        y = row_top_;
        cursor_x_ += static_cast<int32_t>(width) + GAP;
    } else {
        row_top_    = static_cast<int32_t>(top);
        row_height_ = 0;
        x           = 0;
        y           = row_top_;
        cursor_x_   = static_cast<int32_t>(width) + GAP;
    }
    row_height_ = std::max(row_height_, static_cast<int32_t>(height));
    return true;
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

// Renders the outline a load left in the slot, as FT_LOAD_RENDER would have.
FT_Error render_slot(FT_GlyphSlot slot, FT_Int32 flags) {
    if ((flags & FT_LOAD_RENDER) == 0 || (flags & FT_LOAD_NO_SCALE) != 0 || slot->format == FT_GLYPH_FORMAT_BITMAP ||
        slot->format == FT_GLYPH_FORMAT_COMPOSITE) {
        return 0;
    }
    FT_Render_Mode mode = FT_LOAD_TARGET_MODE(flags);
    if (mode == FT_RENDER_MODE_NORMAL && (flags & FT_LOAD_MONOCHROME) != 0) mode = FT_RENDER_MODE_MONO;
    return FT_Render_Glyph(slot, mode);
}

// Loads a glyph as `flags` ask, paid from the font's GlyphLoadBudget: not
// at all once it is spent, and a glyph whose load spends it is dropped.
// Without the auto-hinter where a glyph of the face is over
// OutlineGlyphCost's budget, without hinting where the glyph is made of
// more outlines or points than it hints; not loaded when its outline is
// made of more outlines than OutlineGlyphCost allows, or the face's active
// size has an embedded bitmap for it that is made of more bitmaps than
// BitmapGlyphCost allows, or that declares a side past
// BITMAP_GLYPH_MAX_SIDE (unless the load asks for the outline alone): that
// is read first without decoding (FreeType reads a PNG glyph's header
// alone, and a composite glyph's own metrics).
// Rendering follows the load, so the pixels it adds to the budget are known.
bool load_glyph(FontData& data, uint32_t index, FT_Int32 flags) {
    GlyphLoadBudget::Meter meter(*data.loads, data.name);
    if (!meter.open()) return false;
    FT_Face face = data.face;
    if (!data.outline_cost.within_budget(face, index)) return false;
    if (FT_HAS_FIXED_SIZES(face) && (flags & FT_LOAD_NO_BITMAP) == 0 &&
        (!data.bitmap_cost.within_budget(face, index) ||
         (FT_Load_Glyph(face, index, FT_LOAD_SBITS_ONLY | FT_LOAD_BITMAP_METRICS_ONLY) == 0 &&
          (face->glyph->bitmap.width > BITMAP_GLYPH_MAX_SIDE || face->glyph->bitmap.rows > BITMAP_GLYPH_MAX_SIDE)))) {
        return false;
    }
    const FT_Int32 load_flags = data.outline_cost.load_flags(face, index, flags, *data.loads, data.name);
    if (FT_Load_Glyph(face, index, load_flags & ~FT_LOAD_RENDER) != 0 || !meter.within()) return false;
    if (render_slot(face->glyph, load_flags) != 0) return false;
    meter.rendered(uint64_t{face->glyph->bitmap.width} * face->glyph->bitmap.rows);
    return meter.within();
}

// A glyph's outline extent at the record's full pixel size, 26.6 units.
struct GlyphExtent {
    FT_Pos width  = 0;
    FT_Pos height = 0;
};

std::vector<GlyphExtent> glyph_extents(FontData& data, const std::vector<uint32_t>& indices) {
    std::vector<GlyphExtent> extents;
    extents.reserve(indices.size());
    for (const uint32_t index : indices) {
        GlyphExtent extent;
        if (load_glyph(data, index, FT_LOAD_DEFAULT)) {
            extent.width  = std::max<FT_Pos>(0, data.face->glyph->metrics.width);
            extent.height = std::max<FT_Pos>(0, data.face->glyph->metrics.height);
        }
        extents.push_back(extent);
    }
    return extents;
}

// the bitmap side of an extent rendered at ppem instead of full pixels, with
// two pixels to spare for the rounding of the outline to the pixel grid
uint32_t scaled_side(FT_Pos extent, FT_UInt ppem, FT_UInt full) {
    const double pixels = std::ceil(static_cast<double>(extent) / 64.0 * ppem / full) + 2.0;
    return pixels >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(pixels);
}

bool extents_fit(const std::vector<GlyphExtent>& extents, FT_UInt ppem, FT_UInt full, int32_t limit, int32_t width) {
    AtlasPacker packer(limit, width);
    int32_t     x = 0, y = 0;
    for (const GlyphExtent& extent : extents) {
        if (!packer.place(scaled_side(extent.width, ppem, full), scaled_side(extent.height, ppem, full), x, y)) {
            return false;
        }
    }
    return true;
}

// the largest pixel size below full whose glyphs fit rows as wide as the
// limit, by bisection; 1 when none does
FT_UInt largest_fitting_ppem(const std::vector<GlyphExtent>& extents, FT_UInt full, int32_t limit) {
    FT_UInt low = 1, high = full - 1, best = 1;
    while (low <= high) {
        const FT_UInt middle = low + (high - low) / 2;
        if (extents_fit(extents, middle, full, limit, limit)) {
            best = middle;
            low  = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return best;
}

// While alive, a FreeType size of its own at ppem pixels is the face's
// active size; then the record's size is active again. ppem 0: nothing changes.
class RasterSize {
public:
    RasterSize(FT_Face face, FT_Size record_size, FT_UInt ppem) : record_size_(record_size) {
        if (ppem == 0) return;
        if (FT_New_Size(face, &size_) != 0) {
            size_   = nullptr;
            usable_ = false;
            return;
        }
        FT_Activate_Size(size_);
        FT_Set_Pixel_Sizes(face, 0, ppem);
    }
    ~RasterSize() {
        if (size_ == nullptr) return;
        FT_Activate_Size(record_size_);
        FT_Done_Size(size_);
    }
    RasterSize(const RasterSize&)            = delete;
    RasterSize& operator=(const RasterSize&) = delete;

    // false when the smaller size could not be made: nothing may be rendered
    bool usable() const { return usable_; }

private:
    FT_Size record_size_;
    FT_Size size_   = nullptr;
    bool    usable_ = true;
};

// Renders the glyphs into the record's glyph map, placed by the packer, at
// raster_ppem pixels (0: the record's own size); returns how many were
// dropped because they did not fit (all of them when no size could be made).
size_t render_glyphs(FontData& data, FontSize& record, const std::vector<uint32_t>& indices, FT_UInt raster_ppem,
                     AtlasPacker& packer) {
    FT_Face face = data.face;
    record.glyphs.clear();
    const RasterSize raster(face, record.size, raster_ppem);
    size_t           dropped = 0;
    for (const uint32_t index : indices) {
        GlyphInfo  glyph;
        const bool rendered = raster.usable() && load_glyph(data, index, FT_LOAD_RENDER);
        if (rendered) {
            const FT_GlyphSlot slot = face->glyph;
            glyph.width  = slot->bitmap.width;
            glyph.rows   = slot->bitmap.rows;
            glyph.left   = slot->bitmap_left;
            glyph.top    = slot->bitmap_top;
        }
        if (raster.usable() && packer.place(glyph.width, glyph.rows, glyph.x, glyph.y)) {
            if (rendered) glyph.bitmap = copy_coverage(face->glyph->bitmap);
        } else {
            glyph = GlyphInfo{}; // known to the atlas, but draws nothing
            ++dropped;
        }
        record.glyphs.emplace(index, std::move(glyph));
    }
    return dropped;
}

float cap_height_of(FontData& data, int32_t ascent) {
    FT_Face     face = data.face;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version > 1 && os2->sCapHeight > 0) {
        return static_cast<float>(FT_MulFix(os2->sCapHeight, face->size->metrics.y_scale)) / 64.0f;
    }
    if (load_glyph(data, FT_Get_Char_Index(face, 'H'), FT_LOAD_NO_BITMAP)) {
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
    size->cap_height = cap_height_of(*font_data, size->ascent);

    const ShapedText      shaped = shape_text(font_data->buffer, size->hb_font, character_set);
    std::vector<uint32_t> indices; // distinct glyphs in shaping order
    {
        std::unordered_set<uint32_t> seen;
        for (unsigned int i = 0; i < shaped.count; ++i) {
            if (seen.insert(shaped.infos[i].codepoint).second) indices.push_back(shaped.infos[i].codepoint);
        }
    }

    // the usual atlas starts 512 wide and grows down; one near the limit
    // takes rows as wide as the limit, to use its whole area
    const int32_t limit = font_atlas_side_limit();
    const FT_UInt full  = metrics.y_ppem;
    FT_UInt       ppem  = full;
    int32_t       width = AtlasPacker::INITIAL_WIDTH;
    if (full > 1) {
        const std::vector<GlyphExtent> extents = glyph_extents(*font_data, indices);
        if (!extents_fit(extents, full, full, limit, width)) {
            width = limit;
            if (FT_IS_SCALABLE(face) && !extents_fit(extents, full, full, limit, width)) {
                ppem = largest_fitting_ppem(extents, full, limit);
            }
        }
    }

    // The estimate leaves room for hinting; should rendered glyphs still
    // overflow, a tenth smaller is tried a few times before glyphs are dropped.
    AtlasPacker packer(limit, width);
    size_t      dropped = 0;
    for (int attempt = 0;; ++attempt) {
        packer  = AtlasPacker(limit, width);
        dropped = render_glyphs(*font_data, *size, indices, ppem == full ? 0 : ppem, packer);
        if (dropped == 0 || ppem <= 1 || attempt == 4 || !FT_IS_SCALABLE(face)) break;
        ppem  = std::max<FT_UInt>(1, ppem * 9 / 10);
        width = limit;
    }
    // Glyphs rendered at the record's own size are not magnified, even when
    // that size is 0 pixels (a bitmap font without a strike of the size asked
    // for), where the ratio would be 0 / 0.
    size->raster_scale = ppem == full ? 1.0f : static_cast<float>(full) / static_cast<float>(ppem);
    if (ppem != full) {
        warning("PFont / glyphs of ", full, " pixels do not fit an atlas of ", limit, " x ", limit,
                " pixels: they are rendered at ", ppem, " pixels and magnified");
    }
    if (dropped != 0) {
        warning("PFont / ", dropped, " glyphs do not fit an atlas of ", limit, " x ", limit,
                " pixels and are not drawn");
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
