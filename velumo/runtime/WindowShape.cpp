// Window shapes: see WindowShape.h.
#include "velumo/runtime/WindowShape.h"

#include <SDL2/SDL.h>

#include "velumo/graphics/PImage.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/PlatformSurface.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/runtime/Logging.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/Settings.h"

namespace velumo {

namespace {

SDL_Surface* full_window_surface(int pw, int ph) {
    SDL_Surface* surface = platform::create_surface(pw, ph);
    if (surface == nullptr) {
        warning("set_window_shape: failed to create reset surface: ", platform::platform_error());
        return nullptr;
    }
    platform::fill_surface(surface, 0, 0, 0, 255);
    return surface;
}

// The surface over the caller's mask pixels (read only).
SDL_Surface* mask_surface(const void* pixels, int mask_width, int mask_height) {
    SDL_Surface* surface = platform::create_surface_from(const_cast<void*>(pixels), mask_width, mask_height, mask_width * 4);
    if (surface == nullptr) warning("set_window_shape: failed to create source surface: ", platform::platform_error());
    return surface;
}

SDL_Surface* scaled_mask_surface(const void* pixels, int mask_width, int mask_height, int pw, int ph) {
    SDL_Surface* source = mask_surface(pixels, mask_width, mask_height);
    if (source == nullptr) return nullptr;
    if (mask_width == pw && mask_height == ph) return source;
    SDL_Surface* target = platform::create_surface(pw, ph);
    if (target == nullptr) {
        platform::destroy_surface(source);
        warning("set_window_shape: failed to create scaled surface: ", platform::platform_error());
        return nullptr;
    }
    if (!platform::blit_surface_scaled(source, target, platform::ScaleMode::Linear)) {
        warning("set_window_shape: scale failed: ", platform::platform_error());
    }
    platform::destroy_surface(source);
    return target;
}

} // namespace

void window_shape(PImage* mask, bool auto_scale) {
    if (!(shaped_window.is_set() && shaped_window.get())) {
        warning("window_shape: config.shaped_window(true) was not set in settings(). Call ignored.");
        return;
    }
    if (mask == nullptr) {
        set_window_shape(nullptr, 0, 0, auto_scale);
        return;
    }
    if (mask->pixels == nullptr) {
        warning("window_shape: mask has no pixel data (null pixels). Use loadImage() or ensure pixels are allocated.");
        return;
    }
    set_window_shape(mask->pixels, static_cast<int>(mask->width), static_cast<int>(mask->height), auto_scale);
}

void set_window_shape(const void* pixels, int mask_width, int mask_height, bool auto_scale) {
    SDL_Window* window = get_sdl_window();
    if (window == nullptr) {
        warning("set_window_shape: no window registered");
        return;
    }
    if ((platform::get_window_flags(window) & platform::WINDOW_TRANSPARENT) == 0) {
        warning("set_window_shape: window not created transparent. Call config.shaped_window(true) in settings().");
        return;
    }
    int pw = 0, ph = 0;
    if (!platform::get_window_size_in_pixels(window, &pw, &ph)) pw = ph = 0;

    SDL_Surface* surface = nullptr;
    if (pixels == nullptr) {
        surface = full_window_surface(pw, ph);
    } else if (auto_scale) {
        surface = scaled_mask_surface(pixels, mask_width, mask_height, pw, ph);
    } else if (mask_width != pw || mask_height != ph) {
        warning("set_window_shape: mask size (", mask_width, "x", mask_height, ") != window pixel size (", pw, "x", ph,
                "). Use auto_scale=true or resize mask.");
        return;
    } else {
        surface = mask_surface(pixels, mask_width, mask_height);
    }
    if (surface == nullptr) return;
    if (!platform::set_window_shape(window, surface)) {
        warning("set_window_shape: SDL_SetWindowShape failed: ", platform::platform_error());
    }
    platform::destroy_surface(surface);
}

} // namespace velumo
