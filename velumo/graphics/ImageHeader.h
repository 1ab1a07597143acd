#pragma once
// How an encoded image stores its pixels, read by hand without decoding:
// the first half of the image gate (ImageDecoding.h).
//
// Every format the decoder is built to read is read here: PNG, BMP, GIF,
// PSD, JPEG, PNM, HDR and TGA. The format is told by the decoder's own
// tests, in its order, and the header is read as the decoder reads it (a
// JPEG's markers with their fill and padding bytes, a PNM's comments). The
// size is not read here: it is the decoder's own reading, which the gate
// passes in. Bytes whose header cannot be read so, with certainty, give
// false, and the gate does not hand them to the decoder at all. Every value
// is unsigned 64-bit, and every product of declared values saturates, so
// nothing here overflows.
//
// From the size and the format, the header tells how few bytes any whole
// file of its format could hold the pixels in: the pixel rows themselves
// where they are stored raw, and a fraction of them at the best ratio its
// compression reaches (ImageHeader.cpp gives each ratio; for a GIF's screen
// and a JPEG's blocks it is a floor that the files encoders write keep,
// stricter than the format). A shorter file cannot be that image: the
// decoder would make the rest up (zeros past the end, a screen of
// background) in an allocation of the full size.
#include <cstddef>
#include <cstdint>

namespace velumo {

struct ImageHeader {
    uint64_t width  = 0; // as the decoder reads them
    uint64_t height = 0;
    // The fewest bytes a whole file of this format and size can have.
    uint64_t least_length = 0;
    // A PNM's largest sample value (1...65535), which stands for full
    // intensity; 0 for the other formats.
    uint32_t largest_sample = 0;
};

// Reads the header of an image of width x height, the size the decoder read.
// False when the bytes hold no header of a format the decoder reads, or one
// that cannot be read with certainty (cut short, or with values the decoder
// refuses).
bool read_image_header(const uint8_t* buffer, size_t length, uint64_t width, uint64_t height, ImageHeader& header);

// Why the decoder does not read these bytes, for the valid files of its
// formats it is known not to read (an OS/2 2.x BMP, an indexed PSD, a JPEG
// without its end marker...), for the line that refuses them; null for any
// other bytes. Asked only once the bytes gave no image: a JPEG that ends
// without its marker is named for that only when it did not decode.
const char* unread_variant(const uint8_t* buffer, size_t length);

} // namespace velumo
