#pragma once
// Mouse cursors: the system kinds under the newer SDL's names, colour
// cursors from surfaces, and cursor visibility.
//
// SDL2 cannot scale a colour cursor for a dense display, so a cursor is made
// from the surface itself (its alternate images stay unused on SDL2). The
// adapter remembers the size and hot spot of every colour cursor it made, so
// callers and tests can see what reached the platform.
#include <cstdint>
#include "velumo/platform/PlatformHandles.h"


namespace velumo::platform {

enum class SystemCursor { Default, Text, Wait, Crosshair, Progress, Move, NotAllowed, Pointer };

struct ColorCursorInfo {
    int w = 0, h = 0;
    int hot_x = 0, hot_y = 0;
    int alternate_count = 0;
    int alternate_w = 0, alternate_h = 0; // the first alternate image's size
};

Cursor* create_system_cursor(SystemCursor kind);
// Refused (null, with an error text) when the hot spot lies outside the surface.
Cursor* create_color_cursor(Surface* surface, int hot_x, int hot_y);
bool        set_cursor(Cursor* cursor);
void        destroy_cursor(Cursor* cursor);
bool        show_cursor(bool show);
bool        cursor_visible();
// False when the cursor is not a colour cursor made by the adapter (or was destroyed).
bool        get_color_cursor_info(Cursor* cursor, ColorCursorInfo& info);
// Counts system cursors made since start; lets callers check their caching.
int         system_cursors_created();

} // namespace velumo::platform
