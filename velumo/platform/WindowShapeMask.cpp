// Window shape masks: see WindowShapeMask.h.
#include "velumo/platform/WindowShapeMask.h"

#include "velumo/core/Logging.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/PlatformSurface.h"
#include "velumo/platform/PlatformWindow.h"

namespace velumo::platform {

namespace {

// Builds a surface of the window's pixel size and hands it to the window as its shape. The surface
// is an opaque one when there is no mask, the mask itself when the sizes agree, or a scaled copy.
// The helpers log their own failures and return null, and whoever receives a surface from them
// must destroy it.
Surface* full_window_surface(int pw, int ph) {
    Surface* surface = create_surface(pw, ph);
    if (surface == nullptr) {
        warning("set_window_shape: failed to create reset surface: ", platform_error());
        return nullptr;
    }
    // Alpha 255 is what keeps every pixel visible; the black colour plays no part.
    fill_surface(surface, 0, 0, 0, 255);
    return surface;
}

// The surface over the caller's mask pixels (read only).
Surface* mask_surface(const void* pixels, int mask_width, int mask_height) {
    Surface* surface = create_surface_from(const_cast<void*>(pixels), mask_width, mask_height, mask_width * 4);
    if (surface == nullptr) warning("set_window_shape: failed to create source surface: ", platform_error());
    return surface;
}

Surface* scaled_mask_surface(const void* pixels, int mask_width, int mask_height, int pw, int ph) {
    Surface* source = mask_surface(pixels, mask_width, mask_height);
    if (source == nullptr) return nullptr;
    // A mask that already fits is returned unscaled, so the caller owns one surface whichever way
    // this function ends.
    if (mask_width == pw && mask_height == ph) return source;
    Surface* target = create_surface(pw, ph);
    if (target == nullptr) {
        destroy_surface(source);
        warning("set_window_shape: failed to create scaled surface: ", platform_error());
        return nullptr;
    }
    if (!blit_surface_scaled(source, target, ScaleMode::Linear)) {
        warning("set_window_shape: scale failed: ", platform_error());
    }
    destroy_surface(source);
    return target;
}

} // namespace

void set_window_shape_from_mask(Window* window, const void* pixels, int mask_width, int mask_height, bool auto_scale) {
    int pw = 0, ph = 0;
    // A failed size query counts as 0 x 0, so without auto_scale a mask of a real size is refused
    // below.
    if (!get_window_size_in_pixels(window, &pw, &ph)) pw = ph = 0;

    Surface* surface = nullptr;
    if (pixels == nullptr) {
        surface = full_window_surface(pw, ph);
    } else if (auto_scale) {
        surface = scaled_mask_surface(pixels, mask_width, mask_height, pw, ph);
    } else if (mask_width != pw || mask_height != ph) {
        // A 200 x 100 mask on a 400 x 200 window stops here, and the window keeps the shape it
        // had.
        warning("set_window_shape: mask size (", mask_width, "x", mask_height, ") != window pixel size (", pw, "x", ph,
                "). Use auto_scale=true or resize mask.");
        return;
    } else {
        surface = mask_surface(pixels, mask_width, mask_height);
    }
    if (surface == nullptr) return;
    if (!set_window_shape(window, surface)) {
        warning("set_window_shape: SDL_SetWindowShape failed: ", platform_error());
    }
    // Released whether or not the shape was accepted, since each branch above made a surface of
    // its own.
    destroy_surface(surface);
}

} // namespace velumo::platform
