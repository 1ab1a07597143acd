// Image headers read by hand; see ImageHeader.h.
//
// The format tests are the decoder's, in its order: PNG, BMP, GIF, PSD,
// JPEG, PNM, HDR, TGA. The first that matches decides the format for good,
// as it does for the decoder, which then reads no other. Like the decoder,
// a test reads zeros past the end of the bytes. The size is the decoder's
// (header.width and header.height are set before a format is read): what
// is read here is how the format stores its pixels.
//
// The least lengths are lower bounds over every encoding the decoder reads:
// - raw pixel rows (BMP, binary PNM, raw TGA and PSD): the header, then
//   the rows;
// - deflate (PNG): at most 1032 bytes out of one byte in (a match of 258
//   bytes in two bits);
// - PackBits (PSD) and the HDR and TGA run lengths: 128 bytes out of two
//   bytes, 127 out of two, and 128 pixels out of a header byte and a pixel;
// - LZW (GIF): a code of c bits stands for at most 2^c - 1 pixels, and for
//   no more than 4095 at any width, so for at most 4095 pixels in 12 bits.
//   The decoder fills the whole screen, while a frame may cover only part of
//   it: a screen larger than the file's codes could fill is taken as too
//   short (the rest would be background the file does not hold).
// - JPEG: every 8 x 8 block of a component costs at least one bit (its DC
//   difference) in the file an encoder writes. The decoder reads zeros where
//   a scan ends early, so a shorter file would decode, but only as its
//   header: the component with the most blocks counts.
#include "velumo/graphics/ImageHeader.h"

#include <algorithm>
#include <cstring>

namespace velumo {

namespace {

// A decimal number read digit by digit, stopping at UINT64_MAX.
uint64_t append_digit(uint64_t value, uint8_t digit) {
    const uint64_t d = digit - '0';
    return value > (UINT64_MAX - d) / 10 ? UINT64_MAX : value * 10 + d;
}

struct Bytes {
    const uint8_t* data;
    size_t         length;

    bool     has(size_t end) const { return end <= length; }
    bool     has(uint64_t at, uint64_t count) const { return at <= length && count <= length - at; }
    // as the decoder reads: zero past the end
    uint8_t  byte(size_t at) const { return at < length ? data[at] : 0; }
    uint64_t u16le(size_t at) const { return byte(at) | uint64_t{byte(at + 1)} << 8; }
    uint64_t u16be(size_t at) const { return uint64_t{byte(at)} << 8 | byte(at + 1); }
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

// ---- PNG ------------------------------------------------------------------

bool is_png(const Bytes& in) { return in.starts_with("\x89PNG\r\n\x1a\n"); }

bool read_png(const Bytes& in, ImageHeader& header) {
    // The decoder wants the header chunk first, 13 bytes long.
    if (!in.has(26) || in.u32be(8) != 13 || std::memcmp(in.data + 12, "IHDR", 4) != 0) return false;
    static constexpr uint64_t channels_of_type[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t            depth    = in.data[24];
    const uint64_t            channels = in.data[25] < 7 ? channels_of_type[in.data[25]] : 0;
    if (channels == 0 || (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)) return false;
    // Each row: a filter byte, then its samples packed to whole bytes (an
    // interlaced image has at least as many rows and bytes).
    const uint64_t rows = times(header.height, 1 + ceil_div(times(header.width, depth, channels), 8));
    header.least_length = rows / 1032;
    return true;
}

// ---- BMP ------------------------------------------------------------------

bool is_bmp(const Bytes& in) {
    const uint64_t info_size = in.u32le(14);
    return in.byte(0) == 'B' && in.byte(1) == 'M' &&
           (info_size == 12 || info_size == 40 || info_size == 56 || info_size == 108 || info_size == 124);
}

bool read_bmp(const Bytes& in, ImageHeader& header) {
    uint64_t bits        = 0;
    uint64_t compression = 0;
    if (in.u32le(14) == 12) {
        if (!in.has(26)) return false;
        bits = in.u16le(24);
    } else {
        if (!in.has(34)) return false;
        bits        = in.u16le(28);
        compression = in.u32le(30);
    }
    // The decoder reads uncompressed rows and bit fields of these depths
    // only, and bit fields not where a 56-byte header holds them: it reads
    // them after the header, in the pixels, as it does for a 40-byte one.
    if (compression != 0 && compression != 3) return false;
    if (in.u32le(14) == 56 && compression == 3) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // From the offset the header gives, rows padded to four bytes.
    header.least_length = plus(in.u32le(10), times(header.height, ceil_div(times(header.width, bits), 32), 4));
    return true;
}

// ---- GIF ------------------------------------------------------------------

bool is_gif(const Bytes& in) { return in.starts_with("GIF87a") || in.starts_with("GIF89a"); }

bool read_gif(const Bytes& in, ImageHeader& header) {
    if (!in.has(13)) return false;
    // The screen, at 12 bits for 4095 pixels, after the 13 bytes of its header.
    header.least_length = plus(13, ceil_div(times(header.width, header.height, 12), 4095 * 8));
    return true;
}

// ---- PSD ------------------------------------------------------------------

bool is_psd(const Bytes& in) { return in.starts_with("8BPS"); }

bool read_psd(const Bytes& in, ImageHeader& header) {
    if (!in.has(26) || in.u16be(4) != 1) return false;
    const uint64_t channels = in.u16be(12);
    const uint64_t depth    = in.u16be(22);
    // The decoder reads RGB of 8 or 16 bits. Without channels it would fill
    // the whole image with nothing read.
    if (channels == 0 || (depth != 8 && depth != 16) || in.u16be(24) != 3) return false;
    // The colour mode data, image resources and layers sections, each led by
    // its length, come before the compression of the merged image. A file
    // that ends before that holds no pixels at all.
    header.least_length = UINT64_MAX;
    uint64_t at         = 26;
    for (int section = 0; section < 3; ++section) {
        if (!in.has(at, 4)) return true;
        at = plus(at, 4 + in.u32be(at));
    }
    if (!in.has(at, 2)) return true;
    const uint64_t compression = in.u16be(at);
    if (compression > 1) return false;
    // The decoder reads at most four channels; runs follow a table of row lengths.
    const uint64_t planes = times(header.width, header.height, std::min<uint64_t>(channels, 4));
    if (compression == 0) header.least_length = plus(at + 2, times(planes, depth / 8));
    if (compression == 1) {
        header.least_length = plus(at + 2, plus(times(2, header.height, channels), times(planes, depth / 8) / 64));
    }
    return true;
}

// ---- JPEG -----------------------------------------------------------------

// The decoder's marker reader: 0xff, any number of fill bytes 0xff, then the
// marker's code. Anything else where a marker should stand reads as none.
class JpegMarkers {
public:
    static constexpr int none = 0xff;

    explicit JpegMarkers(const Bytes& in) : in_(in) {}

    int next() {
        uint8_t x = get8();
        if (x != 0xff) return none;
        while (x == 0xff) x = get8();
        return x;
    }
    uint8_t  get8() { return at_ < in_.length ? in_.data[at_++] : 0; }
    uint64_t get16() {
        const uint64_t high = get8();
        return high << 8 | get8();
    }
    void   skip(uint64_t count) { at_ = at_ + count < at_ ? SIZE_MAX : at_ + count; }
    bool   at_end() const { return at_ >= in_.length; }
    size_t at() const { return at_; }

private:
    const Bytes& in_;
    size_t       at_ = 0;
};

bool is_jpeg(const Bytes& in) {
    JpegMarkers markers(in);
    return markers.next() == 0xd8;
}

bool is_frame(int marker) { return marker == 0xc0 || marker == 0xc1 || marker == 0xc2; }

// A segment before the frame, passed over as the decoder passes it; false
// where the decoder stops: markers it does not know and lengths it refuses.
// The tables (DQT, DHT) are skipped by their length, which is where the
// decoder ends them when it accepts them.
bool pass_segment(JpegMarkers& markers, int marker) {
    if (marker == 0xdd) { // restart interval
        if (markers.get16() != 4) return false;
        markers.skip(2);
        return true;
    }
    const bool table       = marker == 0xdb || marker == 0xc4;
    const bool application = (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe;
    if (!table && !application) return false;
    const uint64_t length = markers.get16();
    if (length < 2) return false;
    markers.skip(length - 2);
    return true;
}

// Baseline, extended or progressive: the size is in the first frame header,
// found by the decoder's walk over the segments before it, which steps over
// stray bytes between segments but not before the first.
bool read_jpeg(const Bytes& in, ImageHeader& header) {
    JpegMarkers markers(in);
    markers.next(); // the start of image, as tested
    int marker = markers.next();
    while (!is_frame(marker)) {
        if (!pass_segment(markers, marker)) return false;
        marker = markers.next();
        while (marker == JpegMarkers::none) {
            if (markers.at_end()) return false;
            marker = markers.next();
        }
    }
    const uint64_t frame_length = markers.get16();
    if (markers.get8() != 8) return false; // 8-bit samples only
    markers.skip(4);                       // the size
    const uint64_t components = markers.get8();
    if (header.width == 0 || header.height == 0) return false; // no height: a DNL marker, unsupported
    if (components != 1 && components != 3 && components != 4) return false;
    if (frame_length != 8 + 3 * components) return false;
    uint64_t sampling[4][2] = {};
    uint64_t most[2]        = {1, 1};
    for (uint64_t i = 0; i < components; ++i) {
        markers.get8(); // id
        const uint8_t factors = markers.get8();
        sampling[i][0]        = factors >> 4;
        sampling[i][1]        = factors & 15;
        if (sampling[i][0] < 1 || sampling[i][0] > 4 || sampling[i][1] < 1 || sampling[i][1] > 4) return false;
        if (markers.get8() > 3) return false; // quantisation table
        most[0] = std::max(most[0], sampling[i][0]);
        most[1] = std::max(most[1], sampling[i][1]);
    }
    uint64_t blocks = 0;
    for (uint64_t i = 0; i < components; ++i) {
        if (most[0] % sampling[i][0] != 0 || most[1] % sampling[i][1] != 0) return false;
        const uint64_t columns = ceil_div(ceil_div(header.width * sampling[i][0], most[0]), 8);
        const uint64_t rows    = ceil_div(ceil_div(header.height * sampling[i][1], most[1]), 8);
        blocks                 = std::max(blocks, columns * rows);
    }
    header.least_length = plus(markers.at(), ceil_div(blocks, 8));
    return true;
}

// ---- PNM ------------------------------------------------------------------

bool is_pnm(const Bytes& in) { return in.byte(0) == 'P' && (in.byte(1) == '5' || in.byte(1) == '6'); }

// Binary PGM and PPM: "P5" or "P6", then width, height and the largest
// sample, in decimal between white space and comments.
bool read_pnm(const Bytes& in, ImageHeader& header) {
    size_t     at   = 2;
    const auto skip = [&] {
        for (;;) {
            while (at < in.length && std::strchr(" \t\n\v\f\r", in.data[at]) != nullptr && in.data[at] != 0) ++at;
            if (at >= in.length || in.data[at] != '#') return;
            while (at < in.length && in.data[at] != '\n' && in.data[at] != '\r') ++at;
        }
    };
    const auto decimal = [&] {
        uint64_t value = 0;
        for (; at < in.length && in.data[at] >= '0' && in.data[at] <= '9'; ++at) {
            value = append_digit(value, in.data[at]);
        }
        return value;
    };
    skip();
    decimal(); // the size
    skip();
    decimal();
    skip();
    // The decoder refuses samples above 65535, but reads the number in an
    // int first: a longer one must not reach it.
    const uint64_t largest_sample = decimal();
    if (largest_sample == 0 || largest_sample > 65535) return false; // no levels to scale by
    header.largest_sample = static_cast<uint32_t>(largest_sample);
    const uint64_t channels = in.data[1] == '6' ? 3 : 1;
    const uint64_t samples  = times(times(header.width, header.height), channels, largest_sample > 255 ? 2 : 1);
    header.least_length     = plus(at + 1, samples); // one white space byte ends the header
    return true;
}

// ---- HDR ------------------------------------------------------------------

bool is_hdr(const Bytes& in) { return in.starts_with("#?RADIANCE\n") || in.starts_with("#?RGBE\n"); }

// Radiance: a line "#?RADIANCE" or "#?RGBE", settings up to an empty line,
// then "-Y <height> +X <width>".
bool read_hdr(const Bytes& in, ImageHeader& header) {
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
            value = append_digit(value, in.data[at]);
        }
        return at > start;
    };
    uint64_t side = 0;
    if (!expect("-Y ") || !decimal(side) || !expect(" +X ") || !decimal(side)) return false;
    // Rows between 8 and 32767 pixels wide may be run-length coded: four
    // bytes of row header, then each of four channels in runs.
    if (header.width >= 8 && header.width < 32768) {
        header.least_length = plus(at, times(header.height, 4 + 4 * 2 * ceil_div(header.width, 127)));
    } else {
        header.least_length = plus(at, times(header.width, header.height, 4));
    }
    return true;
}

// ---- TGA ------------------------------------------------------------------

// TGA has no signature: the header must make sense as the decoder's test
// checks it.
bool is_tga(const Bytes& in) {
    const uint8_t colormap = in.byte(1), type = in.byte(2), bits = in.byte(16);
    if (colormap == 1) {
        const uint8_t entry_bits = in.byte(7);
        if ((type != 1 && type != 9) || (bits != 8 && bits != 16)) return false;
        if (entry_bits != 8 && entry_bits != 15 && entry_bits != 16 && entry_bits != 24 && entry_bits != 32) {
            return false;
        }
    } else if (colormap != 0 || (type != 2 && type != 3 && type != 10 && type != 11)) {
        return false;
    }
    if (in.u16le(12) == 0 || in.u16le(14) == 0) return false;
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool read_tga(const Bytes& in, ImageHeader& header) {
    if (!in.has(18)) return false;
    const uint64_t pixels = header.width * header.height;
    const uint64_t pixel  = ceil_div(in.data[16], 8);
    const bool     runs   = in.data[2] >= 9;
    // Raw pixels, or at best runs of 128 pixels from a header byte and one pixel.
    header.least_length = 18 + (runs ? ceil_div(pixels, 128) * (1 + pixel) : pixels * pixel);
    return true;
}

} // namespace

bool read_image_header(const uint8_t* buffer, size_t length, uint64_t width, uint64_t height, ImageHeader& header) {
    header        = ImageHeader{};
    header.width  = width;
    header.height = height;
    if (buffer == nullptr || length == 0) return false;
    const Bytes in{buffer, length};
    struct Format {
        bool (*is)(const Bytes&);
        bool (*read)(const Bytes&, ImageHeader&);
    };
    static constexpr Format formats[] = {
        {is_png, read_png}, {is_bmp, read_bmp}, {is_gif, read_gif}, {is_psd, read_psd},
        {is_jpeg, read_jpeg}, {is_pnm, read_pnm}, {is_hdr, read_hdr}, {is_tga, read_tga},
    };
    for (const Format& format : formats) {
        if (!format.is(in)) continue;
        if (format.read(in, header)) return true;
        header = ImageHeader{width, height};
        return false;
    }
    return false;
}

const char* unread_variant(const uint8_t* buffer, size_t length) {
    if (buffer == nullptr) return nullptr;
    const Bytes in{buffer, length};
    if (in.byte(0) == 'B' && in.byte(1) == 'M' && in.has(34)) {
        const uint64_t info_size   = in.u32le(14);
        const uint64_t compression = info_size == 12 ? 0 : in.u32le(30);
        if (info_size == 64) return "the decoder does not read OS/2 2.x BMP (a 64-byte header)";
        if (info_size == 56 && compression == 3) return "the decoder does not read BMP bit fields in a 56-byte header";
        if (compression == 1 || compression == 2 || compression == 4 || compression == 5) {
            return "the decoder does not read compressed BMP (run lengths, JPEG or PNG inside)";
        }
        return nullptr;
    }
    if (is_psd(in) && in.has(26)) {
        if (in.u16be(22) != 8 && in.u16be(22) != 16) return "the decoder reads PSD of 8 and 16 bits a sample only";
        switch (in.u16be(24)) {
            case 3: return nullptr;
            case 0: return "the decoder reads RGB PSD only, not bitmap (1-bit)";
            case 1: return "the decoder reads RGB PSD only, not grayscale";
            case 2: return "the decoder reads RGB PSD only, not indexed colour";
            case 4: return "the decoder reads RGB PSD only, not CMYK";
            default: return "the decoder reads RGB PSD only, not multichannel, duotone or Lab";
        }
    }
    if (is_jpeg(in) && !(length >= 2 && buffer[length - 2] == 0xff && buffer[length - 1] == 0xd9)) {
        return "the decoder does not read a JPEG that ends without its end marker (FF D9)";
    }
    if (in.byte(0) == 'P' && in.byte(1) >= '1' && in.byte(1) <= '4') {
        return "the decoder does not read plain or 1-bit PNM (P1 to P4)";
    }
    return nullptr;
}

} // namespace velumo
