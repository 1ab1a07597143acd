#pragma once
// The SVG rasteriser: a parsed SVGImage into an anti-aliased RGBA bitmap.
//
// A scanline coverage rasteriser with five sample rows per pixel row and
// 10-bit fixed-point x. Strokes become outline polygons filled with the
// nonzero rule. The bitmap ends with straight alpha, and fully transparent
// pixels take the colour of their opaque neighbours so that filtering the
// image later does not darken its edges. It never logs.
#include <cstdint>

#include "velumo/graphics/svg/SVGImage.h"

namespace velumo {

struct SVGRasterizer;

// A rasteriser keeps its buffers between calls; null when memory runs out.
SVGRasterizer* svg_rasterizer_create();
void           svg_rasterizer_delete(SVGRasterizer* rasterizer); // null is accepted

// Draws `image` into `dst` (height rows of `stride` bytes, width RGBA pixels
// each); an image point (x, y) lands at (x * scale + tx, y * scale + ty).
void svg_rasterize(SVGRasterizer* rasterizer, const SVGImage* image, float tx, float ty, float scale,
                   unsigned char* dst, int width, int height, int stride);

} // namespace velumo
