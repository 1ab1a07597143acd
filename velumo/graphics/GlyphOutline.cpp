// PFont::get_text_contours: the text is shaped on the record of pixel
// density 1 with guessed segment properties, and each glyph's unhinted
// outline is decomposed at the pen position (26.6 units, advanced by the
// shaped x_advance and y_advance; offsets are not used). Each outline glyph
// contributes an empty contour first, then one contour per closed path; a
// glyph over OutlineGlyphCost's budget contributes nothing.
#include "velumo/graphics/GlyphOutline.h"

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

void PFont::get_text_contours(const std::string& text, TextContours& contours) {
    FontSize* size = get_font_size(1);
    if (size == nullptr) return;
    FT_Face          face   = font_data->face;
    const ShapedText shaped = shape_text_guessing_properties(font_data->buffer, size->hb_font, text);

    FT_Outline_Funcs funcs{};
    funcs.move_to  = outline_move_to;
    funcs.line_to  = outline_line_to;
    funcs.conic_to = outline_conic_to;
    funcs.cubic_to = outline_cubic_to;
    funcs.shift    = 0;
    funcs.delta    = 0;

    float pen_x = 0.0f;
    float pen_y = 0.0f;
    for (unsigned int i = 0; i < shaped.count; ++i) {
        const uint32_t index = shaped.infos[i].codepoint;
        if (font_data->outline_cost.within_budget(face, index) &&
            FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            OutlineContext context;
            context.contours = &contours;
            context.scale    = text_size / font_size;
            contours.emplace_back();

            const FT_Outline& source = face->glyph->outline;
            FT_Outline        copy{};
            if (FT_Outline_New(font_data->library, static_cast<FT_UInt>(source.n_points),
                               static_cast<FT_Int>(source.n_contours), &copy) == 0) {
                FT_Outline_Copy(&source, &copy);
                FT_Matrix identity{0x10000, 0, 0, 0x10000};
                FT_Outline_Transform(&copy, &identity);
                FT_Outline_Translate(&copy, static_cast<FT_Pos>(pen_x), static_cast<FT_Pos>(pen_y));
                FT_Outline_Decompose(&copy, &funcs, &context);
                FT_Outline_Done(font_data->library, &copy);
            }
        }
        pen_x += static_cast<float>(shaped.positions[i].x_advance);
        pen_y += static_cast<float>(shaped.positions[i].y_advance);
    }
}

} // namespace velumo
