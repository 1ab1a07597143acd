#pragma once
// Every window the program sizes fits the desktop, whatever draws into it:
// made (the OpenGL main window, createWindow's windows, the SDL 2-D
// canvas's window), resized, or taken out of fullscreen. The window and the
// frame a window manager draws around it lie in the usable area of its
// display (the display less the panels the manager keeps); a size that does
// not fit is cut with one warning that names what it was cut to fit, and a
// frame that would leave the area is moved back into it.
//
// The frame comes from the window manager (WindowFrame.h): asked of it
// before a window first shows, so the window opens at its final size;
// measured once the window shows when the manager does not say it (twm);
// and read again when the window leaves fullscreen, once the manager has
// framed it again (waited for, bounded: a loaded manager answers late),
// since a fullscreen window has none. Each window's last
// frame and the last size asked of it are kept until it is destroyed, so a
// size asked while the window is fullscreen is fitted when it leaves.
//
// A renderer may add a limit of its own (the largest drawable an OpenGL
// driver offers): set_drawable_size_limit. Without a screen (the offscreen
// and dummy video drivers) only that limit applies.
#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformHandles.h"
#include "velumo/platform/WindowFrame.h"

namespace velumo::platform {

// A window on its way to the screen, fitted step by step from the size asked for.
struct DesktopFit {
    int          asked_w = 0, asked_h = 0; // the size asked for
    int          w = 0, h = 0;             // the size it has
    DisplayID    display = 0;              // the display it opens on (0: the first)
    FrameExtents frame;                    // the window manager's frame, once known
    bool         measure_once_shown = false;
};

// The size to make a window at: width x height cut, without a warning, to
// what `display` holds.
DesktopFit begin_desktop_fit(int width, int height, DisplayID display);
// The hidden window cut and its frame centred in the display's usable area,
// one warning naming `who` when it was cut; `framed_window` false (a
// fullscreen window) asks no window manager.
void fit_hidden_window(Window* window, DesktopFit& fit, const char* who, bool framed_window);
// Once shown: the frame measured, and the window cut and centred, when the
// window manager runs but did not say what frame it draws.
void fit_shown_window(Window* window, DesktopFit& fit, const char* who);

// Sizes the window to w x h cut to fit (a warning naming `who` when cut),
// and moves its frame back into the usable area when the new size would
// take it out. A fullscreen window keeps the size for when it leaves.
void fit_window_size(Window* window, int w, int h, const char* who);
// After the window left fullscreen: waits (bounded) for the window manager
// to frame it again, then fits the last size asked of it (or the size it
// has) with the frame the manager put back around it (as it says it, or
// measured), as fit_window_size does.
void fit_after_fullscreen(Window* window, const char* who);

// Where the frame of the shown `window`, whose inside lies at `inside`
// (screen coordinates), goes back into its display's usable area, as
// fit_window_size moves it (a window dragged partly off the screen, or
// under a panel): its outer corner. False when the frame lies there, for a
// fullscreen window, and without a screen.
bool frame_back_on_desktop(Window* window, const DisplayRect& inside, int& frame_x, int& frame_y);

// The renderer's largest drawable, and the words that name it in a cut's
// warning ("the OpenGL driver can draw"); 0 x 0 for none.
void set_drawable_size_limit(int most_w, int most_h, const char* what);

// Drops what was kept for the window (its destruction).
void forget_window_fit(Window* window);
void forget_all_window_fits();

} // namespace velumo::platform
