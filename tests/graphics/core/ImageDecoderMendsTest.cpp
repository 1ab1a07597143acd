// Mends of cmake/stb_image.patch that a valid picture does not show, seen
// through decode_image: each test fails with its hunk taken out of the patch.
// - A PNG whose first data chunk is empty: the decoder copied its no bytes
//   into a buffer it had not yet allocated (a null pointer: undefined, which
//   the sanitizer build stops at; a plain build decodes as before).
// - A BMP pixel whose index lies past the palette the file gave: the decoder
//   read the entry from its own uninitialised stack; with the palette zeroed
//   first it reads black. The stack is filled with a pattern first, so that
//   what was left there shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "velumo/graphics/ImageDecoding.h"

namespace {

using namespace velumo;

void put16(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Leaves a pattern on the stack below the caller's frame, where the
// decoder's frames will stand.
[[gnu::noinline]] void fill_stack_below() {
    volatile uint8_t area[1 << 16];
    for (size_t i = 0; i < sizeof(area); ++i) area[i] = 0x5A;
}

TEST(ImageDecoderMends, AnEmptyFirstPngDataChunkAddsNothing) {
    // a 1 x 1 red PNG with an empty IDAT chunk before the one that holds the pixel
    const std::vector<uint8_t> png = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x44, 0x41, 0x54, 0x35, 0xaf, 0x06, 0x1e, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44,
        0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
        0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    DecodedImage image = decode_image(png.data(), png.size());
    ASSERT_NE(image.bytes, nullptr) << failure_reason(image.check);
    ASSERT_EQ(image.width * image.height * image.channels, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.bytes), 3), std::string("\xff\x00\x00", 3));
    free_decoded_image(image);
}

TEST(ImageDecoderMends, AnIndexPastThePaletteReadsBlack) {
    // 2 x 1 pixels at 8 bits over a palette of two entries (blue, green):
    // indices 1 and 200
    std::vector<uint8_t> bmp = {'B', 'M'};
    const uint32_t       offset = 14 + 40 + 2 * 4;
    put32(bmp, offset + 4);
    put32(bmp, 0);
    put32(bmp, offset);
    put32(bmp, 40);
    put32(bmp, 2); // width
    put32(bmp, 1); // height
    put16(bmp, 1);
    put16(bmp, 8);
    put32(bmp, 0); // no compression
    for (int i = 0; i < 5; ++i) put32(bmp, 0);
    put32(bmp, 0x000000ff); // blue, as B G R x
    put32(bmp, 0x0000ff00); // green
    bmp.insert(bmp.end(), {1, 200, 0, 0});
    ASSERT_EQ(bmp.size(), offset + 4);
    for (int attempt = 0; attempt < 3; ++attempt) {
        fill_stack_below();
        DecodedImage image = decode_image(bmp.data(), bmp.size());
        ASSERT_NE(image.bytes, nullptr) << failure_reason(image.check);
        ASSERT_EQ(image.width * image.height * image.channels, 6);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.bytes), 6), std::string("\x00\xff\x00\x00\x00\x00", 6));
        free_decoded_image(image);
    }
}

} // namespace
