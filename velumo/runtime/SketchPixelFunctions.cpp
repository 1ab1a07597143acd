// The sketch's pixel functions; see SketchPixelFunctions.h.
#include "velumo/runtime/SketchPixelFunctions.h"

#include "velumo/graphics/SketchPixelTransfer.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo {

namespace {

// Built afresh for each call, so a transfer works with the current array, length and size even
// after the buffer was reallocated.
SketchPixels sketch_pixels() { return SketchPixels{pixels, pixels_count, width, height}; }

} // namespace

// `g` is handed on untested, so the null case is left to sketch_pixel_get.
PackedColor get(int x, int y) { return sketch_pixel_get(g.get(), sketch_pixels(), x, y); }

void set(int x, int y, PackedColor color) { sketch_pixel_set(g.get(), sketch_pixels(), x, y, color); }

void loadPixels(bool scale_down, bool logical_size) {
    sketch_pixels_load(g.get(), sketch_pixels(), scale_down, logical_size);
}

void updatePixels(bool scale_up) { sketch_pixels_update(g.get(), sketch_pixels(), scale_up); }

} // namespace velumo
