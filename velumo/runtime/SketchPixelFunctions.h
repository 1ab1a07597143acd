#pragma once
// The sketch's pixel functions: one pixel of the sketch's `pixels` by
// coordinates, and the transfers between that array and the surface of `g`.
// They sit with the runtime because the array is the runtime's
// (SketchGlobals.h); the work itself is the graphics core's
// (velumo/graphics/SketchPixelTransfer.h).
//
// Coordinates outside the sketch read 0 and write nothing at every pixel
// density; without `g` nothing happens and `get` answers 0.
#include "velumo/core/Color.h"

namespace velumo {

PackedColor get(int x, int y);
void        set(int x, int y, PackedColor color);

// Surface to `pixels`. From pixel density 2, scale_down reads the surface at
// sketch size straight into `pixels`; otherwise it lands in g's own array.
void loadPixels(bool scale_down = true, bool logical_size = true);
// `pixels` to the surface; from density 2, scale_up spreads every sketch
// pixel over its density x density block first.
void updatePixels(bool scale_up = true);

} // namespace velumo
