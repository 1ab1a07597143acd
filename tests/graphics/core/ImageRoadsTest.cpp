// Every road into an image against every crafted file: loadImage of a
// data-folder name, of a file URL and of a data URI, and the PImage
// constructors of a file and of memory. Every road hands the bytes to the
// decoder. The cases run in a child process,
// which reports each one's result and log lines and in which the memory of
// each is measured: a file of a few dozen bytes must not cost more than a
// small image, on any road, whatever size its header declares.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/Base64.h"
#include "support/ChildMemory.h"
#include "support/LogCapture.h"
#include "support/MediaRoads.h"
#include "support/TestPaths.h"
#include "velumo/core/PathUtils.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PImage.h"

namespace {

using namespace velumo;
using velumo_test::base64;
using velumo_test::kRoads;
using velumo_test::Road;

constexpr int64_t kMemoryCap = int64_t{100} << 20; // every file here is under 1 KB

std::string little_endian(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}
std::string big_endian(uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}
std::string bytes_of(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// a 1 x 1 red PNG
const std::string kRedPixelPNG = bytes_of(
    {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
     0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
     0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
     0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82});

// The red pixel's signature, header and data chunk (no end chunk, and the
// decoder reads no checksum) with another size.
std::string png(uint32_t width, uint32_t height) {
    std::string bytes = kRedPixelPNG.substr(0, 57);
    bytes.replace(16, 8, big_endian(width, 4) + big_endian(height, 4));
    return bytes;
}
// 24 bits per pixel, uncompressed, padded with zeros to `length` bytes.
std::string bmp(uint32_t width, uint32_t height, size_t length) {
    std::string bytes = "BM" + little_endian(length, 4) + little_endian(0, 4) + little_endian(54, 4) +
                        little_endian(40, 4) + little_endian(width, 4) + little_endian(height, 4) +
                        little_endian(1, 2) + little_endian(24, 2) + std::string(24, '\0');
    bytes.resize(length, '\0');
    return bytes;
}
// RGB, 8 bits, uncompressed: the 26-byte header, then (unless cut there)
// the three empty sections and the compression.
std::string psd(uint32_t width, uint32_t height, bool cut_after_header = false) {
    const std::string header = "8BPS" + big_endian(1, 2) + std::string(6, '\0') + big_endian(3, 2) +
                               big_endian(height, 4) + big_endian(width, 4) + big_endian(8, 2) + big_endian(3, 2);
    return cut_after_header ? header : header + std::string(12, '\0') + big_endian(0, 2);
}
// The same of 2 x 2 with four channels, the last alpha at half where the
// colours are black: darker than the white matte the decoder removes allows,
// which leaves them black.
std::string psd_with_alpha() {
    std::string bytes = psd(2, 2);
    bytes[13]         = 4;
    return bytes + std::string(12, '\0') + std::string(4, '\x80');
}
// A frame header and the end, nothing else.
std::string jpeg(uint16_t width, uint16_t height) {
    return "\xff\xd8\xff\xc0" + big_endian(17, 2) + "\x08" + big_endian(height, 2) + big_endian(width, 2) +
           std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10) + "\xff\xd9";
}
// A whole baseline JPEG of 175 bytes with a stray byte between its JFIF
// segment and its tables, which the decoder steps over: one quantisation
// table, one-code Huffman tables (DC difference 0, end of block) and six
// bytes of scan, every block two zero bits; the decoder reads zeros where
// the scan ends early.
std::string jpeg_with_a_stray_byte(uint16_t width, uint16_t height) {
    const std::string jfif  = "\xff\xe0" + big_endian(16, 2) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
    const std::string stray = std::string(1, '\0');
    const std::string dqt   = "\xff\xdb" + big_endian(67, 2) + std::string(1, '\0') + std::string(64, '\x01');
    const std::string sof   = "\xff\xc0" + big_endian(17, 2) + "\x08" + big_endian(height, 2) + big_endian(width, 2) +
                            std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    const auto huffman = [](int table_class) {
        return "\xff\xc4" + big_endian(20, 2) + static_cast<char>(table_class << 4) + "\x01" +
               std::string(15, '\0') + std::string(1, '\0');
    };
    const std::string sos = "\xff\xda" + big_endian(12, 2) + std::string("\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00", 10);
    return "\xff\xd8" + jfif + stray + dqt + sof + huffman(0) + huffman(1) + sos + std::string(6, '\0') + "\xff\xd9";
}
// The same with a Huffman table of 16 x 32 codes, more than the decoder has
// room for.
std::string jpeg_with_too_many_codes() {
    std::string  bytes = jpeg_with_a_stray_byte(8, 8);
    const size_t table = bytes.rfind("\xff\xc4");
    bytes.replace(table + 5, 16, std::string(16, '\x20'));
    return bytes;
}
// The same whose table for DC differences holds 300 codes: its one code of
// one bit, then 44 of fifteen bits and 255 of sixteen, lengths a decoder can
// build codes of, but more codes than a table of byte values can have.
std::string jpeg_with_300_codes() {
    std::string       bytes  = jpeg_with_a_stray_byte(8, 8);
    const std::string counts = "\x01" + std::string(13, '\0') + "\x2c\xff";
    const std::string table  = "\xff\xc4" + big_endian(2 + 1 + 16 + 300, 2) + std::string(1, '\0') + counts +
                              std::string(300, '\0');
    return bytes.replace(bytes.find("\xff\xc4"), 22, table);
}
// The same of 256 x 256 followed by 50 empty scans of its three
// components: a sequential file gives each component in one scan, and
// each scan over would decode every block again.
std::string jpeg_with_51_scans() {
    std::string       bytes = jpeg_with_a_stray_byte(256, 256);
    const size_t      scan  = bytes.find("\xff\xda");
    const std::string empty = bytes.substr(scan, 14);
    std::string       more;
    for (int i = 0; i < 50; ++i) more += empty;
    return bytes.insert(bytes.size() - 2, more);
}
// A progressive gray JPEG of 256 x 256 with the same tables, each scan
// (first and last coefficient, bits before and after it) one zero byte of
// data: empty blocks. A file sends each coefficient once and then refines
// it a bit at a time, at most 13 bits: so 28 scans refine its DC and AC
// coefficients from 13 bits down.
std::string progressive_jpeg(const std::vector<std::array<int, 4>>& scans) {
    const std::string dqt = "\xff\xdb" + big_endian(67, 2) + std::string(1, '\0') + std::string(64, '\x01');
    const std::string sof = "\xff\xc2" + big_endian(11, 2) + "\x08" + big_endian(256, 2) + big_endian(256, 2) +
                            std::string("\x01\x01\x11\x00", 4);
    const auto huffman = [](int table_class) {
        return "\xff\xc4" + big_endian(20, 2) + static_cast<char>(table_class << 4) + "\x01" +
               std::string(15, '\0') + std::string(1, '\0');
    };
    std::string bytes = "\xff\xd8" + dqt + sof + huffman(0) + huffman(1);
    for (const auto& [first, last, before, after] : scans) {
        bytes += "\xff\xda" + big_endian(8, 2) + std::string("\x01\x01\x00", 3) + static_cast<char>(first) +
                 static_cast<char>(last) + static_cast<char>(before << 4 | after) + std::string(1, '\0');
    }
    return bytes + "\xff\xd9";
}
std::vector<std::array<int, 4>> refined_from_13_bits() {
    std::vector<std::array<int, 4>> scans;
    for (const auto& [first, last] : {std::pair{0, 0}, std::pair{1, 63}}) {
        scans.push_back({first, last, 0, 13});
        for (int bits = 13; bits > 0; --bits) scans.push_back({first, last, bits, bits - 1});
    }
    return scans;
}
// Those scans and then one sent again: a first scan of AC coefficients
// 1 to 63, or the refinement of the DC's last bit. Each scan decodes every
// block, so a file of such scans repeated costs its size times the image's
// blocks.
std::string jpeg_with_a_resent_scan(std::array<int, 4> again) {
    std::vector<std::array<int, 4>> scans = refined_from_13_bits();
    scans.push_back(again);
    return progressive_jpeg(scans);
}
// A 1 x 1 gray PNG whose data inflates to `megabytes` MiB of zero rows: a
// fixed-code deflate block of a literal and then matches of 258 bytes at
// distance 1, 13 bits each (about 1 : 160).
std::string png_inflating_to(int megabytes) {
    std::string deflate;
    uint32_t    bits = 0, count = 0;
    const auto  put  = [&](uint32_t value, uint32_t length) { // LSB first
        bits |= value << count;
        count += length;
        while (count >= 8) {
            deflate += static_cast<char>(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    const auto code = [&](uint32_t value, uint32_t length) { // Huffman codes go MSB first
        for (uint32_t i = length; i-- > 0;) put((value >> i) & 1, 1);
    };
    put(1, 1);            // the last block
    put(1, 2);            // of fixed codes
    code(0x30, 8);        // literal 0
    const int64_t matches = (int64_t{megabytes} << 20) / 258;
    for (int64_t i = 0; i < matches; ++i) {
        code(0xc5, 8); // length 258
        code(0, 5);    // distance 1
    }
    code(0, 7); // end of block
    put(0, 7);
    const std::string zlib = "\x78\x01" + deflate + std::string(4, '\0'); // the decoder reads no checksum
    std::string       bytes = kRedPixelPNG.substr(0, 33);
    bytes[24]               = 8;
    bytes[25]               = 0; // gray
    return bytes + big_endian(zlib.size(), 4) + "IDAT" + zlib + std::string(4, '\0') + big_endian(0, 4) + "IEND" +
           std::string(4, '\0');
}
// A screen of `width` x `height` with a global table of two colours, its
// one frame a single pixel in the corner: 35 bytes.
std::string gif(uint16_t width, uint16_t height) {
    return "GIF89a" + little_endian(width, 2) + little_endian(height, 2) + bytes_of({0x80, 0, 0}) +
           bytes_of({0, 0, 0, 255, 255, 255}) + "," + little_endian(0, 4) + little_endian(1, 2) + little_endian(1, 2) +
           bytes_of({0, 2, 2, 0x44, 0x01, 0}) + ";"; // codes: clear, 0, end, in three bits each
}
std::string tga(uint16_t width, uint16_t height) {
    return std::string("\0\0\x02", 3) + std::string(9, '\0') + little_endian(width, 2) + little_endian(height, 2) +
           "\x18" + std::string(1, '\0');
}
// Softimage PIC: the header, one packet of runs of the given channels
// (0xf0 RGBA, 0xe0 RGB), then the runs.
std::string pic(uint16_t width, uint16_t height, int channels, const std::string& runs) {
    return "\x53\x80\xf6\x34" + std::string(84, '\0') + "PICT" + big_endian(width, 2) + big_endian(height, 2) +
           std::string(8, '\0') + bytes_of({0, 8, 1, channels}) + runs;
}
const std::string kHdrStart = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
// Settings that go on past a line beginning with a NUL byte, where the
// decoder ends them: it reads the first size line, a reader that ends them
// at an empty line the second. Then `pixels` flat pixels of 4 bytes.
std::string hdr_with_a_nul_line(const std::string& first, const std::string& second, int pixels) {
    return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n" + std::string("\0\n", 2) + first + "\n\n" + second + "\n" +
           std::string(static_cast<size_t>(4 * pixels), '\x80');
}
// The same settings, both size lines of 1 x 100, and between them a row
// whose first run (a dump of 50) the file ends inside of: past its end the
// decoder read zeros, each a dump of nothing, without end. 127 bytes.
std::string hdr_with_runs_past_the_end() {
    return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n" + std::string("\0\n", 2) + "-Y 1 +X 100\n" +
           std::string("\x02\x02\x00\x64\x32", 5) + std::string(48, '\x40') + "\n\n-Y 1 +X 100\n" +
           std::string(12, '\x40');
}
// A run-length row of 8 pixels: its header, then each channel one run.
std::string hdr_runs_row() { return std::string("\x02\x02\x00\x08", 4) + "\x88\x80\x88\x40\x88\x20\x88\x81"; }
// The red pixel with an empty data chunk before its data.
std::string png_with_an_empty_first_data_chunk() {
    return kRedPixelPNG.substr(0, 33) + big_endian(0, 4) + "IDAT" + std::string(4, '\0') + kRedPixelPNG.substr(33);
}
// The red pixel whose data is not deflate (its zlib header's method is 0):
// the header is sound, the decoder fails on the data.
std::string png_with_broken_data() {
    std::string bytes = kRedPixelPNG;
    bytes[41]         = '\0';
    return bytes;
}

// What a file is to the gate.
enum class Kind {
    loads,       // an image of the declared size
    side,        // a side past 2^24
    area,        // more than 2^28 pixels
    short_bytes, // fewer bytes than the declared pixels need
    unread,      // no format the decoder reads, or data it fails on
};

struct Crafted {
    const char* what;
    std::string bytes;
    Kind        kind;
    uint64_t    width, height; // as the decoder reads them
};

std::vector<Crafted> crafted_files() {
    const uint64_t big = 16000;
    return {
        // a side past what the decoder counts in an int: its reading of the header fails
        {"png of 2^32 - 1 a side", png(0xffffffffu, 0xffffffffu), Kind::unread, 0, 0},
        {"png one side long", png(1u << 25, 1), Kind::side, 1u << 25, 1},
        {"png of 16000 x 16000 in 57 bytes", png(big, big), Kind::short_bytes, big, big},
        {"png of 1 x 1", kRedPixelPNG, Kind::loads, 1, 1},
        {"bmp one side long", bmp(1u << 25, 4, 118), Kind::side, 1u << 25, 4},
        {"bmp past the area", bmp(20000, 20000, 118), Kind::area, 20000, 20000},
        {"bmp of 16000 x 16000 in 118 bytes", bmp(big, big, 118), Kind::short_bytes, big, big},
        {"bmp of 2 x 2", bmp(2, 2, 54 + 2 * 8), Kind::loads, 2, 2},
        {"bmp of 2 x 2 without its last row", bmp(2, 2, 54 + 8), Kind::short_bytes, 2, 2},
        {"gif of 16000 x 16000 in 35 bytes", gif(big, big), Kind::short_bytes, big, big},
        {"gif of 16385 x 16384 in 35 bytes", gif(16385, 16384), Kind::area, 16385, 16384},
        {"gif past the area", gif(65535, 65535), Kind::area, 65535, 65535},
        {"gif of 1 x 1", gif(1, 1), Kind::loads, 1, 1},
        {"psd of 2^31 a side", psd(0x80000000u, 0x80000000u), Kind::unread, 0, 0},
        {"psd one side long", psd(1u << 25, 1), Kind::side, 1u << 25, 1},
        {"psd of 16000 x 16000 raw in 40 bytes", psd(big, big), Kind::short_bytes, big, big},
        {"psd of 16000 x 16000 cut after its 26-byte header", psd(big, big, true), Kind::short_bytes, big, big},
        {"psd of 2 x 2", psd(2, 2) + std::string(12, '\x40'), Kind::loads, 2, 2},
        {"psd of 2 x 2 with an alpha channel", psd_with_alpha(), Kind::loads, 2, 2},
        {"jpeg past the area", jpeg(65535, 65535), Kind::area, 65535, 65535},
        {"jpeg of 16000 x 16000 in 25 bytes", jpeg(16000, 16000), Kind::short_bytes, big, big},
        {"jpeg of 16000 x 16000 in 175 bytes, a stray byte before its tables", jpeg_with_a_stray_byte(16000, 16000),
         Kind::short_bytes, big, big},
        {"jpeg of 8 x 8 with a stray byte before its tables", jpeg_with_a_stray_byte(8, 8), Kind::loads, 8, 8},
        {"jpeg of 8 x 8 with a Huffman table of 512 codes", jpeg_with_too_many_codes(), Kind::unread, 8, 8},
        {"jpeg of 8 x 8 with a Huffman table of 300 codes", jpeg_with_300_codes(), Kind::unread, 8, 8},
        {"jpeg of 256 x 256 with 51 scans of its three components", jpeg_with_51_scans(), Kind::unread, 256, 256},
        {"progressive jpeg of 256 x 256 refined from 13 bits", progressive_jpeg(refined_from_13_bits()), Kind::loads,
         256, 256},
        {"progressive jpeg of 256 x 256 sending its AC coefficients twice", jpeg_with_a_resent_scan({1, 63, 0, 0}),
         Kind::unread, 256, 256},
        {"progressive jpeg of 256 x 256 refining its DC's last bit twice", jpeg_with_a_resent_scan({0, 0, 1, 0}),
         Kind::unread, 256, 256},
        // the decoder holds a number past an int's range at 2^31 - 1
        {"pgm one side long", "P5 20000000000 1 255\n", Kind::side, 2147483647, 1},
        {"ppm of a 19-digit side in 29 bytes", "P6 9999999999999999999 1 255\n", Kind::side, 2147483647, 1},
        {"ppm past the area", "P6\n# a comment\n30000 30000\n255\n", Kind::area, 30000, 30000},
        {"pgm of 16000 x 16000 in 19 bytes", "P5 16000 16000 255\n", Kind::short_bytes, big, big},
        {"ppm of 16000 x 16000 in 19 bytes", "P6 16000 16000 255\n", Kind::short_bytes, big, big},
        {"pgm of 2 x 2", "P5 2 2 255\n" + std::string(4, '\x80'), Kind::loads, 2, 2},
        // the decoder reads a side in a long and keeps its low 32 bits
        {"hdr one side long", kHdrStart + "-Y 1 +X 99999999999\n", Kind::side, 99999999999u % (1ull << 32), 1},
        {"hdr of 16000 x 16000 in 55 bytes", kHdrStart + "-Y 16000 +X 16000\n", Kind::short_bytes, big, big},
        {"hdr of 8192 x 8192 in 67 bytes, 1 x 1 past a NUL line",
         hdr_with_a_nul_line("-Y 8192 +X 8192", "-Y 1 +X 1", 1), Kind::short_bytes, 8192, 8192},
        {"hdr of 4000 x 4000 in 75 bytes, 3 x 1 past a NUL line",
         hdr_with_a_nul_line("-Y 4000 +X 4000", "-Y 1 +X 3", 3), Kind::short_bytes, 4000, 4000},
        {"hdr of 100 x 1 in 127 bytes whose runs go on past its end", hdr_with_runs_past_the_end(), Kind::unread,
         100, 1},
        {"hdr of 2 x 1", kHdrStart + "-Y 1 +X 2\n" + std::string(8, '\x80'), Kind::loads, 2, 1},
        {"hdr of 8 x 2 in runs", kHdrStart + "-Y 2 +X 8\n" + hdr_runs_row() + hdr_runs_row(), Kind::loads, 8, 2},
        // dumps of nothing in the first row, and the second cut in its first channel
        {"hdr of 8 x 2 whose runs end before its rows", kHdrStart + "-Y 2 +X 8\n" + hdr_runs_row().insert(4, 10, '\0') +
         std::string("\x02\x02\x00\x08\x84\x80", 6), Kind::unread, 8, 2},
        {"hdr of 8 x 2 with dumps of nothing", kHdrStart + "-Y 2 +X 8\n" + hdr_runs_row().insert(4, 10, '\0') +
         hdr_runs_row(), Kind::loads, 8, 2},
        {"png of 1 x 1 whose first data chunk is empty", png_with_an_empty_first_data_chunk(), Kind::loads, 1, 1},
        {"tga past the area", tga(65535, 65535), Kind::area, 65535, 65535},
        {"tga of 16000 x 16000 in 18 bytes", tga(16000, 16000), Kind::short_bytes, big, big},
        {"pic of 16000 x 16000 in 108 bytes", pic(big, big, 0xf0, ""), Kind::unread, big, big},
        {"pic of 16 x 16 cut in its first run", pic(16, 16, 0xe0, bytes_of({5, 1, 2})), Kind::unread, 16, 16},
        {"png of 1 x 1 whose data is not deflate", png_with_broken_data(), Kind::unread, 1, 1},
    };
}

std::string road_name(Road road) { return velumo_test::road_name(road, "loadImage", "PImage"); }

// One file on one road.
struct Case {
    const Crafted* file;
    Road           road;
    std::string    name; // in the data folder
    std::string    path; // the same file, absolute
    std::string    uri;  // the bytes as a data URI
};

// "null", or "<width> x <height>" (then " = " and a digest of the pixels
// when it has any); then one problem line a line.
std::string run_road(const Case& c) {
    velumo_test::LogCapture log;
    std::unique_ptr<PImage> image;
    switch (c.road) {
        case Road::data_folder: image.reset(loadImage(c.name)); break;
        case Road::file_url: image.reset(loadImage("file://" + c.path)); break;
        case Road::data_uri: image.reset(loadImage(c.uri)); break;
        case Road::file_path: image = std::make_unique<PImage>(c.path); break;
        case Road::memory:
            image = std::make_unique<PImage>(reinterpret_cast<const uint8_t*>(c.file->bytes.data()),
                                             static_cast<int>(c.file->bytes.size()));
            break;
    }
    std::ostringstream report;
    if (image == nullptr) {
        report << "null\n";
    } else {
        report << image->width << " x " << image->height;
        if (image->pixels == nullptr) {
            report << " without pixels";
        } else {
            uint64_t digest = 14695981039346656037u; // FNV-1a over the packed pixels
            for (int64_t i = 0; i < static_cast<int64_t>(image->width * image->height); ++i) {
                digest = (digest ^ image->pixels[i]) * 1099511628211u;
            }
            report << " = " << std::hex << digest << std::dec;
        }
        report << "\n";
    }
    for (const std::string& line : log.problems()) report << line << "\n";
    return report.str();
}

// What each road defines for each kind of file: the result, and a piece of
// each log line in order. Every file that gives no image gives one line,
// with the name the road knows (bytes in memory have none) and the reason:
// the gate's refusals name the declared size.
std::string expected_report(const Case& c) {
    const Crafted&    file   = *c.file;
    const std::string size   = std::to_string(file.width) + " x " + std::to_string(file.height);
    std::string       reason = "its header declares " + size + " pixels, ";
    if (file.kind == Kind::side) reason += "a side longer than the limit of 16777216";
    if (file.kind == Kind::area) reason += "more than the limit of 268435456 (16384 x 16384)";
    if (file.kind == Kind::short_bytes) reason += "more than its " + std::to_string(file.bytes.size()) + " bytes can hold";
    if (file.kind == Kind::unread) reason = "it could not be decoded";
    if (file.kind == Kind::loads) return size + "\n";
    const std::string empty = "0 x 0 without pixels\n";
    switch (c.road) {
        case Road::data_folder:
        case Road::file_url:
        case Road::data_uri: {
            // a data URI by its first 40 bytes and its length
            const std::string uri = c.uri.substr(0, 40) + "... (" + std::to_string(c.uri.size()) + " bytes)";
            const std::string name = c.road == Road::data_folder ? c.name
                                     : c.road == Road::file_url  ? "file://" + c.path
                                                                 : uri;
            const std::string line = "'loadImage' :: loading image failed: '" + name + "': " + reason + "\n";
            return (file.kind == Kind::side || file.kind == Kind::area ? "null\n" : empty) + line;
        }
        case Road::file_path: return empty + "failed to load image: " + c.path + ": " + reason + "\n";
        default:
            return empty + "'PImage' :: failed to load image from " + std::to_string(file.bytes.size()) +
                   " bytes in memory (no file name): " + reason + "\n";
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream       in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The same result (the digest aside), and as many log lines, each holding
// its expected piece (the lines begin with a time stamp and a level).
::testing::AssertionResult matches(const std::string& report, const std::string& expected) {
    const std::vector<std::string> got = lines_of(report), want = lines_of(expected);
    bool same = got.size() == want.size() && !got.empty() && got[0].substr(0, got[0].find(" = ")) == want[0];
    for (size_t i = 1; same && i < got.size(); ++i) same = got[i].find(want[i]) != std::string::npos;
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected\n" << expected << "got\n" << report;
}

using ImageRoadsTest = velumo_test::DataFolderTest;

TEST_F(ImageRoadsTest, EveryCraftedFileGetsItsResultAndLineOnEveryRoadInLittleMemory) {
    const std::vector<Crafted> files = crafted_files();
    std::vector<Case>          cases;
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_LT(files[i].bytes.size(), 1024u) << files[i].what;
        const std::string name = "crafted-" + std::to_string(i);
        velumo_test::write_file(base_ / "data" / name, files[i].bytes);
        const std::string uri = "data:application/octet-stream;base64," + base64(files[i].bytes);
        for (Road road : kRoads) cases.push_back({&files[i], road, name, (base_ / "data" / name).string(), uri});
    }
    std::vector<std::function<std::string()>> pieces;
    for (const Case& c : cases) pieces.push_back([&c] { return run_road(c); });
    // One child for them all: a fork of this process under the sanitizers
    // costs a tenth of a second.
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(pieces, kMemoryCap, 30.0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string where = std::string(cases[i].file->what) + ", " + road_name(cases[i].road);
        if (!runs[i].completed) {
            ADD_FAILURE() << where << ": " << runs[i].ending;
            continue;
        }
        EXPECT_TRUE(matches(runs[i].report, expected_report(cases[i]))) << where;
        EXPECT_LT(runs[i].peak_growth, kMemoryCap) << where << ": " << (runs[i].peak_growth >> 20) << " MiB";
        // every road decodes the same pixels as the one from memory (the last road of a file)
        const size_t memory = i - i % std::size(kRoads) + std::size(kRoads) - 1;
        if (cases[i].file->kind == Kind::loads && runs[memory].completed) {
            EXPECT_NE(runs[i].report.find(" = "), std::string::npos) << where;
            EXPECT_EQ(runs[i].report, runs[memory].report) << where;
        }
    }
}

// The gate passes a size, and the decoder gets no more memory than that size
// needs, whatever the data expands to: a 1 x 1 image of 1.6 MB whose data
// would fill 256 MiB.
TEST_F(ImageRoadsTest, DataExpandingPastTheDeclaredSizeIsNotDecodedOnAnyRoad) {
    const Crafted     file = {"png of 1 x 1 whose data inflates to 256 MiB", png_inflating_to(256), Kind::unread, 1, 1};
    const std::string name = "expanding.png";
    velumo_test::write_file(base_ / "data" / name, file.bytes);
    const std::string uri = "data:image/png;base64," + base64(file.bytes);
    std::vector<Case> cases;
    for (Road road : kRoads) cases.push_back({&file, road, name, (base_ / "data" / name).string(), uri});
    std::vector<std::function<std::string()>> pieces;
    for (const Case& c : cases) pieces.push_back([&c] { return run_road(c); });
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(pieces, kMemoryCap, 30.0);
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!runs[i].completed) {
            ADD_FAILURE() << road_name(cases[i].road) << ": " << runs[i].ending;
            continue;
        }
        EXPECT_TRUE(matches(runs[i].report, expected_report(cases[i]))) << road_name(cases[i].road);
        EXPECT_LT(runs[i].peak_growth, kMemoryCap) << road_name(cases[i].road);
    }
}

} // namespace
