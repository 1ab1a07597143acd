#pragma once
// Applying a mask to a shaped window: the window is visible where the mask's
// alpha is not zero. The mask is R, G, B, A bytes, mask_width * 4 a row; it
// is scaled to the window's pixel size when `auto_scale` is set and must
// match it otherwise. A null mask makes the whole window visible again.
// Failures are logged ("set_window_shape: ..."), nothing is thrown.
#include "velumo/platform/PlatformHandles.h"

namespace velumo::platform {

void set_window_shape_from_mask(Window* window, const void* pixels, int mask_width, int mask_height, bool auto_scale);

} // namespace velumo::platform
