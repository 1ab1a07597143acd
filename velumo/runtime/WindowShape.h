#pragma once
// Window shapes: the main window is visible only where a mask's alpha is
// not zero. Needs a window created transparent (the `shaped_window`
// setting); the mask is scaled linearly to the window's pixel size on
// request, else it must match that size exactly.
namespace velumo {

class PImage;

// A null mask makes the whole window visible again.
void window_shape(PImage* mask, bool auto_scale = true);
void set_window_shape(const void* pixels, int mask_width, int mask_height, bool auto_scale);

} // namespace velumo
