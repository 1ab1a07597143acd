#pragma once
// The process-wide values every sketch sees: the main graphics `g` (kept
// with the drawing layer, see velumo/graphics/CurrentGraphics.h), the main
// audio device `a`, the sketch size and the sketch pixel array. Everything
// but `g` is plain main-thread data.
#include <cstddef>

#include "velumo/core/Color.h"
#include "velumo/graphics/CurrentGraphics.h"

namespace velumo {

class PAudio;

extern PAudio* a; // the main audio device; null when audio is off

extern float width;  // sketch size in logical pixels
extern float height;

extern PackedColor* pixels;          // the sketch pixel array (see allocate_pixel_buffer)
extern size_t       pixels_count;    // its length in words
extern bool         pixels_owned;    // true when the runtime allocated it (pixel density 2 or more)

} // namespace velumo
