#pragma once
// The pixels of what a 2-D renderer draws into: one of its render targets (a
// texture made to be drawn into) or, for a null target, the window. The SDL
// 2-D canvas reads its picture and writes pixels back through these two;
// each sets the target for the call, whichever is current, and sets the
// current one back, so a canvas can be read while another is being drawn.
//
// Both come after everything handed to the renderer before them. A rectangle is in the target's
// pixels, y down, from the corner of the renderer's viewport; pixels are
// the bytes R, G, B, A (the framework's packed colours), `stride` pixels a
// row. The window's picture is the frame being drawn: a present leaves the
// window's back buffer as the driver likes (SDL's software renderer keeps
// it, its OpenGL one need not).
#include <cstdint>

#include "velumo/platform/PlatformHandles.h"

namespace velumo::platform {

struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Reads the rectangle of `target` into `pixels`. False, with the reason in
// platform_error(), when it cannot be read; what of the rectangle lies
// outside the viewport is left as it was.
bool read_render_target(Renderer* renderer, Texture* target, PixelRect rect, uint32_t* pixels, int stride);

// The window's buffers on a renderer that draws into a GL driver's (SDL's
// opengl and opengles2 renderers; its software one draws into SDL's surface
// of the window, of SDL's size): the driver gives them the window's size on
// the X server at their first drawing or read after a present, and they keep
// it to the next. Mesa gives it them within a read only after it has cut the
// rectangle to the size they had before, and then reads past buffers that a
// window made smaller since has left smaller; so a read of the window here
// has them take their size first, in a read of one pixel that lies in
// buffers of any size.
// window_buffers_size does that too, then gives the window's size on the
// server: the buffers' size but for a change that came in between (SDL's
// own size of the window follows a change only once SDL takes its event).
// False on SDL's software renderer, without a window, and where the size
// cannot be asked (a video driver other than X11).
bool window_buffers_size(Renderer* renderer, int& w, int& h);

// Puts `pixels` in place of what the rectangle of `target` held, alpha and
// all (not blended). False, with the reason in platform_error(), when it
// cannot.
bool write_render_target(Renderer* renderer, Texture* target, PixelRect rect, const uint32_t* pixels, int stride);

} // namespace velumo::platform
