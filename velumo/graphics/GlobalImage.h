#pragma once
// Operations on the image part of the current graphics `g` (its pixel array
// as a PImage) as free functions: scaled copies, blends, filters, masks and
// regions. The forms without a source image work on `g` itself. Without `g`
// each logs "'name' :: graphics is null." and does nothing (the region
// `get` answers null). The one-pixel `get` and `set` and the transfers
// between the sketch's `pixels` and the surface live with the runtime, which
// owns that array (velumo/runtime/SketchPixelFunctions.h).
#include <vector>

#include "velumo/core/Color.h"

namespace velumo {

class PImage;

void copy(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
void copy(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
void blend(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode);
void blend(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode);
void filter(int mode);
void filter(int mode, float parameter);
void mask(const PImage* image);
void mask(const std::vector<PackedColor>& values);
// a new image of the region, owned by the caller
PImage* get(int x, int y, int w, int h);
void    set(int x, int y, PImage* image);

} // namespace velumo
