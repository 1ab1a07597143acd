// PFont::get_text_contours: the text is shaped on the record of pixel
// density 1 with guessed segment properties, and each glyph's unhinted
// outline is decomposed at the pen position (26.6 units, advanced by the
// shaped x_advance and y_advance; offsets are not used). Each outline glyph
// contributes an empty contour first, then one contour per closed path; a
// glyph over OutlineGlyphCost's budget contributes nothing, as does every
// glyph not yet loaded once the font's GlyphLoadBudget is spent.
//
// A glyph is loaded once for the font: its outline is kept (GlyphPath),
// so text drawn again costs no load; what is kept is held to
// PATH_CACHE_POINTS points, past which glyphs are loaded on each call.
#include "velumo/graphics/GlyphOutline.h"

#include <algorithm>
#include <vector>

#include "velumo/graphics/FontData.h"
#include "velumo/graphics/FontShaping.h"

namespace velumo {

namespace {

void append_point(OutlineContext& context, const FT_Vector* to, bool new_contour) {
    const float x = static_cast<float>(to->x) / 64.0f * context.scale;
    const float y = -(static_cast<float>(to->y) / 64.0f) * context.scale;
    if (new_contour || context.contours->empty()) context.contours->emplace_back();
    context.contours->back().emplace_back(x, y);
    context.last_x = x;
    context.last_y = y;
}

} // namespace

int outline_move_to(const FT_Vector* to, void* user) {
    append_point(*static_cast<OutlineContext*>(user), to, true);
    return 0;
}

int outline_line_to(const FT_Vector* to, void* user) {
    append_point(*static_cast<OutlineContext*>(user), to, false);
    return 0;
}

int outline_conic_to(const FT_Vector*, const FT_Vector* to, void* user) {
    append_point(*static_cast<OutlineContext*>(user), to, false);
    return 0;
}

int outline_cubic_to(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user) {
    append_point(*static_cast<OutlineContext*>(user), to, false);
    return 0;
}

namespace {

constexpr size_t PATH_CACHE_POINTS = size_t{1} << 20;

// The glyph's outline, loaded unhinted under the font's budget; null for
// a glyph that draws nothing. Kept in the data while its points fit.
const GlyphPath* glyph_path(FontData& data, uint32_t index, GlyphPath& scratch) {
    const auto found = data.paths.find(index);
    if (found != data.paths.end()) return found->second.outline ? &found->second : nullptr;
    GlyphLoadBudget::Meter meter(*data.loads, data.name);
    if (!meter.open()) return nullptr;
    GlyphPath path;
    FT_Face   face = data.face;
    if (data.outline_cost.within_budget(face, index) &&
        FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && meter.within()) {
        const FT_Outline& source = face->glyph->outline;
        const auto        points = static_cast<size_t>(std::max<int>(0, source.n_points));
        const auto        ends   = static_cast<size_t>(std::max<int>(0, source.n_contours));
        path.points.assign(source.points, source.points + points);
        path.tags.assign(source.tags, source.tags + points);
        path.contour_ends.assign(source.contours, source.contours + ends);
        path.flags   = source.flags;
        path.outline = true;
    }
    if (!meter.within()) return nullptr; // dropped, and not kept: the budget says it is missing
    if (data.path_points + path.points.size() > PATH_CACHE_POINTS) {
        scratch = std::move(path);
        return scratch.outline ? &scratch : nullptr;
    }
    data.path_points += path.points.size();
    const GlyphPath& kept = data.paths.emplace(index, std::move(path)).first->second;
    return kept.outline ? &kept : nullptr;
}

} // namespace

void PFont::get_text_contours(const std::string& text, TextContours& contours) {
    FontSize* size = get_font_size(1);
    if (size == nullptr) return;
    const ShapedText shaped = shape_text_guessing_properties(font_data->buffer, size->hb_font, text);

    FT_Outline_Funcs funcs{};
    funcs.move_to  = outline_move_to;
    funcs.line_to  = outline_line_to;
    funcs.conic_to = outline_conic_to;
    funcs.cubic_to = outline_cubic_to;
    funcs.shift    = 0;
    funcs.delta    = 0;

    float                  pen_x = 0.0f;
    float                  pen_y = 0.0f;
    GlyphPath              scratch;
    std::vector<FT_Vector> placed;
    for (unsigned int i = 0; i < shaped.count; ++i) {
        if (const GlyphPath* path = glyph_path(*font_data, shaped.infos[i].codepoint, scratch)) {
            OutlineContext context;
            context.contours = &contours;
            context.scale    = text_size / font_size;
            contours.emplace_back();

            // moved to the pen before it is decomposed, as FreeType halves
            // the sum of two control points in whole 26.6 units
            placed = path->points;
            for (FT_Vector& point : placed) {
                point.x += static_cast<FT_Pos>(pen_x);
                point.y += static_cast<FT_Pos>(pen_y);
            }
            FT_Outline outline{};
            outline.n_points   = static_cast<decltype(outline.n_points)>(placed.size());
            outline.n_contours = static_cast<decltype(outline.n_contours)>(path->contour_ends.size());
            outline.points     = placed.data();
            outline.tags       = const_cast<char*>(path->tags.data());
            outline.contours   = const_cast<short*>(path->contour_ends.data());
            outline.flags      = path->flags;
            FT_Outline_Decompose(&outline, &funcs, &context);
        }
        pen_x += static_cast<float>(shaped.positions[i].x_advance);
        pen_y += static_cast<float>(shaped.positions[i].y_advance);
    }
}

} // namespace velumo
