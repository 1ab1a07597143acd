// Mouse cursors: see PlatformCursor.h.
#include "velumo/platform/PlatformCursor.h"

#include <SDL2/SDL.h>

#include <unordered_map>

#include "velumo/platform/PlatformSurface.h"

namespace velumo::platform {

namespace {

// Makes, sets, shows and frees SDL2 cursors, and remembers the size and hot spot of colour cursors
// in a table keyed by cursor pointer. create_color_cursor adds an entry once SDL has made the
// cursor, get_color_cursor_info copies it out, and destroy_cursor drops it. The table and the
// system cursor count have no lock, so calls must not overlap between threads.
std::unordered_map<SDL_Cursor*, ColorCursorInfo>& color_cursors() {
    static std::unordered_map<SDL_Cursor*, ColorCursorInfo> table;
    return table;
}

// Counts successful creations only and never goes down, not even when destroy_cursor frees a
// system cursor.
int system_cursor_count = 0;

SDL_SystemCursor to_sdl2(SystemCursor kind) {
    switch (kind) {
    case SystemCursor::Default: return SDL_SYSTEM_CURSOR_ARROW;
    case SystemCursor::Text: return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case SystemCursor::Progress: return SDL_SYSTEM_CURSOR_WAITARROW;
    case SystemCursor::Move: return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::NotAllowed: return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::Pointer: return SDL_SYSTEM_CURSOR_HAND;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}

} // namespace

SDL_Cursor* create_system_cursor(SystemCursor kind) {
    SDL_Cursor* cursor = SDL_CreateSystemCursor(to_sdl2(kind));
    if (cursor) ++system_cursor_count;
    return cursor;
}

SDL_Cursor* create_color_cursor(SDL_Surface* surface, int hot_x, int hot_y) {
    if (surface == nullptr) {
        SDL_SetError("null cursor surface");
        return nullptr;
    }
    // Valid hot spots run from 0 to size - 1: a surface 32 wide takes x = 31 and refuses 32.
    if (hot_x < 0 || hot_y < 0 || hot_x >= surface->w || hot_y >= surface->h) {
        SDL_SetError("cursor hot spot doesn't lie within cursor");
        return nullptr;
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
    if (cursor == nullptr) return nullptr;
    ColorCursorInfo info{surface->w, surface->h, hot_x, hot_y, 0, 0, 0};
    const auto images    = get_surface_alternate_images(surface);
    info.alternate_count = static_cast<int>(images.size());
    if (!images.empty()) {
        info.alternate_w = images.front()->w;
        info.alternate_h = images.front()->h;
    }
    // Assignment replaces an entry already stored under the same address.
    color_cursors()[cursor] = info;
    return cursor;
}

bool set_cursor(SDL_Cursor* cursor) {
    // SDL2 takes a null cursor as a request to redraw the current one, so null is refused before
    // it gets there.
    if (cursor == nullptr) {
        SDL_SetError("null cursor");
        return false;
    }
    SDL_SetCursor(cursor);
    return true;
}

void destroy_cursor(SDL_Cursor* cursor) {
    if (cursor == nullptr) return;
    // The entry goes first, since SDL may reuse the freed address for another cursor. System
    // cursors have no entry, and erase then does nothing.
    color_cursors().erase(cursor);
    SDL_FreeCursor(cursor);
}

bool show_cursor(bool show) {
    return SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE) >= 0;
}

bool cursor_visible() {
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

bool get_color_cursor_info(SDL_Cursor* cursor, ColorCursorInfo& info) {
    auto found = color_cursors().find(cursor);
    if (found == color_cursors().end()) return false;
    info = found->second;
    return true;
}

int system_cursors_created() {
    return system_cursor_count;
}

} // namespace velumo::platform
