#pragma once
// Conversions between PImage pixels and platform surfaces, always in the
// R, G, B, A byte layout of packed colours. A surface "over" an image uses
// the image's pixels in place and must not outlive them; a surface "from"
// an image owns a copy.
struct SDL_Surface;

namespace velumo {

class PImage;

SDL_Surface* create_surface_from_image(PImage* image); // owned by the caller; null when the image is empty
SDL_Surface* create_surface_over_image(PImage* image); // shares the pixels; null when the image is empty
PImage       create_image_from_surface(SDL_Surface* surface); // empty image for null or on failure

} // namespace velumo
