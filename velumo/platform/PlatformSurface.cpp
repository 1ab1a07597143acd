// Pixel surfaces: see PlatformSurface.h.
#include "velumo/platform/PlatformSurface.h"

#include <SDL2/SDL.h>

#include <unordered_map>

namespace velumo::platform {

namespace {

// surface -> its alternate images, each holding one reference
std::unordered_map<SDL_Surface*, std::vector<SDL_Surface*>>& alternates() {
    static std::unordered_map<SDL_Surface*, std::vector<SDL_Surface*>> table;
    return table;
}

} // namespace

SDL_Surface* create_surface(int w, int h) {
    if (w < 0 || h < 0) {
        SDL_SetError("invalid surface size %dx%d", w, h);
        return nullptr;
    }
    return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, PIXELFORMAT_ABGR8888);
}

SDL_Surface* create_surface_from(void* pixels, int w, int h, int pitch) {
    // Null pixels pass only when a side is 0, as there is then no pixel to read.
    if (w < 0 || h < 0 || (pixels == nullptr && w > 0 && h > 0)) {
        SDL_SetError("invalid surface source");
        return nullptr;
    }
    return SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, PIXELFORMAT_ABGR8888);
}

SurfacePixels get_surface_pixels(Surface* surface) {
    if (surface == nullptr) return {};
    return {surface->pixels, surface->w, surface->h, surface->pitch};
}

void destroy_surface(SDL_Surface* surface) {
    if (surface == nullptr) return;
    // Only the call that gives up the last reference lets the alternates go; an earlier one merely
    // lowers the count in SDL_FreeSurface.
    if (surface->refcount <= 1) {
        auto found = alternates().find(surface);
        if (found != alternates().end()) {
            // The list is moved out and its entry erased before the images are destroyed, because
            // an image may have alternates of its own and the recursion then changes this same
            // table. The entry must also be gone before the surface is freed: a later surface at
            // the same address would otherwise inherit it.
            std::vector<SDL_Surface*> images = std::move(found->second);
            alternates().erase(found);
            for (SDL_Surface* image : images) destroy_surface(image);
        }
    }
    SDL_FreeSurface(surface);
}

bool blit_surface_scaled(SDL_Surface* source, SDL_Surface* target, ScaleMode mode) {
    if (source == nullptr || target == nullptr) {
        SDL_SetError("null surface");
        return false;
    }
    if (mode == ScaleMode::Linear) return SDL_SoftStretchLinear(source, nullptr, target, nullptr) == 0;
    return SDL_SoftStretch(source, nullptr, target, nullptr) == 0;
}

SDL_Surface* convert_surface(SDL_Surface* source, uint32_t pixel_format) {
    if (source == nullptr) {
        SDL_SetError("null surface");
        return nullptr;
    }
    return SDL_ConvertSurfaceFormat(source, pixel_format, 0);
}

SDL_Surface* scale_surface(SDL_Surface* source, int w, int h, ScaleMode mode) {
    if (source == nullptr || w <= 0 || h <= 0) {
        SDL_SetError("invalid scale request");
        return nullptr;
    }
    // the stretchers want both sides in one 32-bit format
    SDL_Surface* converted = nullptr;
    SDL_Surface* input     = source;
    // The source itself is never changed: another format is converted into a temporary copy, which
    // is freed below whether the scaling worked or not.
    if (source->format->format != PIXELFORMAT_ABGR8888) {
        converted = convert_surface(source, PIXELFORMAT_ABGR8888);
        if (converted == nullptr) return nullptr;
        input = converted;
    }
    SDL_Surface* scaled = create_surface(w, h);
    if (scaled != nullptr && !blit_surface_scaled(input, scaled, mode)) {
        SDL_FreeSurface(scaled);
        scaled = nullptr;
    }
    if (converted) SDL_FreeSurface(converted);
    return scaled;
}

bool fill_surface(SDL_Surface* surface, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (surface == nullptr) {
        SDL_SetError("null surface");
        return false;
    }
    // The colour is packed for the surface's own format and overwrites the pixels, alpha included,
    // without blending.
    return SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, r, g, b, a)) == 0;
}

bool add_surface_alternate_image(SDL_Surface* surface, SDL_Surface* image) {
    // A surface holding a reference on itself would stay at count 2, and one destroy_surface would
    // only bring it to 1 and free nothing.
    if (surface == nullptr || image == nullptr || surface == image) {
        SDL_SetError("invalid alternate image");
        return false;
    }
    // The caller keeps its own reference: an image at count 1 goes to 2, the caller's
    // destroy_surface brings it back to 1, and the end of the surface frees it. An image added
    // twice is held twice and released twice.
    ++image->refcount;
    alternates()[surface].push_back(image);
    return true;
}

std::vector<SDL_Surface*> get_surface_alternate_images(SDL_Surface* surface) {
    auto found = alternates().find(surface);
    if (found == alternates().end()) return {};
    // The vector is a copy, but the images gain no reference: they are borrowed from the surface's
    // hold on them.
    return found->second;
}

} // namespace velumo::platform
