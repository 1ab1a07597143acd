#pragma once
// Decoding of encoded images (through stb_image) and the conversion of
// interleaved channel bytes into packed pixels.
//
// stb_image is compiled privately into ImageDecoding.cpp (static functions),
// so no other part of the program can clash with its symbols.
#include <cstdint>
#include <string>

#include "velumo/core/Color.h"

namespace velumo {

// What stb_image returned; `bytes` is null when decoding failed (then width,
// height and channels are 0). Release with free_decoded_image.
struct DecodedImage {
    uint8_t* bytes    = nullptr;
    int      width    = 0;
    int      height   = 0;
    int      channels = 0;
};

DecodedImage decode_image_memory(const uint8_t* buffer, int length);
// false when the file cannot be opened or decoded
DecodedImage decode_image_file(const std::string& path);
void         free_decoded_image(DecodedImage& image);

// Converts pixel_count pixels of `channels` interleaved bytes into `out`
// (already zeroed): 1 gray, 2 gray + alpha, 3 RGB, 4 RGBA. Any other channel
// count logs an error and leaves `out` as it is.
void convert_channels_to_packed(const uint8_t* bytes, int64_t pixel_count, int channels, PackedColor* out);

} // namespace velumo
