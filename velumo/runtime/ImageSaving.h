#pragma once
// Saving images and the current frame to PNG, JPEG, BMP or TGA files (by the
// name's ending). A relative name is written next to the base path, missing
// folders created first.
//
// Both go through the atomic image write: the encoder's result and the file
// write are checked, a failure is one warning and false, and the previous
// file is never truncated. A frame is read back from `g` bottom row first and
// written top row first.
#include <string>

namespace velumo {

class PImage;

// JPEG quality from the `jpeg_quality` setting; the PNG level in force.
bool saveImage(const PImage& image, const std::string& name);

// `g`'s framebuffer (framebuffer size), or at the sketch size; false without
// `g` (silently) or when the pixels cannot be read back. The PNG level is
// taken from the `png_compression_level` setting first.
bool saveFrame(const std::string& name, bool at_sketch_size = false);
bool saveFrame(const char* name, bool at_sketch_size = false);
// "screenshot-" + the frame number, at least 4 digits, + ".png"
bool saveFrame(bool at_sketch_size = false);

// Set to false, a frame save reads what has been flushed only.
extern bool flush_before_pixel_access;

} // namespace velumo
