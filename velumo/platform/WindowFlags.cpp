// Window flag translation: see WindowFlags.h.
#include "velumo/platform/WindowFlags.h"

#include <SDL2/SDL.h>

namespace velumo::platform {

namespace {

// Translates window flags between the newer numbering and SDL2's, walking one table of pairs in
// both directions for the flags that mean the same on each side. Fullscreen is tested separately
// in each function. A flag with neither a row nor such a test is dropped silently.
struct FlagPair {
    WindowFlags newer;
    uint32_t    sdl2;
};

// Flags whose meaning is the same on both sides; fullscreen is handled apart.
constexpr FlagPair kSameMeaning[] = {
    {WINDOW_OPENGL, SDL_WINDOW_OPENGL},
    {WINDOW_HIDDEN, SDL_WINDOW_HIDDEN},
    {WINDOW_BORDERLESS, SDL_WINDOW_BORDERLESS},
    {WINDOW_RESIZABLE, SDL_WINDOW_RESIZABLE},
    {WINDOW_MINIMIZED, SDL_WINDOW_MINIMIZED},
    {WINDOW_MAXIMIZED, SDL_WINDOW_MAXIMIZED},
    {WINDOW_MOUSE_GRABBED, SDL_WINDOW_MOUSE_GRABBED},
    {WINDOW_INPUT_FOCUS, SDL_WINDOW_INPUT_FOCUS},
    {WINDOW_MOUSE_FOCUS, SDL_WINDOW_MOUSE_FOCUS},
    {WINDOW_EXTERNAL, SDL_WINDOW_FOREIGN},
    {WINDOW_HIGH_PIXEL_DENSITY, SDL_WINDOW_ALLOW_HIGHDPI},
    {WINDOW_MOUSE_CAPTURE, SDL_WINDOW_MOUSE_CAPTURE},
    {WINDOW_ALWAYS_ON_TOP, SDL_WINDOW_ALWAYS_ON_TOP},
    {WINDOW_UTILITY, SDL_WINDOW_UTILITY},
    {WINDOW_TOOLTIP, SDL_WINDOW_TOOLTIP},
    {WINDOW_POPUP_MENU, SDL_WINDOW_POPUP_MENU},
    {WINDOW_KEYBOARD_GRABBED, SDL_WINDOW_KEYBOARD_GRABBED},
    {WINDOW_VULKAN, SDL_WINDOW_VULKAN},
    {WINDOW_METAL, SDL_WINDOW_METAL},
};

} // namespace

uint32_t to_sdl2_window_flags(WindowFlags flags) {
    uint32_t sdl2 = 0;
    // Fullscreen with always-on-top comes in as 0x10001: this line sets 0x1001, the table adds
    // 0x8000, and 0x9001 goes out.
    if (flags & WINDOW_FULLSCREEN) sdl2 |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    for (const FlagPair& pair : kSameMeaning) {
        if (flags & pair.newer) sdl2 |= pair.sdl2;
    }
    return sdl2;
}

// SDL2's shown bit, 0x4, has no row, so it is not mistaken for WINDOW_OCCLUDED, which has the same
// value here.
WindowFlags from_sdl2_window_flags(uint32_t sdl2_flags) {
    WindowFlags flags = 0;
    // both SDL2 fullscreen kinds carry the bit 0x1
    if (sdl2_flags & SDL_WINDOW_FULLSCREEN) flags |= WINDOW_FULLSCREEN;
    for (const FlagPair& pair : kSameMeaning) {
        if ((sdl2_flags & pair.sdl2) == pair.sdl2) flags |= pair.newer;
    }
    return flags;
}

} // namespace velumo::platform
