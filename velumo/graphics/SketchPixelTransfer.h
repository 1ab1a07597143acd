#pragma once
// What the global pixel functions do with a graphics object and the sketch
// pixel array: one-pixel get and set, and the transfers updatePixels
// (sketch array to surface) and loadPixels (surface to sketch array). The
// sketch array lives with the runtime (SketchGlobals.h), so it is handed in
// here as a view; the global functions pass `g` and the sketch's `pixels`,
// `pixels_count`, `width` and `height`.
//
// Below pixel density 2 the sketch array is the image part's own buffer;
// from density 2 on it is a separate array of width x height entries, and
// the image part's buffer holds density x density entries per sketch pixel.
#include <cstddef>

#include "velumo/core/Color.h"

namespace velumo {

class PGraphics;

struct SketchPixels {
    PackedColor* pixels = nullptr; // row by row, (int)width per row
    size_t       count  = 0;       // entries in pixels
    float        width  = 0;       // the sketch size in logical pixels
    float        height = 0;
};

// One pixel. Density below 2: the image part's array, coordinates inside
// its (int)width x (int)height. Density 2 or more, and below it while the
// canvas has another size than the sketch: the sketch array, coordinates
// inside the sketch's (int)width x (int)height (and its count); a null
// sketch array is reported. Outside: get gives 0 and set does
// nothing, at every density. Without a graphics: 0 / nothing.
PackedColor sketch_pixel_get(PGraphics* graphics, const SketchPixels& sketch, int x, int y);
void        sketch_pixel_set(PGraphics* graphics, const SketchPixels& sketch, int x, int y, PackedColor color);

// Both transfers are refused, with a line, while the canvas has another size
// than the sketch (a fullscreen switch the window has not carried out yet):
// the sketch's array then is not the canvas's picture.
//
// updatePixels(scale up): checks both arrays and the sketch size; from
// density 2 with scale_up, every sketch pixel becomes a density x density
// block of the image part's array, whose size is checked first; then the
// image part's array goes to the surface (upload_colorbuffer).
void sketch_pixels_update(PGraphics* graphics, const SketchPixels& sketch, bool scale_up);

// loadPixels(scale down, flag): the same checks, flush, then the surface is
// read into the sketch array (density 2 or more with scale_down) or into the
// image part's array (download_colorbuffer; flag = logical size).
void sketch_pixels_load(PGraphics* graphics, const SketchPixels& sketch, bool scale_down, bool logical_size);

} // namespace velumo
