#pragma once
// Writing RGBA pixels to PNG, JPEG, BMP or TGA files (through
// stb_image_write), chosen by the file name's ending.
//
// The encoder writes into memory and the file is then replaced through the
// atomic write, so a failed encode or a failed write is reported and the
// previous file stays whole. Endings are byte-exact and case-sensitive:
// ".png", ".jpg", ".bmp", ".tga", nothing else.
#include <cstdint>
#include <string>

namespace velumo {

enum class ImageFileFormat { PNG, JPEG, BMP, TGA, UNSUPPORTED };

ImageFileFormat image_format_for_name(const std::string& name);

// The encoder's process-wide PNG compression level (8 at start).
void set_png_compression_level(int level);
int  png_compression_level_in_force();

// Encodes width x height RGBA pixels (rows top to bottom, stride width x 4)
// and replaces `path` with the result. False, after a warning naming the
// path, when the encoder fails or the file cannot be written; `caller` names
// the saver in the line.
bool write_image_file(const std::string& path, ImageFileFormat format, const uint8_t* rgba, int width, int height,
                      int jpeg_quality, const char* caller);

} // namespace velumo
