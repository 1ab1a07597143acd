// Displays by id: see PlatformDisplays.h.
#include "velumo/platform/PlatformDisplays.h"

#include <SDL2/SDL.h>

namespace velumo::platform {

namespace {
// Answers queries about displays by turning an id into an SDL2 index, asking SDL2, and copying the
// result into the adapter's own structs. Ids are index + 1, so they follow SDL2's current
// numbering and nothing is cached here. The bool queries write their output argument only on
// success.
DisplayMode from_sdl2(DisplayID id, const SDL_DisplayMode& mode) {
    return DisplayMode{id, mode.w, mode.h, static_cast<float>(mode.refresh_rate)};
}
} // namespace

DisplayID display_id_from_index(int index) {
    return index < 0 ? 0 : static_cast<DisplayID>(index) + 1;
}

int display_index_from_id(DisplayID id) {
    // Id 1 gives index 0; id 0 gives -1, which no display has.
    return static_cast<int>(id) - 1;
}

std::vector<DisplayID> get_displays() {
    std::vector<DisplayID> ids;
    const int count = SDL_GetNumVideoDisplays();
    // SDL2 reports failure as a negative count, which skips the loop and leaves the list empty.
    for (int i = 0; i < count; ++i) ids.push_back(display_id_from_index(i));
    return ids;
}

DisplayID get_primary_display() {
    if (SDL_GetNumVideoDisplays() < 1) {
        // Sets the text only when video is down; otherwise SDL's own error stays in place.
        if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetError("video subsystem has not been initialized");
        return 0;
    }
    return display_id_from_index(0);
}

std::string get_display_name(DisplayID id) {
    const char* name = SDL_GetDisplayName(display_index_from_id(id));
    // A std::string must not be built from null, which SDL2 returns for a bad index such as the -1
    // of id 0.
    return name ? name : "";
}

bool get_current_display_mode(DisplayID id, DisplayMode& mode) {
    SDL_DisplayMode native{};
    if (id == 0 || SDL_GetCurrentDisplayMode(display_index_from_id(id), &native) != 0) return false;
    mode = from_sdl2(id, native);
    return true;
}

bool get_display_bounds(DisplayID id, DisplayRect& rect) {
    SDL_Rect bounds{};
    if (id == 0 || SDL_GetDisplayBounds(display_index_from_id(id), &bounds) != 0) return false;
    rect = DisplayRect{bounds.x, bounds.y, bounds.w, bounds.h};
    return true;
}

bool get_display_usable_bounds(DisplayID id, DisplayRect& rect) {
    SDL_Rect bounds{};
    if (id == 0 || SDL_GetDisplayUsableBounds(display_index_from_id(id), &bounds) != 0) return false;
    rect = DisplayRect{bounds.x, bounds.y, bounds.w, bounds.h};
    return true;
}

std::vector<DisplayMode> get_fullscreen_display_modes(DisplayID id) {
    std::vector<DisplayMode> modes;
    if (id == 0) return modes;
    const int index = display_index_from_id(id);
    const int count = SDL_GetNumDisplayModes(index);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode native{};
        // A mode that cannot be read is skipped, so the list may be shorter than count; the rest
        // keep SDL2's order.
        if (SDL_GetDisplayMode(index, i, &native) == 0) modes.push_back(from_sdl2(id, native));
    }
    return modes;
}

} // namespace velumo::platform
