#pragma once
// Colour cursors made from image pixels (R, G, B, A bytes, w * 4 a row).
//
// At a density other than 1 the cursor is shown at w / density by
// h / density points and carries the full image as its high-density variant;
// the hot spot is given in image pixels and scaled the same way. Failures are
// logged ("set_cursor_image: ...") and answer null.
#include "velumo/platform/PlatformHandles.h"

namespace velumo::platform {

// The caller owns the cursor (destroy_cursor).
Cursor* create_image_cursor(const void* pixels, int w, int h, int hot_x, int hot_y, float density);

} // namespace velumo::platform
