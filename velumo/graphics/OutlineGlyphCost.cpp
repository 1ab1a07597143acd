// Counting a TrueType glyph's outline loads from its component records, as
// FreeType reads them (see OutlineGlyphCost.h).
#include "velumo/graphics/OutlineGlyphCost.h"

#include <algorithm>

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "velumo/core/Logging.h"

namespace velumo {

bool OutlineGlyphCost::components(FT_Face face, uint32_t glyph, std::vector<uint32_t>& ids) {
    ids.clear();
    // A glyph FreeType cannot read alone fails as fast when it is loaded
    // whole, before any component: one load, and no components.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_RECURSE) != 0) return true;
    // The slot belongs to the face and the next load overwrites it, so the ids are copied out
    // before another glyph is read.
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_COMPOSITE) return true;
    // past the budget the rest is not needed: the glyph is over already
    const FT_UInt count = std::min<FT_UInt>(slot->num_subglyphs, GlyphComponentTally::COMPONENT_BUDGET + 1);
    ids.reserve(count);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_Int    index = 0, arg1 = 0, arg2 = 0;
        FT_UInt   flags = 0;
        FT_Matrix transform{};
        // A negative index would become a huge glyph id in the cast below, so it ends the reading
        // as a failure.
        if (FT_Get_SubGlyph_Info(slot, i, &index, &flags, &arg1, &arg2, &transform) != 0 || index < 0) return false;
        ids.push_back(static_cast<uint32_t>(index));
    }
    return true;
}

void OutlineGlyphCost::read_tables(FT_Face face) {
    read_ = true;
    const auto length = [face](FT_ULong tag) {
        // Without a buffer and with a length of 0, FreeType only reports the table's size; a table
        // that is missing gives an error, which counts here as 0.
        FT_ULong bytes = 0;
        return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &bytes) == 0 ? bytes : 0;
    };
    glyf_ = length(TTAG_glyf) != 0;
    // FreeType's rule: a TrueType face with no font or control program and
    // no glyph instructions is auto-hinted
    const auto* maxp = static_cast<const TT_MaxProfile*>(FT_Get_Sfnt_Table(face, FT_SFNT_MAXP));
    auto_hinted_     = glyf_ && length(TTAG_fpgm) == 0 && length(TTAG_prep) == 0 &&
                   (maxp == nullptr || maxp->maxSizeOfInstructions == 0);
}

void OutlineGlyphCost::warn(uint32_t glyph) {
    if (warned_) return;
    warned_ = true;
    warning("PFont / glyph ", glyph, " is made of more than ", COMPONENT_BUDGET, " outlines or nests deeper than ",
            MAX_DEPTH, " levels: it is not drawn");
}

bool OutlineGlyphCost::within_budget(FT_Face face, uint32_t glyph) {
    if (face == nullptr) return true;
    // The table facts are read on first use and kept, which is why one object must not be shared
    // between faces.
    if (!read_) read_tables(face);
    if (!glyf_) return true;
    // The tally walks the nesting and calls back for a component list when it needs one, so this
    // class only supplies the reading.
    const bool within =
        tally_.within_budget(glyph, [face](uint32_t id, std::vector<uint32_t>& ids) { return components(face, id, ids); });
    if (!within) warn(glyph);
    return within;
}

bool OutlineGlyphCost::auto_hinter_safe(FT_Face face, GlyphLoadBudget& contents, const std::string& font) {
    if (face == nullptr) return true;
    if (!read_) read_tables(face);
    if (!auto_hinted_) return true;
    // The callback is within_budget itself, so a glyph found over the budget here uses up the
    // face's one warning, even if no text asked for that glyph.
    return contents.auto_hinter_safe(face->face_index, static_cast<uint32_t>(std::max<FT_Long>(0, face->num_glyphs)),
                                     [this, face](uint32_t glyph) { return within_budget(face, glyph); }, font);
}

uint32_t OutlineGlyphCost::points(FT_Face face, uint32_t glyph) {
    const auto found = points_.find(glyph);
    if (found != points_.end()) return found->second;
    uint32_t count = 0;
    // Unscaled loading gives the count without depending on the active size, and a composite's
    // outline arrives with its components' points merged in. A glyph that fails to load or has no
    // outline is stored as 0 and not tried again.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        count = static_cast<uint32_t>(std::max<int>(0, face->glyph->outline.n_points));
    }
    points_.emplace(glyph, count);
    return count;
}

FT_Int32 OutlineGlyphCost::load_flags(FT_Face face, uint32_t glyph, FT_Int32 flags, GlyphLoadBudget& contents,
                                      const std::string& font) {
    if (face == nullptr) return flags;
    if (!read_) read_tables(face);
    // The load count is tested first, so a glyph already over it is spared the extra load in
    // points. Both limits are inclusive: 64 loads and 2048 points stay hinted, 65 or 2049 do not.
    // That extra load replaces the face's glyph slot, so ask for the flags before loading the
    // glyph to be used.
    if (glyf_ && (flags & FT_LOAD_NO_HINTING) == 0 &&
        (tally_.loads(glyph) > HINTED_LOAD_BUDGET || points(face, glyph) > HINTED_POINT_BUDGET)) {
        flags |= FT_LOAD_NO_HINTING;
    }
    return hinted_flags(face, flags, contents, font);
}

} // namespace velumo
