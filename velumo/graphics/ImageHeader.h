#pragma once
// What an encoded image's header declares, read by hand without decoding.
//
// The decoder's own header query refuses a side longer than it would decode,
// so it cannot report such a size: PNG, BMP, PSD, PNM and HDR, whose headers
// can declare sides of 32 bits or more, are read here; JPEG, GIF, TGA and
// PIC (sides of 16 bits) through that query. Every value is unsigned 64-bit
// and a decimal side saturates, so no product of two sides can overflow.
//
// Beside the size, the header tells how few bytes any file of its format
// could hold the declared pixels in: the pixel rows themselves where they
// are stored raw, and a fraction of them at the best ratio its compression
// can reach. A shorter file cannot be that image; the decoder would read
// zeros past its end into an allocation of the full size.
#include <cstddef>
#include <cstdint>

namespace velumo {

struct ImageHeader {
    uint64_t width  = 0;
    uint64_t height = 0;
    // The fewest bytes a whole file of this format and size can have; 0 when
    // the format gives no such bound (GIF's screen may be larger than any of
    // its frames, and the PIC decoder stops at the end of its data itself).
    uint64_t least_length = 0;
};

// False when the bytes hold no header of a format the decoder reads.
bool read_image_header(const uint8_t* buffer, size_t length, ImageHeader& header);

} // namespace velumo
