// The sketch pixel array: see PixelBuffer.h.
#include "velumo/runtime/PixelBuffer.h"

#include <new>

#include "velumo/core/Logging.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo {

void release_pixel_buffer() {
    if (pixels_owned) delete[] pixels;
    pixels       = nullptr;
    pixels_count = 0;
    pixels_owned = false;
}

void allocate_pixel_buffer() {
    PGraphics* graphics = g.get();
    if (graphics == nullptr) {
        release_pixel_buffer();
        return;
    }
    const int    density = graphics->pixel_density >= 2 ? graphics->pixel_density : 1;
    const int    w       = static_cast<int>(graphics->width);
    const int    h       = static_cast<int>(graphics->height);
    const size_t count   = (w > 0 && h > 0) ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
    if (count == 0) {
        release_pixel_buffer();
        return;
    }
    const uint64_t own_words = static_cast<uint64_t>(count) * density * density;
    if (pixels != nullptr && pixels_count == count && graphics->pixels != nullptr &&
        graphics->pixel_buffer_count == own_words) {
        return;
    }
    release_pixel_buffer();
    // after a change of the window's size nothing is drawn at the new size yet: the array is made, not read
    const bool made = graphics->window_resized_since_frame ? graphics->make_pixel_buffer()
                                                           : graphics->ensure_pixel_buffer();
    if (!made) return;
    if (density == 1) {
        pixels       = graphics->pixels;
        pixels_count = count;
        return;
    }
    auto* own = new (std::nothrow) PackedColor[count]();
    if (own == nullptr) {
        error("'", "allocate_pixel_buffer", "' :: ", "could not allocate ", count, " pixels");
        return;
    }
    pixels       = own;
    pixels_count = count;
    pixels_owned = true;
}

} // namespace velumo
