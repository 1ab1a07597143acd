#pragma once
// Pixel surfaces: creation in the framework's pixel layout, scaling, and
// alternate images (a high-density variant kept with a surface).
//
// SDL2 surfaces have no alternate images; the adapter keeps them in a side
// table and holds a reference on each (SDL2's surface refcount), so an
// alternate lives as long as the surface it is attached to. Surfaces that
// may carry alternates must therefore be freed with destroy_surface, not
// with SDL_FreeSurface.
#include <cstdint>
#include <vector>
#include "velumo/platform/PlatformHandles.h"


namespace velumo::platform {

// Bytes R, G, B, A in memory: the layout of the framework's packed colours.
// The same number in SDL2 and the newer SDL.
inline constexpr uint32_t PIXELFORMAT_ABGR8888 = 0x16762004u;

// A surface's pixel memory as it lies: `pitch` bytes a row, w by h pixels.
struct SurfacePixels {
    void* data  = nullptr;
    int   w     = 0;
    int   h     = 0;
    int   pitch = 0;
};
SurfacePixels get_surface_pixels(Surface* surface); // all zero for null

enum class ScaleMode { Nearest, Linear };

Surface* create_surface(int w, int h); // ABGR8888, zeroed; null on failure
// A surface over pixels owned by the caller (ABGR8888); it must not outlive them.
Surface* create_surface_from(void* pixels, int w, int h, int pitch);
void         destroy_surface(Surface* surface); // null is fine; releases alternates

// A new ABGR8888 surface of w by h with the whole source scaled onto it
// (linear scaling through SDL2's bilinear stretch). Null on failure.
Surface* scale_surface(Surface* source, int w, int h, ScaleMode mode);
// Scales the whole source onto the whole target; both 32-bit, same format.
bool         blit_surface_scaled(Surface* source, Surface* target, ScaleMode mode);
Surface* convert_surface(Surface* source, uint32_t pixel_format); // new surface or null
bool         fill_surface(Surface* surface, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

bool                      add_surface_alternate_image(Surface* surface, Surface* image);
std::vector<Surface*> get_surface_alternate_images(Surface* surface);

} // namespace velumo::platform
