#pragma once
// SVG text into shapes: the `text` and `tspan` elements of a document laid
// out with a PFont as glyph outlines, one filled polygon per text run, added
// to the group that load_svg_shape built from the geometry.
//
// The SVG parser knows no text, so this walks the XML tree on its own and
// keeps only what text needs: the first function of each "transform" and the
// nearest "fill". A font family is taken only as a plain file name under the
// data folder (no folders, no ".."), so a file cannot point the loader at an
// arbitrary path; anything else falls back on `svg_default_font`. The walk
// stops descending at SVG_TEXT_MAX_DEPTH levels with one warning.
#include <array>
#include <string>

#include "velumo/data/xml/XML.h"
#include "velumo/graphics/PFont.h"
#include "velumo/shapes/PShape.h"

namespace velumo {

// 3 x 3, column by column: (x, y) maps to (m0 x + m3 y + m6, m1 x + m4 y + m7)
using Mat3 = std::array<float, 9>;

inline constexpr Mat3 MAT3_IDENTITY{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr int  SVG_TEXT_MAX_DEPTH = 256;

// red, green, blue, alpha in 0..1
using SVGTextColor = std::array<float, 4>;

// The font file text falls back on when a family does not resolve; empty
// at start. Set through set_svg_default_font.
extern std::string svg_default_font;

// The first function of a "transform" attribute: translate, scale or matrix;
// anything else (rotate, skew, unreadable text) is the identity.
Mat3 svg_text_parse_transform(const std::string& text);

// Adds the text shapes at and below the node to the group, in document order.
void svg_add_text(const XML& node, const Mat3& parent, const std::string& inherited_fill, PShape* group);

// One run as a filled polygon whose first kept contour is the outline and
// every further one a contour; null without a font or text, or when the
// glyphs give no outline.
PShape* svg_text_to_shape(PFont* font, const std::string& text, const Mat3& transform, const SVGTextColor& color,
                          float size, float x, float y);

// "#rgb" and "#rrggbb" forms and five exact colour names; the default otherwise.
SVGTextColor svg_parse_text_color(const std::string& text, const SVGTextColor& fallback);

} // namespace velumo
