// Image cursors: see ImageCursor.h.
#include "velumo/platform/ImageCursor.h"

#include <algorithm>
#include <cmath>

#include "velumo/core/Logging.h"
#include "velumo/platform/PlatformCursor.h"
#include "velumo/platform/PlatformHints.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/PlatformSurface.h"

namespace velumo::platform {

namespace {

// The cursor surface at one point per image pixel group, carrying the full
// image as its high-density variant; null (with the warning) on failure.
Surface* high_density_surface(Surface* full, int w, int h, float density) {
    // Clamping to 1 keeps a small image from rounding away: a width of 1 at density 4 gives 0.25,
    // which rounds to 0 and becomes 1, while 32 at density 2 gives 16.
    const int scaled_w = std::max(1L, std::lroundf(static_cast<float>(w) / density));
    const int scaled_h = std::max(1L, std::lroundf(static_cast<float>(h) / density));
    Surface* scaled = scale_surface(full, scaled_w, scaled_h, ScaleMode::Linear);
    if (scaled == nullptr || !add_surface_alternate_image(scaled, full)) {
        warning("set_cursor_image: failed to create high-density cursor image: ", platform_error());
        destroy_surface(scaled);
        // `full` is consumed on failure as well as on success, so the caller must not use or
        // destroy it after this call.
        destroy_surface(full);
        return nullptr;
    }
    destroy_surface(full); // the scaled surface holds it now
    set_hint(HINT_MOUSE_DPI_SCALE_CURSORS, "1");
    return scaled;
}

} // namespace

Cursor* create_image_cursor(const void* pixels, int w, int h, int hot_x, int hot_y, float density) {
    // `pixels` must hold h rows of w * 4 bytes with no padding between them.
    Surface* surface = create_surface_from(const_cast<void*>(pixels), w, h, w * 4);
    if (surface == nullptr) {
        warning("set_cursor_image: failed to create SDL_Surface: ", platform_error());
        return nullptr;
    }
    if (density != 1.0f) {
        surface = high_density_surface(surface, w, h, density);
        if (surface == nullptr) return nullptr;
        // Rounds to the nearest point, halves away from zero: a hot spot of 15 at density 2 is 7.5
        // and becomes 8.
        hot_x = static_cast<int>(std::lroundf(static_cast<float>(hot_x) / density));
        hot_y = static_cast<int>(std::lroundf(static_cast<float>(hot_y) / density));
    }
    Cursor* made = create_color_cursor(surface, hot_x, hot_y);
    // Released before the result is checked, so neither outcome leaves the surface behind.
    destroy_surface(surface);
    if (made == nullptr) {
        warning("set_cursor_image: failed to create cursor: ", platform_error());
        return nullptr;
    }
    return made;
}

} // namespace velumo::platform
