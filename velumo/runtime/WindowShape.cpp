// Window shapes: see WindowShape.h.
#include "velumo/runtime/WindowShape.h"

#include "velumo/core/Logging.h"
#include "velumo/graphics/PImage.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/WindowShapeMask.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/Settings.h"

namespace velumo {

// A shape passes two gates: this function checks the setting and the mask, then `set_window_shape`
// checks the window itself before the platform applies the mask. Each refusal warns and leaves the
// current shape as it was.
void window_shape(PImage* mask, bool auto_scale) {
    if (!(shaped_window.is_set() && shaped_window.get())) {
        warning("window_shape: config.shaped_window(true) was not set in settings(). Call ignored.");
        return;
    }
    // Null pixels with a 0 x 0 size are the request to clear the shape.
    if (mask == nullptr) {
        set_window_shape(nullptr, 0, 0, auto_scale);
        return;
    }
    // Refused here because null pixels passed on would read as that request to clear.
    if (mask->pixels == nullptr) {
        warning("window_shape: mask has no pixel data (null pixels). Use loadImage() or ensure pixels are allocated.");
        return;
    }
    set_window_shape(mask->pixels, static_cast<int>(mask->width), static_cast<int>(mask->height), auto_scale);
}

void set_window_shape(const void* pixels, int mask_width, int mask_height, bool auto_scale) {
    platform::Window* window = get_sdl_window();
    if (window == nullptr) {
        warning("set_window_shape: no window registered");
        return;
    }
    // The flags come from the live window, since the setting alone does not show how the window
    // was created.
    if ((platform::get_window_flags(window) & platform::WINDOW_TRANSPARENT) == 0) {
        warning("set_window_shape: window not created transparent. Call config.shaped_window(true) in settings().");
        return;
    }
    platform::set_window_shape_from_mask(window, pixels, mask_width, mask_height, auto_scale);
}

} // namespace velumo
