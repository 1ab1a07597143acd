// Mouse cursors: see Cursors.h.
#include "velumo/runtime/Cursors.h"

#include <SDL2/SDL.h>

#include <cmath>

#include "velumo/graphics/PImage.h"
#include "velumo/platform/PlatformCursor.h"
#include "velumo/platform/PlatformHints.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/PlatformSurface.h"
#include "velumo/runtime/Logging.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace velumo {

namespace {

SDL_Cursor* custom_cursor = nullptr;
SDL_Cursor* system_cursor_cache[6] = {};

platform::SystemCursor system_cursor_of(int kind) {
    switch (kind) {
    case CROSS: return platform::SystemCursor::Crosshair;
    case HAND: return platform::SystemCursor::Pointer;
    case MOVE: return platform::SystemCursor::Move;
    case TEXT: return platform::SystemCursor::Text;
    case WAIT: return platform::SystemCursor::Wait;
    default: return platform::SystemCursor::Default;
    }
}

// The cursor surface at one point per image pixel group, carrying the full
// image as its high-density variant; null (with the warning) on failure.
SDL_Surface* high_density_surface(SDL_Surface* full, int w, int h, float density) {
    const int scaled_w = std::max(1L, std::lroundf(static_cast<float>(w) / density));
    const int scaled_h = std::max(1L, std::lroundf(static_cast<float>(h) / density));
    SDL_Surface* scaled = platform::scale_surface(full, scaled_w, scaled_h, platform::ScaleMode::Linear);
    if (scaled == nullptr || !platform::add_surface_alternate_image(scaled, full)) {
        warning("set_cursor_image: failed to create high-density cursor image: ", platform::platform_error());
        platform::destroy_surface(scaled);
        platform::destroy_surface(full);
        return nullptr;
    }
    platform::destroy_surface(full); // the scaled surface holds it now
    platform::set_hint("SDL_MOUSE_DPI_SCALE_CURSORS", "1");
    return scaled;
}

} // namespace

void cursor(int kind) {
    if (static_cast<unsigned>(kind) > static_cast<unsigned>(WAIT)) {
        warning("cursor: unknown cursor kind (", kind, "); ignoring");
        return;
    }
    sdl_show_cursor(true);
    set_cursor_kind(kind);
}

void cursor(PImage* image, int hot_x, int hot_y, float density) {
    if (!(density > 0.0f)) {
        warning("cursor: density must be greater than 0 (", density, "); ignoring");
        return;
    }
    set_cursor_image(image, hot_x, hot_y, density);
}

void set_cursor_kind(int kind) {
    if (kind < ARROW || kind > WAIT) {
        warning("set_cursor_kind: unsupported cursor kind (", kind, ")");
        return;
    }
    SDL_Cursor*& slot = system_cursor_cache[kind - ARROW];
    if (slot == nullptr) slot = platform::create_system_cursor(system_cursor_of(kind));
    if (slot == nullptr) {
        warning("set_cursor_kind: failed to create system cursor: ", platform::platform_error());
        return;
    }
    platform::set_cursor(slot);
}

void set_cursor_image(PImage* image, int hot_x, int hot_y, float density) {
    if (image == nullptr || image->pixels == nullptr) {
        warning("set_cursor_image: image is null or has no pixel data");
        return;
    }
    const int    w       = static_cast<int>(image->width);
    const int    h       = static_cast<int>(image->height);
    SDL_Surface* surface = platform::create_surface_from(image->pixels, w, h, w * 4);
    if (surface == nullptr) {
        warning("set_cursor_image: failed to create SDL_Surface: ", platform::platform_error());
        return;
    }
    if (density != 1.0f) {
        surface = high_density_surface(surface, w, h, density);
        if (surface == nullptr) return;
        hot_x = static_cast<int>(std::lroundf(static_cast<float>(hot_x) / density));
        hot_y = static_cast<int>(std::lroundf(static_cast<float>(hot_y) / density));
    }
    SDL_Cursor* made = platform::create_color_cursor(surface, hot_x, hot_y);
    platform::destroy_surface(surface);
    if (made == nullptr) {
        warning("set_cursor_image: failed to create cursor: ", platform::platform_error());
        return;
    }
    platform::set_cursor(made);
    platform::destroy_cursor(custom_cursor);
    custom_cursor = made;
}

} // namespace velumo
