#pragma once
// Loading images and fonts by name.
//
// Unlike text, these take only two roads: a URL ("file://", or a listed
// network scheme) or a data URI is read through the name resolver, anything
// else is read from the data folder only (no search). A missing or empty
// file gives null on both roads. Bytes that do not decode give an image of
// size 0 (a font without a face) after one error. The caller owns the result.
#include <string>

namespace velumo {

class PImage;
class PFont;

// `name` is a data-folder name, a file or web URL, or a data URI. Null after
// "'loadImage' :: loading image failed: '<name>'": no bytes, or a header
// declaring more than IMAGE_PIXEL_LIMIT pixels or a side longer than
// IMAGE_SIDE_LIMIT (the line then goes on with the declared size and the
// limit). Other bytes that give no image (too few for the size their header
// declares, a size the decoder reads otherwise, bytes that do not decode)
// give an image of 0 x 0 after the same one line with its reason. The bytes
// pass the image gate (ImageDecoding.h).
PImage* loadImage(const std::string& name);

// The glyphs of `characters` (UTF-8) prepared at `size`; null after
// "loadFont() failed: '<name>'".
PFont* loadFont(const std::string& name, const std::string& characters, float size);
// The same with the 99-byte default character set.
PFont* loadFont(const std::string& name, float size);

} // namespace velumo
