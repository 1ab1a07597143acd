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
// The length is passed because the bytes hold zeros: built from the pointer alone, the string
// would end at the first one, right after the eight signature bytes.
const std::string kRedPixelPNG(reinterpret_cast<const char*>(kRedPixelBytes), sizeof(kRedPixelBytes));

// Gives each test its own temporary folder as the base path, with an empty data folder inside, so
// a test decides which of the two places a file lies in.
class MediaLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(base_ / "data");
        set_base_path(base_.path().string() + "/");
    }
    // GoogleTest runs this even when an ASSERT has ended the test early, so the base path of one
    // test does not reach the next.
    void TearDown() override { set_base_path(""); }
    velumo_test::TempDir base_;
};

// The same bytes go to both places, so the second load can fail only because of where the file
// lies, not because of what it holds.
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

// The file lies outside the data folder, where a plain name does not find it; the URL carries the
// full path.
TEST_F(MediaLoadingTest, FileURLReadsTheExactPath) {
    velumo_test::write_file(base_ / "beside.png", kRedPixelPNG);
    std::unique_ptr<PImage> image(loadImage("file://" + (base_ / "beside.png").string()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->height, 1.0f);
}

TEST_F(MediaLoadingTest, MissingFilesGiveNullOnBothRoads) {
    const std::string missing = (base_ / "missing.png").string();
    // Both elements must have one type for the list to be deduced, hence the explicit std::string
    // around the literal.
    for (const std::string& name : {std::string("missing.png"), "file://" + missing}) {
        velumo_test::LogCapture log;
        EXPECT_EQ(loadImage(name), nullptr) << name;
        EXPECT_TRUE(log.contains("'loadImage' :: loading image failed: '" + name + "'")) << name;
        EXPECT_EQ(loadFont(name, 12.0f), nullptr) << name;
        EXPECT_TRUE(log.contains("loadFont() failed: '" + name + "'")) << name;
    }
}

TEST_F(MediaLoadingTest, DataURIIsDecodedInMemory) {
    // the red pixel, base64
    const std::string red = ":image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";
    for (const std::string scheme : {"data", "DATA", "Data"}) { // a scheme is case-insensitive
        std::unique_ptr<PImage> image(loadImage(scheme + red));
        ASSERT_TRUE(image) << scheme;
        ASSERT_NE(image->pixels, nullptr) << scheme;
        EXPECT_EQ(image->pixels[0], color_pack_bytes(255, 0, 0, 255)) << scheme;
    }

    velumo_test::LogCapture log; // a PNG signature alone
    // Data that is present but cannot be decoded gives an image object without pixels, whereas a
    // missing file gives null; callers have to check both.
    std::unique_ptr<PImage> broken(loadImage("data:image/png;base64,iVBORw0KGgo="));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->pixels, nullptr);
    EXPECT_TRUE(log.contains("loading image failed: 'data:image/png;base64,iVBORw0KGgo=': it could not be decoded"));
}

TEST_F(MediaLoadingTest, ImageDeclaredLargerThanTheLimitGivesNullAndOneLineWithItsSize) {
    // The red pixel with its header's size changed (the decoder reads no
    // checksum): too large to decode, and the line must say why.
    struct Case {
        uint32_t width, height;
    };
    // The first product, 10000000000, does not fit in 32 bits; the second, 1400000000, does and is
    // still over the limit, so the check is tried on both sides of that boundary.
    for (const Case c : {Case{100000, 100000}, Case{70000, 20000}}) {
        std::string bytes = kRedPixelPNG;
        // A PNG's width starts at byte 16, after the signature (8), the chunk length (4) and the
        // chunk type (4), and its height at byte 20, both with the high byte first: 70000 is
        // written as 00 01 11 70.
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = static_cast<char>((c.width >> (24 - 8 * i)) & 0xff);
            bytes[20 + i] = static_cast<char>((c.height >> (24 - 8 * i)) & 0xff);
        }
        velumo_test::write_file(base_ / "data" / "huge.png", bytes);
        const std::string       size = std::to_string(c.width) + " x " + std::to_string(c.height);
        velumo_test::LogCapture log;
        std::unique_ptr<PImage> image(loadImage("huge.png"));
        EXPECT_EQ(image, nullptr) << size;
        // Must stop the test when it fails, since the message below indexes the first line.
        ASSERT_EQ(log.problems().size(), 1u) << size;
        EXPECT_TRUE(log.contains("'loadImage' :: loading image failed: 'huge.png': its header declares " + size +
                                 " pixels, more than the limit of 268435456 (16384 x 16384)"))
            << log.problems()[0];
    }
}

TEST_F(MediaLoadingTest, FontPreparesTheDefaultCharacterSet) {
    // Replaces the temporary folder set by SetUp, because the font is looked up from the build
    // folder; TearDown clears this path too.
    set_base_path(velumo_test::build_dir().string() + "/");
    std::unique_ptr<PFont> font(loadFont("fonts/JetBrainsMono-Regular.ttf", 16.0f));
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->font_data);
    EXPECT_EQ(font->characters, default_character_set);
    // Pins the size as a number, since the comparison above would pass whatever the constant held.
    EXPECT_EQ(font->characters.size(), 99u);
    std::unique_ptr<PFont> digits(loadFont("fonts/JetBrainsMono-Regular.ttf", "0123456789", 16.0f));
    ASSERT_TRUE(digits);
    EXPECT_EQ(digits->characters, "0123456789");
}

} // namespace
