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
#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformHandles.h"

namespace velumo::platform {

struct FrameExtents {
    int left   = 0;
    int right  = 0;
    int top    = 0;
    int bottom = 0;
};

// The frame the window manager will put around `window`, asked for and
// waited for at most `wait_ms`. False, `extents` untouched, when there is
// nobody to ask or no answer in time: a video driver other than X11, no
// window manager, one that does not offer the request, or one that did not
// answer.
bool request_frame_extents(Window* window, FrameExtents& extents, int wait_ms);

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

} // namespace velumo::platform
