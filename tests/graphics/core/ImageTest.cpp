// PImage construction from sizes, raw bytes, encoded memory and files;
// init, copies, moves and the hand-over of textures at destruction.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/graphics/PImage.h"
#include "velumo/runtime/SketchGlobals.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
// The writer is header-only: with the two macros above set before it is included, its functions
// are compiled into this test file with internal linkage. That gives the tests an encoder without
// a link dependency.
#define VELUMO_STB_HEADER <stb_image_write.h>
#include "velumo/graphics/StbInclude.h"

using namespace velumo;

namespace {

// a 3 x 2 RGBA test picture with distinct, fully opaque colours (JPEG
// compresses only approximately, so the picture is flat per pixel for PNG
// and BMP and checked loosely for JPEG)
const uint8_t PICTURE_RGBA[3 * 2 * 4] = {
    255, 0,   0,   255, 0,   255, 0,  255, 0,  0,   255, 255, //
    255, 255, 255, 255, 10,  20,  30, 255, 90, 160, 220, 255,
};

// Encodes the first `channels` bytes of every picture pixel as a file in memory. A format name
// other than png, bmp or jpg matches none of the branches and returns an empty vector, which is
// why callers assert that the result is not empty.
std::vector<uint8_t> encode(const char* format, int channels) {
    std::vector<uint8_t> bytes;
    // The writer takes a plain function pointer, so the lambda captures nothing and the vector
    // travels through `context`. It appends instead of assigning because the encoder may hand over
    // one file in several pieces.
    auto write = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    // Packs the chosen channels without gaps. With two channels pixel 4 (10, 20, 30, 255) gives
    // the bytes 10, 20, which the encoder takes as gray 10 with alpha 20.
    std::vector<uint8_t> source;
    for (int i = 0; i < 6; ++i) {
        for (int c = 0; c < channels; ++c) source.push_back(PICTURE_RGBA[i * 4 + c]);
    }
    // Only the PNG writer takes a row stride, here 3 pixels of `channels` bytes with no padding.
    // The last argument of the JPEG call is the quality, 100 being the highest.
    if (std::strcmp(format, "png") == 0) stbi_write_png_to_func(write, &bytes, 3, 2, channels, source.data(), 3 * channels);
    if (std::strcmp(format, "bmp") == 0) stbi_write_bmp_to_func(write, &bytes, 3, 2, channels, source.data());
    if (std::strcmp(format, "jpg") == 0) stbi_write_jpg_to_func(write, &bytes, 3, 2, channels, source.data(), 100);
    return bytes;
}

// Makes the given graphics the global current one for the length of a scope. Declare it after the
// graphics and before the images: locals are destroyed in reverse, so the images still find `g`
// set when they queue their textures. The destructor sets null and does not restore an earlier
// value, so scopes of this type do not nest.
struct CurrentGraphics {
    explicit CurrentGraphics(PGraphics* graphics) { g = graphics; }
    ~CurrentGraphics() { g = nullptr; }
};

} // namespace

TEST(ImageFromSize, AllocatesZeroedOwnedPixels) {
    PImage image(4, 3);
    EXPECT_FLOAT_EQ(image.width, 4.0f);
    EXPECT_FLOAT_EQ(image.height, 3.0f);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_TRUE(image.owns_pixels);
    EXPECT_EQ(image.texture_id, -1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(image.pixels[i], 0u);
}

// Sizes without pixels fall in two groups: a zero or negative side is a silent empty image, while
// a size too large to count is logged as an error. INT_MAX x 2 is 4294967294 pixels and 70000 x
// 70000 is 4900000000, both past an int's range.
TEST(ImageFromSize, EmptyNegativeAndOversizedSizesHoldNoPixels) {
    struct Case {
        int  w, h;
        bool logged;
    };
    // -3 x -4 has the positive product 12, so a check of the product alone would accept it; each
    // side has to be looked at.
    const Case cases[] = {
        {0, 10, false}, {-3, 4, false}, {-3, -4, false}, {INT_MAX, 2, true}, {70000, 70000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        velumo_test::LogCapture log;
        PImage                  image(c.w, c.h);
        // The refused size stays readable in width and height, so a nonzero size does not mean
        // that there are pixels. The expected value goes through the same cast because a float
        // cannot hold INT_MAX exactly.
        EXPECT_FLOAT_EQ(image.width, static_cast<float>(c.w));
        EXPECT_FLOAT_EQ(image.height, static_cast<float>(c.h));
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.pixel_count(), 0);
        // Compared in both directions: a silent case fails if it logs an error, just as a logged
        // case fails if it does not.
        EXPECT_EQ(!log.errors().empty(), c.logged);
        if (c.logged) {
            EXPECT_TRUE(log.contains("failed to create image. dimension is not valid: width="));
        }
    }
}

// A packed colour holds alpha in its top byte, then blue, green and red, so the bytes 1, 2, 3, 4
// become 0x04030201. One channel is repeated as gray, two are gray and alpha, and without an alpha
// channel the pixel is opaque: 10, 200 is 0xC80A0A0A as one gray-alpha pixel, but two opaque grays
// with one channel.
TEST(ImageFromRawBytes, ConvertsEveryChannelCount) {
    struct Case {
        int                      channels;
        std::vector<uint8_t>     bytes; // two pixels
        std::vector<PackedColor> expected;
    };
    const Case cases[] = {
        {1, {10, 200}, {0xFF0A0A0Au, 0xFFC8C8C8u}},
        {2, {10, 200, 20, 0}, {0xC80A0A0Au, 0x00141414u}},
        {3, {1, 2, 3, 4, 5, 6}, {0xFF030201u, 0xFF060504u}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {0x04030201u, 0x08070605u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        PImage image(c.bytes.data(), 2, 1, static_cast<uint8_t>(c.channels));
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.pixels[0], c.expected[0]);
        EXPECT_EQ(image.pixels[1], c.expected[1]);
    }
}

// The arguments after the bytes are width, height and channels. The second row starts at byte 4:
// 30, 255 gives 0xFF1E1E1E and 40, 128 gives 0x80282828.
TEST(ImageFromRawBytes, TwoChannelGrayAlphaFromTheDocumentedExample) {
    const uint8_t bytes[] = {10, 200, 20, 0, 30, 255, 40, 128};
    PImage        image(bytes, 2, 2, 2);
    const PackedColor expected[] = {0xC80A0A0Au, 0x00141414u, 0xFF1E1E1Eu, 0x80282828u};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image.pixels[i], expected[i]) << i;
}

// Bad input has two outcomes. An unsupported channel count still allocates the declared size as
// zeroed pixels, whereas null data or an invalid size leaves the pixel pointer null. Code that
// uses such an image has to allow for both.
TEST(ImageFromRawBytes, BadInputIsReportedAndLeavesAnEmptyImage) {
    {
        velumo_test::LogCapture log;
        const uint8_t           bytes[5] = {1, 2, 3, 4, 5};
        PImage                  image(bytes, 1, 1, 5);
        EXPECT_TRUE(log.contains("unsupported image channels: 5. returning a blank (black) image."));
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.pixels[0], 0u);
    }
    {
        velumo_test::LogCapture log;
        PImage                  image(static_cast<const uint8_t*>(nullptr), 4, 4, 4);
        EXPECT_TRUE(log.contains("failed to create image. raw byte data is null"));
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_FLOAT_EQ(image.width, 4.0f);
    }
    {
        velumo_test::LogCapture log;
        const uint8_t           bytes[4] = {};
        // The data pointer is valid here, so the zero width alone is what gets the image refused.
        PImage                  image(bytes, 0, 3, 4);
        EXPECT_TRUE(log.contains("failed to create image. dimension is not valid: width=0, height=3. must be greater than 0"));
        EXPECT_EQ(image.pixels, nullptr);
    }
    {
        // a size whose pixel count does not fit is refused before any allocation
        velumo_test::LogCapture log;
        const uint8_t           bytes[4] = {};
        // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits and could pass for an empty image.
        // The array has only four bytes, so any attempt to convert that many pixels would read
        // past its end.
        PImage                  image(bytes, 65536, 65536, 4);
        EXPECT_TRUE(log.contains("dimension is not valid: width=65536, height=65536"));
        EXPECT_EQ(image.pixels, nullptr);
    }
}

// Sends the picture through an encoder and back through the decoding constructor, then compares
// every pixel with its source. PNG and BMP must match exactly; JPEG colours may differ by up to
// 40.
TEST(ImageFromMemory, DecodesPngJpegAndBmpWithTheirChannels) {
    struct Case {
        const char* format;
        int         channels;
        int         tolerance; // JPEG is lossy
    };
    const Case cases[] = {
        {"png", 4, 0}, {"png", 3, 0}, {"png", 1, 0}, {"png", 2, 0}, {"bmp", 3, 0}, {"bmp", 4, 0}, {"jpg", 3, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.channels));
        const std::vector<uint8_t> encoded = encode(c.format, c.channels);
        ASSERT_FALSE(encoded.empty());
        velumo_test::LogCapture log;
        PImage                  image(encoded.data(), static_cast<int>(encoded.size()));
        EXPECT_TRUE(log.problems().empty());
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_FLOAT_EQ(image.width, 3.0f);
        EXPECT_FLOAT_EQ(image.height, 2.0f);
        for (int i = 0; i < 6; ++i) {
            // Named `g_` because `g` is the global current graphics, which a local of that name
            // would hide.
            uint8_t r, g_, b, a;
            color_unpack_bytes(image.pixels[i], r, g_, b, a);
            const uint8_t* source = PICTURE_RGBA + i * 4;
            // gray sources read back their first channel in every colour channel
            const int expected_r = source[0];
            // Files of one or two channels carry no separate green and blue, so red's source value
            // is expected in all three. Pixel 4 (10, 20, 30) comes back as gray 10.
            const int expected_g = c.channels <= 2 ? source[0] : source[1];
            const int expected_b = c.channels <= 2 ? source[0] : source[2];
            EXPECT_NEAR(r, expected_r, c.tolerance) << "pixel " << i;
            EXPECT_NEAR(g_, expected_g, c.tolerance) << "pixel " << i;
            EXPECT_NEAR(b, expected_b, c.tolerance) << "pixel " << i;
            // Every alpha in the picture is 255, so the same expression serves files that store it
            // and files without alpha, which decode as opaque. Alpha is compared exactly, even for
            // JPEG.
            const int expected_a = c.channels == 2 ? source[1] : source[3]; // gray + alpha reads G as alpha
            EXPECT_EQ(a, expected_a) << "pixel " << i;
        }
    }
}

TEST(ImageFromMemory, CorruptOrEmptyBuffersGiveAValidEmptyImageAndOneLogLine) {
    std::vector<uint8_t> truncated_png = encode("png", 4);
    // Half the file still begins with the PNG signature, so this buffer is recognised as a PNG and
    // fails later than the plain text does.
    truncated_png.resize(truncated_png.size() / 2);
    const std::vector<std::vector<uint8_t>> buffers = {
        {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
        truncated_png,
        {},
    };
    for (const auto& buffer : buffers) {
        velumo_test::LogCapture log;
        // data() of an empty vector may or may not be null, so null is passed explicitly to make
        // the empty case the same everywhere.
        PImage                  image(buffer.empty() ? nullptr : buffer.data(), static_cast<int>(buffer.size()));
        EXPECT_FLOAT_EQ(image.width, 0.0f);
        EXPECT_FLOAT_EQ(image.height, 0.0f);
        EXPECT_EQ(image.pixels, nullptr);
        // Exactly one line: a failure reported both where it is found and again by its caller
        // would break this. Being an assertion, it also stops the test before the message below
        // could index an empty list.
        ASSERT_EQ(log.problems().size(), 1u);
        EXPECT_TRUE(log.contains("'PImage' :: failed to load image from " + std::to_string(buffer.size()) +
                                 " bytes in memory (no file name): it could not be decoded"))
            << log.problems()[0];
        // the image is usable as any other
        PImage copy(image);
        EXPECT_EQ(copy.pixels, nullptr);
    }
}

// Samples of more than 8 bits, and PNM samples of another range than
// 0...255, decode to bytes of their true value (rounded). The 16-bit values
// have distinct high and low bytes, so that bytes read in the wrong order or
// a low byte taken for the value show.
std::string big_endian_samples(const std::vector<uint16_t>& samples) {
    // PNM and PNG both store 16-bit samples with the high byte first: 13990 is 0x36a6 and becomes
    // the bytes 0x36, 0xa6.
    std::string bytes;
    for (const uint16_t sample : samples) {
        bytes += static_cast<char>(sample >> 8);
        bytes += static_cast<char>(sample & 0xff);
    }
    return bytes;
}
std::string u32_be(uint32_t value) {
    // Each cast keeps the low 8 bits of its shifted value, so 13 becomes the bytes 0, 0, 0, 13.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}
// A 16-bit PNG of one row (colour type 0 gray, 6 RGBA), its data one stored
// deflate block; the decoder reads no checksums, so they are zero.
std::string png16(uint32_t width, uint8_t colour_type, const std::vector<uint16_t>& samples) {
    // Every PNG row starts with a filter byte; 0 means that the samples follow unfiltered. Three
    // gray samples therefore make a row of 7 bytes.
    const std::string row  = std::string(1, '\0') + big_endian_samples(samples);
    // A stored deflate block has a 16-bit length, so a row may have at most 65535 bytes; a longer
    // one would be cut by this cast and no longer match its data.
    const auto        size = static_cast<uint16_t>(row.size());
    // Two bytes of zlib header, then 1 for a last, stored block, then the length with its low byte
    // first and the complement of that length. A row of 7 bytes gives 07 00 f8 ff. `~size` is
    // computed as an int, hence the masks.
    const std::string zlib = std::string("\x78\x01\x01", 3) + static_cast<char>(size & 0xff) +
                             static_cast<char>(size >> 8) + static_cast<char>(~size & 0xff) +
                             static_cast<char>((~size >> 8) & 0xff) + row + std::string(4, '\0');
    // These fields must come to the 13 bytes announced for the header chunk: two sides of 4 bytes,
    // bit depth 16, colour type, and zeros for compression, filter and interlace.
    const std::string header = u32_be(width) + u32_be(1) + "\x10" + static_cast<char>(colour_type) +
                               std::string(3, '\0');
    // A chunk is a length, a name, the data and a 4-byte checksum; the length counts the data
    // alone.
    return "\x89PNG\r\n\x1a\n" + u32_be(13) + "IHDR" + header + std::string(4, '\0') + u32_be(zlib.size()) + "IDAT" +
           zlib + std::string(4, '\0') + u32_be(0) + "IEND" + std::string(4, '\0');
}

// Samples are scaled by their declared maximum and rounded. 500 of 1000 is 127.5 and becomes 128,
// and 7 of 15 becomes 119. Taking the high byte would turn 65280 (0xff00) into 255 instead of 254,
// and cutting off the fraction would turn 4608 into 17 instead of 18.
TEST(ImageFromMemory, SamplesDecodeToTheirTrueValue) {
    struct Case {
        const char*              what;
        std::string              bytes;
        std::vector<PackedColor> pixels;
    };
    const auto gray = [](uint8_t v) { return color_pack_rgb_bytes(v, v, v); };
    // 13990 / 65535 is 54 of 255 (its low byte 166), 4608 is 18, 65280 is
    // 254, 32896 is 128
    const std::vector<Case> cases = {
        {"pgm of 16 bits", "P5 2 2 65535\n" + big_endian_samples({13990, 4608, 65280, 65535}),
         {gray(54), gray(18), gray(254), gray(255)}},
        {"ppm of 16 bits", "P6\n# a comment\n1 1\n65535\n" + big_endian_samples({13990, 4608, 65280}),
         {color_pack_rgb_bytes(54, 18, 254)}},
        {"pgm of 16 bits up to 1000", "P5 3 1 1000\n" + big_endian_samples({500, 1000, 0}),
         {gray(128), gray(255), gray(0)}},
        {"pgm of 8 bits up to 15", "P5 3 1 15\n" + std::string("\x07\x0f\x00", 3), {gray(119), gray(255), gray(0)}},
        {"pgm of 8 bits", "P5 2 1 255\n" + std::string("\x36\xa6", 2), {gray(54), gray(166)}},
        {"png of 16-bit gray", png16(3, 0, {13990, 4608, 65280}), {gray(54), gray(18), gray(254)}},
        {"png of 16-bit RGBA", png16(1, 6, {13990, 4608, 65280, 32896}), {color_pack_bytes(54, 18, 254, 128)}},
    };
    for (const Case& c : cases) {
        velumo_test::LogCapture log;
        PImage image(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
        // Has to hold before the loop, which indexes the image by the expected count. It compares
        // the number of pixels, not each side.
        ASSERT_EQ(image.width * image.height, static_cast<float>(c.pixels.size())) << c.what;
        ASSERT_NE(image.pixels, nullptr) << c.what;
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            EXPECT_EQ(image.pixels[i], c.pixels[i]) << c.what << ", pixel " << i << ": " << std::hex
                                                    << image.pixels[i] << " for " << c.pixels[i];
        }
        EXPECT_TRUE(log.problems().empty()) << c.what;
    }
}

TEST(ImageFromFile, LoadsAFileAndReportsMissingOrBrokenOnes) {
    velumo_test::TempDir dir;
    const std::vector<uint8_t> png = encode("png", 4);
    velumo_test::write_file(dir / "picture.png", std::string(png.begin(), png.end()));
    velumo_test::write_file(dir / "broken.png", "garbage");
    {
        PImage image((dir / "picture.png").string());
        ASSERT_NE(image.pixels, nullptr);
        // Pixel 1 of the picture is opaque green; its neighbours are red and blue, so a shifted or
        // swapped read shows.
        EXPECT_EQ(image.pixels[1], 0xFF00FF00u);
    }
    {
        velumo_test::LogCapture log;
        const std::string       missing = (dir / "missing.png").string();
        PImage                  image(missing);
        EXPECT_TRUE(log.contains("file not found: '" + missing + "'"));
        EXPECT_EQ(image.pixels, nullptr);
    }
    {
        velumo_test::LogCapture log;
        const std::string       broken = (dir / "broken.png").string();
        PImage                  image(broken);
        // The count is taken before the folder below is opened, so whatever that logs does not
        // disturb it.
        ASSERT_EQ(log.problems().size(), 1u);
        EXPECT_TRUE(log.contains("failed to load image: " + broken + ": it could not be decoded"));
        EXPECT_EQ(image.pixels, nullptr);
        PImage folder(dir.path().string()); // a folder is not a file
        EXPECT_EQ(folder.pixels, nullptr);
    }
}

TEST(ImageInit, NullArrayWarnsReleasesTheOwnedOneAndTakesTheSize) {
    velumo_test::LogCapture log;
    PImage                  image(2, 2);
    // The image gives up its own 2 x 2 array here. No expectation can see whether it was freed;
    // only a leak checker would show that.
    image.init(nullptr, 8, 8, false);
    EXPECT_TRUE(log.contains("PImage::init()                          : pixel buffer is not initialized ( might be intentional )"));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_FLOAT_EQ(image.width, 8.0f);
    EXPECT_FALSE(image.owns_pixels);
}

TEST(ImageInit, SameArrayIsKeptAndBorrowedArraysAreNotFreed) {
    PImage       image(2, 2);
    PackedColor* own = image.pixels;
    own[0]           = 7;
    // Handing an image the array it already holds must not free it first, or the image would keep
    // a dangling pointer and the 7 would be read from released memory.
    image.init(own, 2, 2, true);
    EXPECT_EQ(image.pixels[0], 7u); // not released
    std::vector<PackedColor> borrowed(4, 9);
    // The image is declared before the vector and so is destroyed after it. By then its pointer is
    // stale, which is harmless only as long as the destructor leaves an array it does not own
    // untouched.
    image.init(borrowed.data(), 2, 2, false);
    EXPECT_EQ(image.pixels, borrowed.data());
    // destruction must leave the borrowed vector alone (checked by the sanitizer)
}

TEST(ImageCopy, CloneAndCopyTakeDeepPixelsAndNoTexture) {
    PImage source(2, 2);
    source.pixels[3]           = 0xAABBCCDDu;
    source.texture_id          = 7;
    // Differs from what the copies must report: they start without a texture and own whichever one
    // they get later, whatever the source says.
    source.owns_texture        = false;
    source.flip_y              = true;
    source.use_mipmaps         = true;
    source.resize_filter       = 2;
    source.texture_filter_mode = NEAREST;
    std::unique_ptr<PImage> clone(source.clone());
    PImage                  copy(source);
    for (const PImage* image : {clone.get(), &copy}) {
        EXPECT_NE(image->pixels, source.pixels);
        EXPECT_EQ(image->pixels[3], 0xAABBCCDDu);
        EXPECT_EQ(image->texture_id, -1);
        EXPECT_TRUE(image->owns_texture);
        EXPECT_TRUE(image->owns_pixels);
        // The resize filter is not copied. A newly constructed image gets 5, not the source's 2,
        // while flip, mipmaps and filter mode do follow the source.
        EXPECT_EQ(image->resize_filter, 5);
        EXPECT_TRUE(image->flip_y);
        EXPECT_TRUE(image->use_mipmaps);
        EXPECT_EQ(image->texture_filter_mode, NEAREST);
    }
    PImage from_null(static_cast<const PImage*>(nullptr));
    EXPECT_EQ(from_null.pixels, nullptr);
    EXPECT_FLOAT_EQ(from_null.width, 0.0f);
}

// Assignment replaces the pixels but leaves the target's resize filter and texture ownership as
// they were. The old texture id is dropped in either case, and is queued for deletion only if the
// target owned it.
TEST(ImageCopy, AssignmentQueuesTheOldTextureAndKeepsOwnSettings) {
    velumo_test::TestGraphics graphics(8, 8);
    CurrentGraphics           current(&graphics);
    PImage                    target(1, 1);
    target.texture_id    = 11;
    target.resize_filter = 3;
    target.owns_texture  = false;
    PImage source(2, 1);
    source.pixels[1] = 5;
    target           = source;
    EXPECT_TRUE(graphics.texture_deletion_queue.empty()); // the target did not own its texture
    EXPECT_EQ(target.pixels[1], 5u);
    EXPECT_EQ(target.resize_filter, 3);
    EXPECT_FALSE(target.owns_texture);
    EXPECT_EQ(target.texture_id, -1);

    PImage owner(1, 1);
    owner.texture_id = 12;
    owner            = source;
    // This image owns its texture, as images do by default, so the replaced id 12 is queued; the
    // 11 above was not.
    EXPECT_EQ(graphics.texture_deletion_queue, std::vector<int32_t>{12});

    PImage& alias = owner;
    owner.pixels[0] = 42;
    // Both names mean one object. An assignment that released the target's array before copying
    // would destroy its own source, and a move that emptied its source would lose the 42.
    owner           = alias; // self-assignment changes nothing
    EXPECT_EQ(owner.pixels[0], 42u);
    owner = std::move(alias);
    EXPECT_EQ(owner.pixels[0], 42u);
}

TEST(ImageMove, TakesEverythingAndLeavesTheSourceEmpty) {
    velumo_test::TestGraphics graphics(8, 8);
    CurrentGraphics           current(&graphics);
    {
        PImage source(3, 1);
        source.texture_id    = 9;
        source.resize_filter = 1;
        PackedColor* array   = source.pixels;
        PImage       moved(std::move(source));
        EXPECT_EQ(moved.pixels, array);
        EXPECT_EQ(moved.texture_id, 9);
        // Unlike pixels and texture, the resize filter does not travel with a move: a constructed
        // image gets 5, and an assigned one keeps its own, 6 below.
        EXPECT_EQ(moved.resize_filter, 5);
        // The moved-from image is read on purpose: its emptied state is part of what is promised.
        // With no array, no ownership and no texture id, its destructor has nothing to free or
        // queue twice.
        EXPECT_EQ(source.pixels, nullptr);
        EXPECT_FLOAT_EQ(source.width, 0.0f);
        EXPECT_EQ(source.texture_id, -1);
        EXPECT_FALSE(source.owns_pixels);

        PImage target(1, 1);
        target.texture_id    = 4;
        target.resize_filter = 6;
        // The target's own texture 4 is queued before 9 takes its place; 9 is still in use and
        // must not be in the queue yet.
        target               = std::move(moved);
        EXPECT_EQ(target.pixels, array);
        EXPECT_EQ(target.texture_id, 9);
        EXPECT_EQ(target.resize_filter, 6);
        EXPECT_EQ(graphics.texture_deletion_queue, std::vector<int32_t>{4});
    }
    // only the texture that ended in `target` is queued again at destruction
    EXPECT_EQ(graphics.texture_deletion_queue, (std::vector<int32_t>{4, 9}));
}

TEST(ImageDestruction, QueuesOnlyOwnedLiveTextures) {
    velumo_test::TestGraphics graphics(8, 8);
    CurrentGraphics           current(&graphics);
    struct Case {
        int  texture_id;
        bool owns_texture;
        bool queued;
    };
    // Only an owned id above 0 is queued. Both -1, the mark of an image without a texture, and 0
    // count as no texture.
    for (const Case c : {Case{7, true, true}, Case{-1, true, false}, Case{0, true, false}, Case{7, false, false}}) {
        graphics.texture_deletion_queue.clear();
        {
            // The inner scope runs the destructor before the queue is looked at.
            PImage image(1, 1);
            image.texture_id   = c.texture_id;
            image.owns_texture = c.owns_texture;
        }
        EXPECT_EQ(graphics.texture_deletion_queue.size(), c.queued ? 1u : 0u);
    }
}

// Runs without a current graphics, so it also shows that the calls at the end need neither
// graphics nor pixels. They have no expectation of their own: returning without a crash is the
// check.
TEST(ImageDefaults, FieldsAndNeutralSeams) {
    PImage image;
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.texture_id, -1);
    EXPECT_TRUE(image.owns_texture);
    EXPECT_EQ(image.texture_wrap_mode, CLAMP_TO_EDGE);
    EXPECT_EQ(image.texture_filter_mode, LINEAR);
    EXPECT_TRUE(image.texture_wrap_changed);
    EXPECT_TRUE(image.texture_filter_changed);
    EXPECT_EQ(image.get_density(), 1);
    EXPECT_FALSE(image.prepare_pixels());
    image.loadPixels(); // no graphics: nothing
    image.clear();
}
