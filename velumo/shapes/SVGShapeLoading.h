#pragma once
// SVG files into PShape trees: one GROUP whose children are the visible
// drawn elements as polygons with contours (curves flattened, gradients as
// per-vertex colours), followed by the document's text as glyph outlines.
//
// Curves are flattened at a fixed 12 points per cubic segment whatever the
// shape's size or bezier detail, so the vertex count follows the number of
// segments alone. The group keeps the resolved file path so that
// PShape::rasterize can read the file again.
#include <cstdint>
#include <string>

#include "velumo/core/Color.h"
#include "velumo/shapes/PShape.h"

namespace velumo {

struct SVGGradient;
enum class SVGPaintType : int8_t;

inline constexpr int SVG_SHAPE_CURVE_DETAIL = 12;

// The path goes through dataPath. Owned result, or null after one error line.
PShape* load_svg_shape(const std::string& path);

// A gradient fill's colour at an image point: t from the gradient's
// transform (clamped for linear, the distance limited to 1 for radial),
// the stops interpolated, alpha times the opacity; white without stops.
// The spread method and the focal point are not used.
PackedColor svg_gradient_color_at(const SVGGradient& gradient, SVGPaintType type, float opacity, float x, float y);

// The font file SVG text falls back on in every later load; not checked here.
void set_svg_default_font(const std::string& font_file);

} // namespace velumo
