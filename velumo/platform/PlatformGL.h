#pragma once
// A GL context made current on a window, and a window's frame shown, through
// one door that knows which windows are gone: once the program knows that
// another program destroyed a window (X11WindowGone.h), no context is made
// current on it and nothing is swapped into it. The driver would otherwise
// go on drawing into buffers it sizes from the server's answer about a
// window that no longer exists: none, and Mesa's software rasteriser then
// writes past the 0-byte buffer it made.
//
// A context asked onto a gone window is made current on no drawable instead
// (an OpenGL 3.x context may be, under GLX and EGL alike): its own objects
// (canvases, textures, framebuffers) stay usable for the way out, and
// whatever still draws into the window's framebuffer (0) draws into nothing,
// a GL error, never into the gone window's buffers. Under GLX SDL refuses a
// context without a window, so the door binds it itself, after SDL has let
// go of its current context (SDL then answers that none is current). Where
// neither can, the context is released.
//
// A 2-D renderer on SDL's OpenGL driver makes its own context current on
// its window whenever SDL does not hold that context current already, and
// the driver, asked again for the window's size (after a resize, a swap),
// reads a failed answer as the size of a buffer it then clears or reads.
// Its window found gone, the renderer's context is bound to no drawable
// behind SDL's back: SDL still holds it current and never binds it to the
// window again, and what the renderer draws into the window draws into
// nothing. SDL's software renderer draws into memory of its own and needs
// nothing.
#include "velumo/platform/PlatformHandles.h"

namespace velumo::platform {

// `context` made current on `window` (the calling thread): true when it is,
// false when the window is gone (the context then current on no drawable)
// or the platform refused (SDL's error says why).
bool make_gl_current(Window* window, void* context);

// No context current on the calling thread any more; `window` is the one
// last made current, gone or not.
void release_gl_context(Window* window);

// Shows what was drawn into the window's back buffer; nothing for a window
// that is gone.
void swap_gl_window(Window* window);

// Whether the window `renderer` draws into is gone, as window_gone says, or
// went with the display (display_lost: nothing more is asked of the
// server); a window found gone has the renderer's GL context taken off it,
// once. Main thread.
bool renderer_window_gone(Renderer* renderer);

} // namespace velumo::platform
