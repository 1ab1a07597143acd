#pragma once
// What the SDL 2D subsystem offers beyond its creator (declared with the
// runtime's built-in subsystems): the window placement rule, on its own so
// that it can be checked without a second display.
namespace velumo {

// The window position for a display setting: centred on the default display
// unless a set index other than -1 names one of `display_count` displays; an
// index out of range logs why and falls back to the default display.
int sdl2d_window_position(bool display_set, int display, int display_count);

} // namespace velumo
