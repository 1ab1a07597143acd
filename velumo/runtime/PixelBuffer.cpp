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

namespace {

// The array of the sketch's own at its size, zeroed: the density-2 array, and
// the one it indexes while the canvas has another size
bool own_array(size_t count) {
    auto* own = new (std::nothrow) PackedColor[count]();
    if (own == nullptr) {
        error("'", "allocate_pixel_buffer", "' :: ", "could not allocate ", count, " pixels");
        return false;
    }
    pixels       = own;
    pixels_count = count;
    pixels_owned = true;
    return true;
}

int side(float size) { return size >= 1.0f && size < 2147483520.0f ? static_cast<int>(size) : 0; }

} // namespace

void allocate_pixel_buffer() {
    PGraphics* graphics = g.get();
    if (graphics == nullptr) {
        release_pixel_buffer();
        return;
    }
    const int    density = graphics->pixel_density >= 2 ? graphics->pixel_density : 1;
    const int    w       = side(width);
    const int    h       = side(height);
    const size_t count   = (w > 0 && h > 0) ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
    if (count == 0 || side(graphics->width) == 0 || side(graphics->height) == 0) {
        release_pixel_buffer();
        return;
    }
    // A fullscreen switch gives the sketch its new size at once, and the
    // canvas takes it when the window's change is heard: meanwhile the sketch
    // indexes an array of its own at its size, and the transfers between it
    // and the canvas are refused (SketchPixelTransfer.h).
    // (made anew each time: an owned array of the same count may hold a
    // picture of another shape, the density-2 array of the old size)
    if (side(graphics->width) != w || side(graphics->height) != h) {
        release_pixel_buffer();
        own_array(count);
        return;
    }
    // pixelDensity(2) asked of a window of density 1 leaves the canvas drawing at the sketch's size, into the array
    // it had, which the sketch was given at start-up before setup() asked: it keeps indexing that array (the
    // canvas's own array at density 2 cannot be made: the framebuffer has no room for it)
    if (density >= 2 && graphics->framebuffer_width == w && graphics->framebuffer_height == h &&
        graphics->pixels != nullptr && graphics->pixel_buffer_count == count) {
        release_pixel_buffer();
        pixels       = graphics->pixels;
        pixels_count = count;
        return;
    }
    const uint64_t own_words = static_cast<uint64_t>(count) * density * density;
    const bool     same_kind = density == 1 ? pixels == graphics->pixels : pixels_owned;
    if (pixels != nullptr && same_kind && pixels_count == count && graphics->pixels != nullptr &&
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
    own_array(count);
}

} // namespace velumo
