#pragma once
// The sketch pixel array `pixels` (SketchGlobals.h): it always covers the
// sketch's `width` x `height`, the size its loops index it by.
//
// At pixel density 1 the array is g's own pixel buffer, borrowed. At density
// 2 or more g's buffer holds density x density words per sketch pixel, so
// the sketch gets an array of its own at sketch size (owned, zeroed), which
// the pixel get and set functions index by row x width + column. A density
// the window lacks (pixelDensity(2) of a window of density 1) leaves g
// drawing at the sketch's size: the array is then g's own, as at density 1,
// the one the sketch was given before setup() asked. While g has another
// size than the sketch (a fullscreen switch the window has not yet carried
// out), the sketch's array is its own too, zeroed, at its size.
namespace velumo {

// (Re)builds `pixels` for the sketch's size and the current `g`; frees it when
// there is no `g` or the sketch has no area. Called by start-up and by graphics subsystems after the
// window or pixel size changed; g's picture is read into the new array
// unless the window's size changed since the last frame began (the array
// then stays zeroed: nothing is drawn at the new size to read).
void allocate_pixel_buffer();

// Frees the array when the runtime owns it and resets it (null, 0).
void release_pixel_buffer();

} // namespace velumo
