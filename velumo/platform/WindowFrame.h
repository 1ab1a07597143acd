#pragma once
// The frame a window manager draws around a window (title bar and borders),
// and where a framed window goes so that it fits the desktop.
//
// The frame is asked of the window manager before the window is first shown
// (_NET_REQUEST_FRAME_EXTENTS under X11, which every EWMH window manager
// answers on the hidden window's _NET_FRAME_EXTENTS), so the window opens at
// its final size instead of being shown, found too tall and shrunk. A window
// manager places a window by its frame's top-left corner (the default
// north-west gravity), which is what set_window_frame_position asks for.
//
// A window manager that says nothing of its frame (twm sets no
// _NET_FRAME_EXTENTS) still draws one: it is learnt once the window is shown,
// from the window the manager put it in, and the window is cut and moved
// then. Whether a manager runs at all is read from the root window, whose
// substructure redirection only a window manager holds.
#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformHandles.h"

namespace velumo::platform {

struct FrameExtents {
    int left   = 0;
    int right  = 0;
    int top    = 0;
    int bottom = 0;
};

// Whether the frame has a side: a fullscreen or borderless window's has none.
inline bool frame_is_drawn(const FrameExtents& frame) {
    return frame.left > 0 || frame.right > 0 || frame.top > 0 || frame.bottom > 0;
}

// The frame the window manager will put around `window`, asked for and
// waited for at most `wait_ms`. False, `extents` untouched, when there is
// nobody to ask or no answer in time: a video driver other than X11, no
// window manager, one that does not offer the request, or one that did not
// answer.
bool request_frame_extents(Window* window, FrameExtents& extents, int wait_ms);

// Whether a window manager, EWMH or not, manages the screen of `window`.
bool window_manager_runs(Window* window);

// The frame a window manager that offers fullscreen has put back around
// `window` once it took it out of fullscreen, waited for at most `wait_ms`:
// such a manager says no frame while the window is fullscreen, and on a
// loaded machine answers the request to leave it late, taking the window
// out (its _NET_WM_STATE without fullscreen) before it says the frame again.
// True, `extents` set, once its _NET_FRAME_EXTENTS name a frame it draws.
// False, `extents` untouched, when there is no such manager, when it drew
// no frame by then (a window it leaves bare waits the whole while), and, at
// once when it has taken the window out, when it never says its frame: the
// caller measures it then. A stop ends the wait (false): the run ends, and a
// window another program destroyed, whose frame never comes, is one.
bool wait_for_frame_after_fullscreen(Window* window, FrameExtents& extents, int wait_ms);

// The frame around the shown `window`, measured from the window the window
// manager reparented it into (the top-level one), and that frame's outer
// top-left corner in screen coordinates. Waits at most `wait_ms` for the
// window to become viewable; false when it did not, or when nobody framed
// it (no window manager, one that does not reparent, another video driver).
bool measure_frame(Window* window, FrameExtents& extents, int& frame_x, int& frame_y, int wait_ms);

// The frame's sides from the rectangles of a window and of the top-level
// window framing it, both in screen coordinates (`frame` with its border
// counted in): no side below 0.
FrameExtents frame_around(const DisplayRect& window, const DisplayRect& frame);

// Moves the window so that its frame's top-left corner lies at (x, y) in
// screen coordinates, whether or not the platform has seen the frame yet.
void set_window_frame_position(Window* window, int x, int y);

// A window of w x h with `frame` around it placed in `area`: the size is cut
// (never below 1 x 1) so that window and frame lie inside the area, and the
// frame is centred in it (its corner at the area's corner when even a
// 1 x 1 window does not fit).
struct FramedPlacement {
    int w       = 0;
    int h       = 0;
    int frame_x = 0;
    int frame_y = 0;
};
FramedPlacement place_framed_window(int w, int h, const DisplayRect& area, const FrameExtents& frame);

// The outer corner (frame_x, frame_y) of a frame of frame_w x frame_h moved
// as little as brings the frame into `area`: along a side where the frame is
// larger than the area, to the area's edge.
void move_frame_into_area(int& frame_x, int& frame_y, int frame_w, int frame_h, const DisplayRect& area);

} // namespace velumo::platform
