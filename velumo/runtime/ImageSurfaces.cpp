// Image and surface conversions: see ImageSurfaces.h.
#include "velumo/runtime/ImageSurfaces.h"

#include <cstring>

#include "velumo/graphics/PImage.h"
#include "velumo/platform/PlatformSurface.h"

namespace velumo {

namespace {

// Copies or shares pixels between PImage and platform surfaces, four bytes a pixel. Image rows
// follow each other without gaps while a surface row may be padded to its pitch, so both copying
// directions go row by row. The two functions that start from an image pass this guard first,
// which also turns away sizes not above 0 after conversion to int.
bool has_pixels(const PImage* image) {
    return image != nullptr && image->pixels != nullptr && static_cast<int>(image->width) > 0 &&
           static_cast<int>(image->height) > 0;
}

} // namespace

platform::Surface* create_surface_from_image(PImage* image) {
    if (!has_pixels(image)) return nullptr;
    const int    w       = static_cast<int>(image->width);
    const int    h       = static_cast<int>(image->height);
    platform::Surface* surface = platform::create_surface(w, h);
    if (surface == nullptr) return nullptr;
    const platform::SurfacePixels pixels = platform::get_surface_pixels(surface);
    const auto*                   source = reinterpret_cast<const uint8_t*>(image->pixels);
    auto*                         target = static_cast<uint8_t*>(pixels.data);
    for (int y = 0; y < h; ++y) {
        // For w = 3 and a pitch of 16, row 2 is read at byte 24 and written at byte 32.
        std::memcpy(target + static_cast<size_t>(y) * pixels.pitch, source + static_cast<size_t>(y) * w * 4,
                    static_cast<size_t>(w) * 4);
    }
    return surface;
}

platform::Surface* create_surface_over_image(PImage* image) {
    if (!has_pixels(image)) return nullptr;
    const int w = static_cast<int>(image->width);
    // The pitch is w * 4 because image rows carry no padding.
    return platform::create_surface_from(image->pixels, w, static_cast<int>(image->height), w * 4);
}

PImage create_image_from_surface(platform::Surface* surface) {
    if (surface == nullptr) return PImage();
    // The conversion yields a second surface, so the caller's stays untouched and only the
    // converted one is destroyed here.
    platform::Surface* converted = platform::convert_surface(surface, platform::PIXELFORMAT_ABGR8888);
    if (converted == nullptr) return PImage();
    const platform::SurfacePixels pixels = platform::get_surface_pixels(converted);
    PImage                        image(pixels.w, pixels.h);
    if (image.pixels != nullptr) {
        const auto* source = static_cast<const uint8_t*>(pixels.data);
        auto*       target = reinterpret_cast<uint8_t*>(image.pixels);
        for (int y = 0; y < pixels.h; ++y) {
            std::memcpy(target + static_cast<size_t>(y) * pixels.w * 4,
                        source + static_cast<size_t>(y) * pixels.pitch, static_cast<size_t>(pixels.w) * 4);
        }
    }
    // Comes after the copy, as pixels.data points into this surface, and runs even when the image
    // got no pixel array.
    platform::destroy_surface(converted);
    return image;
}

} // namespace velumo
