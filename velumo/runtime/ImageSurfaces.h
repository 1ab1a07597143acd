#pragma once
// Conversions between PImage pixels and platform surfaces, always in the
// R, G, B, A byte layout of packed colours. A surface "over" an image uses
// the image's pixels in place and must not outlive them; a surface "from"
// an image owns a copy.
#include "velumo/platform/PlatformHandles.h"

namespace velumo {

class PImage;

platform::Surface* create_surface_from_image(PImage* image); // owned by the caller; null when the image is empty
platform::Surface* create_surface_over_image(PImage* image); // shares the pixels; null when the image is empty
PImage       create_image_from_surface(platform::Surface* surface); // empty image for null or on failure

} // namespace velumo
