// Image headers read by hand; see ImageHeader.h. Each reader accepts what
// the decoder would take for its format and leaves the rest to it.
//
// The least lengths are lower bounds over every valid encoding:
// - raw pixel rows (BMP, binary PNM, raw TGA and PSD): the header, then
//   the rows;
// - deflate (PNG): at most 1032 bytes out of one byte in (a match of 258
//   bytes in two bits);
// - PackBits (PSD) and the HDR and TGA run lengths: 128 bytes out of two
//   bytes, 127 out of two, and 128 pixels out of a header byte and a pixel;
// - JPEG: every 8 x 8 block of the full-resolution grid costs at least one
//   bit (its DC difference) in some scan.
#include "velumo/graphics/ImageHeader.h"

#include <algorithm>
#include <cstring>

namespace velumo {

namespace {

constexpr uint64_t decimal_ceiling = uint64_t{1} << 40; // a decimal side stops growing here

struct Bytes {
    const uint8_t* data;
    size_t         length;

    bool     has(size_t end) const { return end <= length; }
    bool     has(uint64_t at, uint64_t count) const { return at <= length && count <= length - at; }
    uint64_t u16le(size_t at) const { return data[at] | uint64_t{data[at + 1]} << 8; }
    uint64_t u16be(size_t at) const { return uint64_t{data[at]} << 8 | data[at + 1]; }
    uint64_t u32le(size_t at) const { return u16le(at) | u16le(at + 2) << 16; }
    uint64_t u32be(size_t at) const { return u16be(at) << 16 | u16be(at + 2); }
    bool     starts_with(const char* text) const {
        const size_t n = std::strlen(text);
        return has(n) && std::memcmp(data, text, n) == 0;
    }
};

uint64_t ceil_div(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

// Products of declared values saturate: a bound that cannot be counted is
// beyond any file.
uint64_t times(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}
uint64_t times(uint64_t a, uint64_t b, uint64_t c) { return times(times(a, b), c); }
uint64_t plus(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }

bool read_png(const Bytes& in, ImageHeader& header) {
    static constexpr uint8_t start[16] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (!in.has(26) || std::memcmp(in.data, start, sizeof(start)) != 0) return false;
    header.width  = in.u32be(16);
    header.height = in.u32be(20);
    static constexpr uint64_t channels_of_type[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t            depth    = in.data[24];
    const uint64_t            channels = in.data[25] < 7 ? channels_of_type[in.data[25]] : 0;
    // Each row: a filter byte, then its samples packed to whole bytes.
    const uint64_t rows = times(header.height, 1 + ceil_div(times(header.width, depth, channels), 8));
    header.least_length = rows / 1032;
    return true;
}

bool read_bmp(const Bytes& in, ImageHeader& header) {
    if (!in.starts_with("BM") || !in.has(18)) return false;
    const uint64_t info_size = in.u32le(14);
    uint64_t       bits      = 0;
    uint64_t       compression = 0;
    if (info_size == 12) {
        if (!in.has(26)) return false;
        header.width  = in.u16le(18);
        header.height = in.u16le(20);
        bits          = in.u16le(24);
    } else if (info_size == 40 || info_size == 56 || info_size == 108 || info_size == 124) {
        if (!in.has(34)) return false;
        header.width = in.u32le(18);
        // A negative height stores the rows top down.
        const uint64_t height = in.u32le(22);
        header.height         = height & 0x80000000u ? 0x100000000u - height : height;
        bits                  = in.u16le(28);
        compression           = in.u32le(30);
    } else {
        return false;
    }
    // From the offset the header gives, rows padded to four bytes,
    // uncompressed (the decoder reads no other kind).
    if (compression == 0 || compression == 3) {
        header.least_length = plus(in.u32le(10), times(header.height, ceil_div(times(header.width, bits), 32), 4));
    }
    return true;
}

bool read_psd(const Bytes& in, ImageHeader& header) {
    if (!in.starts_with("8BPS") || !in.has(26) || in.u16be(4) != 1) return false;
    const uint64_t channels = in.u16be(12);
    header.height           = in.u32be(14);
    header.width            = in.u32be(18);
    const uint64_t depth    = in.u16be(22);
    // The colour mode data, image resources and layers sections, each led by
    // its length, come before the compression of the merged image.
    uint64_t at = 26;
    for (int section = 0; section < 3; ++section) {
        if (!in.has(at, 4)) return true;
        at = plus(at, 4 + in.u32be(at));
    }
    if (!in.has(at, 2)) return true;
    const uint64_t compression = in.u16be(at);
    // The decoder reads at most four channels; runs follow a table of row lengths.
    const uint64_t planes      = times(header.width, header.height, std::min<uint64_t>(channels, 4));
    if (compression == 0) header.least_length = plus(at + 2, times(planes, depth / 8));
    if (compression == 1) header.least_length = plus(at + 2, plus(times(2, header.height, channels), planes / 64));
    return true;
}

// Binary PGM and PPM: "P5" or "P6", then width, height and the largest
// sample, in decimal between white space and comments.
bool read_pnm(const Bytes& in, ImageHeader& header) {
    if (!in.has(2) || in.data[0] != 'P' || (in.data[1] != '5' && in.data[1] != '6')) return false;
    size_t     at      = 2;
    const auto skip    = [&] {
        for (;;) {
            while (at < in.length && std::strchr(" \t\n\v\f\r", in.data[at]) != nullptr && in.data[at] != 0) ++at;
            if (at >= in.length || in.data[at] != '#') return;
            while (at < in.length && in.data[at] != '\n' && in.data[at] != '\r') ++at;
        }
    };
    const auto decimal = [&] {
        uint64_t value = 0;
        for (; at < in.length && in.data[at] >= '0' && in.data[at] <= '9'; ++at) {
            value = std::min(decimal_ceiling, value * 10 + (in.data[at] - '0'));
        }
        return value;
    };
    skip();
    header.width = decimal();
    skip();
    header.height = decimal();
    skip();
    const uint64_t largest_sample = decimal();
    const uint64_t channels       = in.data[1] == '6' ? 3 : 1;
    const uint64_t samples        = times(times(header.width, header.height), channels, largest_sample > 255 ? 2 : 1);
    header.least_length           = plus(at + 1, samples); // one white space byte ends the header
    return true;
}

// Radiance: a line "#?RADIANCE" or "#?RGBE", settings up to an empty line,
// then "-Y <height> +X <width>".
bool read_hdr(const Bytes& in, ImageHeader& header) {
    if (!in.starts_with("#?RADIANCE\n") && !in.starts_with("#?RGBE\n")) return false;
    size_t at = 0;
    for (bool empty = false; !empty;) {
        const size_t start = at;
        while (at < in.length && in.data[at] != '\n') ++at;
        if (at >= in.length) return false;
        empty = at == start;
        ++at;
    }
    const auto expect = [&](const char* text) {
        const size_t n = std::strlen(text);
        if (!in.has(at + n) || std::memcmp(in.data + at, text, n) != 0) return false;
        at += n;
        return true;
    };
    const auto decimal = [&](uint64_t& value) {
        const size_t start = at;
        for (value = 0; at < in.length && in.data[at] >= '0' && in.data[at] <= '9'; ++at) {
            value = std::min(decimal_ceiling, value * 10 + (in.data[at] - '0'));
        }
        return at > start;
    };
    if (!expect("-Y ") || !decimal(header.height) || !expect(" +X ") || !decimal(header.width)) return false;
    // Rows between 8 and 32767 pixels wide may be run-length coded: four
    // bytes of row header, then each of four channels in runs.
    if (header.width >= 8 && header.width < 32768) {
        header.least_length = plus(at, times(header.height, 4 + 4 * 2 * ceil_div(header.width, 127)));
    } else {
        header.least_length = plus(at, times(header.width, header.height, 4));
    }
    return true;
}

// Baseline, extended or progressive (the frames the decoder reads): the
// size is in the first start-of-frame segment.
bool read_jpeg(const Bytes& in, ImageHeader& header) {
    if (!in.has(2) || in.data[0] != 0xff || in.data[1] != 0xd8) return false;
    size_t at = 2;
    while (in.has(at + 4)) {
        if (in.data[at] != 0xff) return false;
        const uint8_t marker = in.data[at + 1];
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker >= 0xc0 && marker <= 0xc2) {
            if (!in.has(at + 9)) return false;
            header.height       = in.u16be(at + 5);
            header.width        = in.u16be(at + 7);
            header.least_length = header.width * header.height / 512;
            return true;
        }
        if (marker == 0xd9 || marker == 0xda) return false; // no frame before the end or the scan
        at += 2 + in.u16be(at + 2);
    }
    return false;
}

bool read_gif(const Bytes& in, ImageHeader& header) {
    if ((!in.starts_with("GIF87a") && !in.starts_with("GIF89a")) || !in.has(10)) return false;
    header.width  = in.u16le(6);
    header.height = in.u16le(8);
    return true;
}

bool read_pic(const Bytes& in, ImageHeader& header) {
    if (!in.starts_with("\x53\x80\xf6\x34") || !in.has(96) || std::memcmp(in.data + 88, "PICT", 4) != 0) return false;
    header.width  = in.u16be(92);
    header.height = in.u16be(94);
    return true;
}

// TGA has no signature: the header must make sense as the decoder checks it.
bool read_tga(const Bytes& in, ImageHeader& header) {
    if (!in.has(18)) return false;
    const uint8_t colormap = in.data[1], type = in.data[2];
    const uint8_t bits     = in.data[16];
    if (colormap == 1) {
        const uint8_t entry_bits = in.data[7];
        if ((type != 1 && type != 9) || (bits != 8 && bits != 16)) return false;
        if (entry_bits != 8 && entry_bits != 15 && entry_bits != 16 && entry_bits != 24 && entry_bits != 32) {
            return false;
        }
    } else if (colormap != 0 || (type != 2 && type != 3 && type != 10 && type != 11)) {
        return false;
    }
    header.width  = in.u16le(12);
    header.height = in.u16le(14);
    if (colormap == 0 && bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
    if (header.width == 0 || header.height == 0) return false;
    const uint64_t pixels = header.width * header.height;
    header.least_length   = 18 + (type < 9 ? pixels * ceil_div(bits, 8) : pixels / 128); // raw, or runs of 128
    return true;
}

} // namespace

bool read_image_header(const uint8_t* buffer, size_t length, ImageHeader& header) {
    header = ImageHeader{};
    if (buffer == nullptr || length == 0) return false;
    const Bytes in{buffer, length};
    for (bool (*read)(const Bytes&, ImageHeader&) :
         {read_png, read_jpeg, read_gif, read_bmp, read_psd, read_pic, read_pnm, read_hdr, read_tga}) {
        if (read(in, header)) return true;
        header = ImageHeader{};
    }
    return false;
}

} // namespace velumo
