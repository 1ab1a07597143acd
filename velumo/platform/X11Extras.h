#pragma once
#include "velumo/platform/PlatformHandles.h"
// What SDL2 lacks on X11 and the adapter adds with Xlib: an ARGB visual for
// transparent windows, window shapes (XShape), whether a fullscreen request
// can be granted at all, and a window's size as the server has it now.
// Other video drivers answer "not available" (0 / false with an error text)
// to the first two.


namespace velumo::platform {

// A 32-bit TrueColor visual id of the default screen, 0 when there is none
// or the video driver is not X11. Looked up once.
unsigned long find_argb_visual_id();

// Sets the window's bounding shape to the pixels of the surface whose alpha
// is non-zero (null: the whole window). The surface is read at its own size.
bool apply_x11_shape(Window* window, Surface* shape);

// Whether a window asking for fullscreen gets it. On X11 the window manager
// grants it (SDL2 asks through the _NET_WM_STATE hint), so without one the
// window keeps its size while SDL2 reports the display's: false when the
// server has no window manager that announces itself (EWMH). False on the
// offscreen and dummy drivers, which have no screen to fill; true on every
// other driver, and on X11 when the server cannot be asked. `why`, when
// not null, receives the reason when false: no window manager, or one that
// grants no fullscreen (it runs, but does not announce itself: twm).
bool fullscreen_can_be_granted(const char** why = nullptr);

// The window's size on the X server at this moment, asked on SDL's own
// connection (one round trip). SDL's size of the window follows a change
// only once SDL takes the change's event, while a GL driver under X11 sizes
// the window's buffers from this same answer. False on other video drivers
// and when the server does not answer.
bool window_size_on_server(Window* window, int& w, int& h);

} // namespace velumo::platform
