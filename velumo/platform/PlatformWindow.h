#pragma once
// Windows with the newer SDL's window semantics on top of SDL2: flags in the
// newer numbering, transparency, fullscreen with a chosen mode, pixel sizes
// and window shapes.
//
// The adapter keeps a record per window it created (by window id): whether
// it was made transparent (SDL2 has no flag for it, so get_window_flags adds
// WINDOW_TRANSPARENT from the record), the fullscreen mode chosen for it, and
// the last pixel size seen, from which the event pump tells a real change of
// the drawable size. destroy_window drops the record.
#include <cstdint>
#include <string>

#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformHandles.h"
#include "velumo/platform/WindowFlags.h"


namespace velumo::platform {

// Position values: centred on a display, or left to the platform.
int window_pos_centered(DisplayID display); // display 0 centres on the first display
int window_pos_undefined();

// A transparent window asks for an ARGB visual (X11); when none exists the
// window is still created and still counts as transparent. A fullscreen
// window that the display cannot grant (fullscreen_can_be_granted) is
// created windowed at w x h, with a warning.
Window* create_window(const char* title, int x, int y, int w, int h, WindowFlags flags);
// A window SDL made by another road (with its renderer): known as the
// program's own from here on, as create_window's are.
void adopt_window(Window* window);
// Shows the window: its first show is the end of its making
// (X11WindowGone.h), so windows are made hidden and shown through this.
void show_window(Window* window);
// Shows the window as show_window does, asking the window manager to leave
// the keyboard with the window that has it (X11Extras.h), and taking it
// back from a manager that gives it all the same (X11KeyboardKeeping.h).
void show_window_without_focus(Window* window);
void destroy_window(Window* window);

WindowFlags get_window_flags(Window* window); // 0 for null
bool        is_window_transparent(Window* window);

// The drawable size in pixels (the OpenGL drawable for OpenGL windows).
bool get_window_size_in_pixels(Window* window, int* w, int* h);

// The exclusive mode used when the window goes fullscreen; null selects
// fullscreen at the desktop's resolution (the default).
bool set_window_fullscreen_mode(Window* window, const DisplayMode* mode);
// Going fullscreen is refused (false, the window unchanged) where the
// display cannot grant it (fullscreen_can_be_granted). Leaving it fits the
// window to the desktop again, centred (WindowFit.h).
bool set_window_fullscreen(Window* window, bool fullscreen);

// Shows the window only where the shape's alpha is non-zero; a null shape
// makes the whole window visible again. Only for transparent windows.
bool set_window_shape(Window* window, Surface* shape);

// Title, position, size in screen coordinates, display and id; the setters
// do nothing and the getters leave their outputs untouched (or answer "" and
// 0) for null. A size set is fitted to the desktop (WindowFit.h).
void        set_window_title(Window* window, const char* title);
std::string get_window_title(Window* window);
void        set_window_position(Window* window, int x, int y);
void        get_window_position(Window* window, int& x, int& y);
void        set_window_size(Window* window, int w, int h);
void        get_window_size(Window* window, int& w, int& h);
uint32_t    get_window_id(Window* window);
DisplayID   get_window_display(Window* window); // 0 when unknown

// The last pixel size the adapter saw for a window id, and its update. The
// event pump uses them; false when the window is unknown.
bool remembered_pixel_size(uint32_t window_id, int& w, int& h);
void remember_pixel_size(uint32_t window_id, int w, int h);

void forget_all_windows();

} // namespace velumo::platform
