// loadImage and loadFont: the data folder road, the URL road, and failures.
#include "velumo/graphics/MediaLoading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/core/PathUtils.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PImage.h"

namespace {

using namespace velumo;
namespace fs = std::filesystem;

// a 1 x 1 red PNG
const unsigned char kRedPixelBytes[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
    0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const std::string kRedPixelPNG(reinterpret_cast<const char*>(kRedPixelBytes), sizeof(kRedPixelBytes));

class MediaLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(base_ / "data");
        set_base_path(base_.path().string() + "/");
    }
    void TearDown() override { set_base_path(""); }
    velumo_test::TempDir base_;
};

TEST_F(MediaLoadingTest, ImageIsReadFromTheDataFolderOnly) {
    velumo_test::write_file(base_ / "data" / "red.png", kRedPixelPNG);
    velumo_test::write_file(base_ / "beside.png", kRedPixelPNG);
    std::unique_ptr<PImage> image(loadImage("red.png"));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 1.0f);
    EXPECT_EQ(image->pixels[0], color_pack_bytes(255, 0, 0, 255));

    velumo_test::LogCapture log;
    EXPECT_EQ(loadImage("beside.png"), nullptr); // no search next to the base path
    EXPECT_TRUE(log.contains("'loadImage' :: loading image failed: 'beside.png'"));
}

TEST_F(MediaLoadingTest, FileURLReadsTheExactPath) {
    velumo_test::write_file(base_ / "beside.png", kRedPixelPNG);
    std::unique_ptr<PImage> image(loadImage("file://" + (base_ / "beside.png").string()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->height, 1.0f);
}

TEST_F(MediaLoadingTest, MissingFilesGiveNullOnBothRoads) {
    const std::string missing = (base_ / "missing.png").string();
    for (const std::string& name : {std::string("missing.png"), "file://" + missing}) {
        velumo_test::LogCapture log;
        EXPECT_EQ(loadImage(name), nullptr) << name;
        EXPECT_TRUE(log.contains("'loadImage' :: loading image failed: '" + name + "'")) << name;
        EXPECT_EQ(loadFont(name, 12.0f), nullptr) << name;
        EXPECT_TRUE(log.contains("loadFont() failed: '" + name + "'")) << name;
    }
}

TEST_F(MediaLoadingTest, DataURIIsNotAnImageSource) {
    velumo_test::LogCapture log;
    EXPECT_EQ(loadImage("data:image/png;base64,iVBORw0KGgo="), nullptr);
    EXPECT_TRUE(log.contains("loading image failed"));
}

TEST_F(MediaLoadingTest, ImageDeclaredLargerThanTheLimitGivesNullAndOneLineWithItsSize) {
    // The red pixel with its header's size changed (the decoder reads no
    // checksum): too large to decode, and the line must say why.
    struct Case {
        uint32_t width, height;
    };
    for (const Case c : {Case{100000, 100000}, Case{70000, 20000}}) {
        std::string bytes = kRedPixelPNG;
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = static_cast<char>((c.width >> (24 - 8 * i)) & 0xff);
            bytes[20 + i] = static_cast<char>((c.height >> (24 - 8 * i)) & 0xff);
        }
        velumo_test::write_file(base_ / "data" / "huge.png", bytes);
        const std::string       size = std::to_string(c.width) + " x " + std::to_string(c.height);
        velumo_test::LogCapture log;
        std::unique_ptr<PImage> image(loadImage("huge.png"));
        EXPECT_EQ(image, nullptr) << size;
        ASSERT_EQ(log.problems().size(), 1u) << size;
        EXPECT_TRUE(log.contains("'loadImage' :: loading image failed: 'huge.png': its header declares " + size +
                                 " pixels, more than the limit of 268435456 (16384 x 16384)"))
            << log.problems()[0];
    }
}

// Crafted headers of every format the decoder reads. Sizes are unsigned and
// read by hand, so no side overflows the area, and a file far shorter than
// the pixels it declares is undecodable before anything of that size is
// allocated.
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
std::string png(uint32_t width, uint32_t height) {
    std::string bytes = kRedPixelPNG.substr(0, 57); // signature, header, data chunk; no end chunk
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
std::string psd(uint32_t width, uint32_t height) {
    return "8BPS" + big_endian(1, 2) + std::string(6, '\0') + big_endian(3, 2) + big_endian(height, 4) +
           big_endian(width, 4) + big_endian(8, 2) + big_endian(3, 2) + std::string(12, '\0') + big_endian(0, 2);
}
std::string jpeg(uint16_t width, uint16_t height) {
    return "\xff\xd8\xff\xc0" + big_endian(17, 2) + "\x08" + big_endian(height, 2) + big_endian(width, 2) +
           std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10) + "\xff\xd9";
}
std::string gif(uint16_t width, uint16_t height) {
    return "GIF89a" + little_endian(width, 2) + little_endian(height, 2) + std::string(3, '\0') + ";";
}
std::string tga(uint16_t width, uint16_t height) {
    return std::string("\0\0\x02", 3) + std::string(9, '\0') + little_endian(width, 2) + little_endian(height, 2) +
           "\x18" + std::string(1, '\0');
}
const std::string kHdrStart = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

TEST_F(MediaLoadingTest, EveryFormatsDeclaredSizeIsCheckedWithoutOverflow) {
    enum class Outcome { refused, undecodable, loads };
    struct Case {
        const char* what;
        std::string bytes;
        Outcome     outcome;
        std::string line; // refused: the end of the loader's line
    };
    const std::string refusal    = "'loadImage' :: loading image failed: 'crafted': its header declares ";
    const std::string side_limit = " pixels, a side longer than the limit of 16777216";
    const std::string area_limit = " pixels, more than the limit of 268435456 (16384 x 16384)";
    const Case        cases[] = {
        {"png of 2^32 - 1 a side", png(0xffffffffu, 0xffffffffu), Outcome::refused,
         "4294967295 x 4294967295" + side_limit},
        {"png one side long", png(1u << 25, 1), Outcome::refused, "33554432 x 1" + side_limit},
        {"png of 16000 x 16000 in 57 bytes", png(16000, 16000), Outcome::undecodable, ""},
        {"bmp one side long", bmp(1u << 25, 4, 118), Outcome::refused, "33554432 x 4" + side_limit},
        {"bmp past the area", bmp(20000, 20000, 118), Outcome::refused, "20000 x 20000" + area_limit},
        {"bmp of 16000 x 16000 in 118 bytes", bmp(16000, 16000, 118), Outcome::undecodable, ""},
        {"bmp of 2 x 2", bmp(2, 2, 54 + 2 * 8), Outcome::loads, ""},
        {"bmp of 2 x 2 without its last row", bmp(2, 2, 54 + 8), Outcome::undecodable, ""},
        {"psd of 2^31 a side", psd(0x80000000u, 0x80000000u), Outcome::refused,
         "2147483648 x 2147483648" + side_limit},
        {"psd of 16000 x 16000 raw in 40 bytes", psd(16000, 16000), Outcome::undecodable, ""},
        {"pgm one side long", "P5 20000000000 1 255\n", Outcome::refused, "20000000000 x 1" + side_limit},
        {"ppm past the area", "P6\n# a comment\n30000 30000\n255\n", Outcome::refused,
         "30000 x 30000" + area_limit},
        {"ppm of 16000 x 16000 in 20 bytes", "P6 16000 16000 255\n", Outcome::undecodable, ""},
        {"pgm of 2 x 2", "P5 2 2 255\n" + std::string(4, '\x80'), Outcome::loads, ""},
        {"hdr one side long", kHdrStart + "-Y 1 +X 99999999999\n", Outcome::refused, "99999999999 x 1" + side_limit},
        {"hdr of 16000 x 16000 in 55 bytes", kHdrStart + "-Y 16000 +X 16000\n", Outcome::undecodable, ""},
        {"jpeg past the area", jpeg(65535, 65535), Outcome::refused, "65535 x 65535" + area_limit},
        {"jpeg of 16000 x 16000 in 25 bytes", jpeg(16000, 16000), Outcome::undecodable, ""},
        {"gif past the area", gif(65535, 65535), Outcome::refused, "65535 x 65535" + area_limit},
        {"tga past the area", tga(65535, 65535), Outcome::refused, "65535 x 65535" + area_limit},
        {"tga of 16000 x 16000 in 18 bytes", tga(16000, 16000), Outcome::undecodable, ""},
    };
    for (const Case& c : cases) {
        velumo_test::write_file(base_ / "data" / "crafted", c.bytes);
        velumo_test::LogCapture log;
        std::unique_ptr<PImage> image(loadImage("crafted"));
        switch (c.outcome) {
            case Outcome::refused:
                EXPECT_EQ(image, nullptr) << c.what;
                ASSERT_EQ(log.problems().size(), 1u) << c.what;
                EXPECT_TRUE(log.contains(refusal + c.line)) << c.what << ": " << log.problems()[0];
                break;
            case Outcome::undecodable:
                ASSERT_TRUE(image) << c.what;
                EXPECT_EQ(image->width, 0.0f) << c.what;
                EXPECT_EQ(image->height, 0.0f) << c.what;
                EXPECT_TRUE(log.contains("failed to load image. dimension is not valid: width=0, height=0"))
                    << c.what;
                break;
            case Outcome::loads:
                ASSERT_TRUE(image) << c.what;
                EXPECT_EQ(image->width, 2.0f) << c.what;
                EXPECT_EQ(image->height, 2.0f) << c.what;
                EXPECT_TRUE(log.problems().empty()) << c.what;
                break;
        }
    }
}

TEST_F(MediaLoadingTest, FontPreparesTheDefaultCharacterSet) {
    set_base_path(velumo_test::build_dir().string() + "/");
    std::unique_ptr<PFont> font(loadFont("fonts/JetBrainsMono-Regular.ttf", 16.0f));
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->font_data);
    EXPECT_EQ(font->characters, default_character_set);
    EXPECT_EQ(font->characters.size(), 99u);
    std::unique_ptr<PFont> digits(loadFont("fonts/JetBrainsMono-Regular.ttf", "0123456789", 16.0f));
    ASSERT_TRUE(digits);
    EXPECT_EQ(digits->characters, "0123456789");
}

} // namespace
