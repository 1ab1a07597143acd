#pragma once
// SVG files into bitmaps: `loadSVGImage` rasterises a drawing at a chosen
// scale into a new PImage sized to the drawing.
//
// Sizes come from the file, so they are checked before anything is
// allocated: a side that is not finite or exceeds SVG_MAX_IMAGE_SIDE pixels
// is refused with the usual error line and a null result.
#include <string>

#include "velumo/graphics/PImage.h"

namespace velumo {

struct SVGImage;

inline constexpr int SVG_MAX_IMAGE_SIDE = 16384;

// One rasterisation of a parsed image into a new image owned by the caller:
// an image point (x, y) lands at (x * scale + tx, y * scale + ty). Null (and
// no message) when a side is 0 or below or above SVG_MAX_IMAGE_SIDE, the
// image is null, or memory runs out.
PImage* svg_rasterize_to_image(const SVGImage* image, int width, int height, float scale, float tx, float ty);

// The path goes through dataPath; a scale of 0 or below means 1. Logs one
// error line and returns null on failure.
PImage* loadSVGImage(const std::string& path, float scale = 1.0f);

} // namespace velumo
