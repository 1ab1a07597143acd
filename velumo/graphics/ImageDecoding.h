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

// The most pixels an image may have: 16384 x 16384, 1 GiB packed. Up to this
// every format decodes at any channel count (PNG's decoder stops at 1 GiB of
// decoded bytes, the others at 2 GiB), so a larger header is refused before
// decoding and reported with its size rather than as an undecodable file.
inline constexpr int64_t IMAGE_PIXEL_LIMIT = int64_t{1} << 28;
// The longest side the decoder takes, whatever the area.
inline constexpr int64_t IMAGE_SIDE_LIMIT = int64_t{1} << 24;

// Bytes that are too few for the pixels their header declares (see
// ImageHeader.h) do not decode, as if they were no image at all: the decoder
// would otherwise read zeros past their end into a full-size image.
DecodedImage decode_image_memory(const uint8_t* buffer, int length);
// false when the file cannot be opened or decoded
DecodedImage decode_image_file(const std::string& path);
void         free_decoded_image(DecodedImage& image);

// Converts pixel_count pixels of `channels` interleaved bytes into `out`
// (already zeroed): 1 gray, 2 gray + alpha, 3 RGB, 4 RGBA. Any other channel
// count logs an error and leaves `out` as it is.
void convert_channels_to_packed(const uint8_t* bytes, int64_t pixel_count, int channels, PackedColor* out);

} // namespace velumo
