#pragma once
// Displays by id, as the newer SDL numbers them: SDL2 counts displays by
// index from 0, the adapter hands out index + 1 so that 0 can mean "no
// display" (the failure value callers test for).
#include <cstdint>
#include <string>
#include <vector>

namespace velumo::platform {

using DisplayID = uint32_t;

struct DisplayRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

struct DisplayMode {
    DisplayID display_id   = 0;
    int       w            = 0;
    int       h            = 0;
    float     refresh_rate = 0; // Hz, 0 when unknown
};

DisplayID              display_id_from_index(int index); // 0 for a negative index
int                    display_index_from_id(DisplayID id); // -1 for 0

std::vector<DisplayID> get_displays();          // empty when video is down
DisplayID              get_primary_display();   // 0 when there is none
std::string            get_display_name(DisplayID id); // "" when unknown
bool                   get_current_display_mode(DisplayID id, DisplayMode& mode);
// The whole display in screen coordinates; false for an unknown display.
bool                   get_display_bounds(DisplayID id, DisplayRect& rect);
// The part of the display that windows may take, in screen coordinates: the
// display less the panels and docks a window manager keeps for itself
// (_NET_WORKAREA under X11), the whole display where nothing is kept. False
// for an unknown display.
bool                   get_display_usable_bounds(DisplayID id, DisplayRect& rect);
// The exclusive fullscreen modes of a display, largest first; empty when unknown.
std::vector<DisplayMode> get_fullscreen_display_modes(DisplayID id);

} // namespace velumo::platform
