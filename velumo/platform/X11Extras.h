#pragma once
#include "velumo/platform/PlatformHandles.h"
// The two window features SDL2 lacks on X11 and the adapter adds with Xlib:
// an ARGB visual for transparent windows and window shapes (XShape).
// Other video drivers answer "not available" (0 / false with an error text).


namespace velumo::platform {

// A 32-bit TrueColor visual id of the default screen, 0 when there is none
// or the video driver is not X11. Looked up once.
unsigned long find_argb_visual_id();

// Sets the window's bounding shape to the pixels of the surface whose alpha
// is non-zero (null: the whole window). The surface is read at its own size.
bool apply_x11_shape(Window* window, Surface* shape);

} // namespace velumo::platform
