#pragma once
// The image gate: the one door through which encoded bytes become pixels,
// and the conversion of interleaved channel bytes into packed pixels.
//
// Every road into an image (loadImage of a data-folder name or a file URL,
// the PImage constructors of a file and of memory) hands its bytes to
// decode_image. stb_image is compiled privately into ImageDecoding.cpp
// (ImageDecoderBuild.h: static functions, no file reading of its own) and
// called there alone, so a new road cannot reach it around the gate.
//
// The size is the decoder's own reading of the header (which allocates
// nothing to speak of), as the decoder reads it when it decodes; there is
// no second reading to drift from it. The gate reads how the format stores
// its pixels by hand (ImageHeader.h) and calls the decoder only for bytes
// - of a format whose header it could read with certainty;
// - declaring no side longer than IMAGE_SIDE_LIMIT and no more than
//   IMAGE_PIXEL_LIMIT pixels;
// - at least as long as the declared pixels need at the format's best
//   compression.
// While it decodes, the decoder gets no block larger than the passed size
// can need (ImageDecoding.cpp), so no decode allocates more than the
// declared size allows, whatever its data expands to. Faults of the decoder
// itself are mended in it (cmake/stb_image.patch), not recognised from
// outside.
//
// Samples of more than 8 bits (16-bit PNG, PSD and PNM) and PNM samples of
// another range than 0...255 become bytes of their true value, rounded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "velumo/core/Color.h"

namespace velumo {

// The most pixels an image may have: 16384 x 16384, 1 GiB packed. Up to this
// every format decodes at any channel count (PNG's decoder stops at 1 GiB of
// decoded bytes, the others at 2 GiB), so a larger header is refused before
// decoding and reported with its size rather than as an undecodable file.
inline constexpr int64_t IMAGE_PIXEL_LIMIT = int64_t{1} << 28;
// The longest side the gate and the decoder take, whatever the area.
inline constexpr int64_t IMAGE_SIDE_LIMIT = int64_t{1} << 24;

enum class ImageVerdict {
    decodes,         // handed to the decoder (which may still fail: then undecodable)
    undecodable,     // no header read with certainty, or the decoder failed
    side_too_long,   // the header declares a side past IMAGE_SIDE_LIMIT
    too_many_pixels, // ... more than IMAGE_PIXEL_LIMIT pixels
    too_short,       // ... more pixels than the bytes could hold
};

// The gate's verdict on a header, with what it declared (0 x 0 when it
// could not be read) and the number of bytes it came with.
struct ImageCheck {
    ImageVerdict verdict        = ImageVerdict::undecodable;
    uint64_t     width          = 0;
    uint64_t     height         = 0;
    size_t       length         = 0;
    uint32_t     largest_sample = 0; // a PNM's largest sample value when it decodes, else 0
    std::string  cause;              // why it is undecodable, when that is known
};

// What the decoder returned: `bytes` holds the pixels when the verdict is
// decodes, else it is null and width, height and channels are 0. Release
// with free_decoded_image.
struct DecodedImage {
    uint8_t*   bytes    = nullptr;
    int        width    = 0;
    int        height   = 0;
    int        channels = 0;
    ImageCheck check;
};

// The verdict without decoding.
ImageCheck check_encoded_image(const uint8_t* buffer, size_t length);
// The verdict, and the decoded pixels when the bytes pass and decode.
DecodedImage decode_image(const uint8_t* buffer, size_t length);
void         free_decoded_image(DecodedImage& image);

// Why bytes gave no image, for the one line each road logs with the name it
// knows: "it could not be decoded: " and why (the variant of its format the
// decoder does not read, or the decoder's own word), or "its header declares <w> x <h>
// pixels, " then "a side longer than the limit of 16777216", "more than the
// limit of 268435456 (16384 x 16384)" or "more than its <n> bytes can
// hold"; empty when they decode.
std::string failure_reason(const ImageCheck& check);

// Converts pixel_count pixels of `channels` interleaved bytes into `out`
// (already zeroed): 1 gray, 2 gray + alpha, 3 RGB, 4 RGBA. Any other channel
// count logs an error and leaves `out` as it is.
void convert_channels_to_packed(const uint8_t* bytes, int64_t pixel_count, int channels, PackedColor* out);

} // namespace velumo
