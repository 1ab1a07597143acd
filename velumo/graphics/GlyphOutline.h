#pragma once
// Glyph outlines as point contours for filled shapes (SVG text): the four
// callbacks PFont::get_text_contours hands to FT_Outline_Decompose.
//
// Every move starts a new contour; line, conic and cubic segments each add
// only their end point, so curves arrive as polygons through their on-curve
// points (no subdivision). A 26.6 point (px, py) becomes
// (px / 64 x scale, -(py / 64) x scale): pixels at the text size, y down.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "velumo/graphics/PFont.h"

namespace velumo {

struct OutlineContext {
    TextContours* contours = nullptr;
    float         last_x   = 0.0f; // the last point appended
    float         last_y   = 0.0f;
    float         scale    = 1.0f; // text_size / font_size
};

// each returns 0; user is an OutlineContext
int outline_move_to(const FT_Vector* to, void* user);
int outline_line_to(const FT_Vector* to, void* user);
int outline_conic_to(const FT_Vector* control, const FT_Vector* to, void* user);
int outline_cubic_to(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user);

} // namespace velumo
