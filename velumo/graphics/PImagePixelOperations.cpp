// Neutral bodies of the image's pixel operations (region copy, get, set,
// blend, filter, mask, resize, clear, updatePixels): they change nothing and
// return null where an image is expected, until those operations are built.
#include "velumo/graphics/PImage.h"

namespace velumo {

void    PImage::copy(PImage*, int, int, int, int, int, int, int, int) {}
PImage* PImage::get(int, int, int, int) { return nullptr; }
void    PImage::set(int, int, PImage*) {}
void    PImage::blend(PImage*, int, int, int, int, int, int, int, int, int) {}
void    PImage::filter(int, float) {}
void    PImage::mask(const PImage*) {}
void    PImage::mask(const std::vector<PackedColor>&) {}
void    PImage::resize(int, int, PGraphics*) {}
void    PImage::clear(PGraphics*, PackedColor) {}
void    PImage::updatePixels() {}

} // namespace velumo
