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
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

using namespace velumo;

namespace {

// a 3 x 2 RGBA test picture with distinct, fully opaque colours (JPEG
// compresses only approximately, so the picture is flat per pixel for PNG
// and BMP and checked loosely for JPEG)
const uint8_t PICTURE_RGBA[3 * 2 * 4] = {
    255, 0,   0,   255, 0,   255, 0,  255, 0,  0,   255, 255, //
    255, 255, 255, 255, 10,  20,  30, 255, 90, 160, 220, 255,
};

std::vector<uint8_t> encode(const char* format, int channels) {
    std::vector<uint8_t> bytes;
    auto write = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    std::vector<uint8_t> source;
    for (int i = 0; i < 6; ++i) {
        for (int c = 0; c < channels; ++c) source.push_back(PICTURE_RGBA[i * 4 + c]);
    }
    if (std::strcmp(format, "png") == 0) stbi_write_png_to_func(write, &bytes, 3, 2, channels, source.data(), 3 * channels);
    if (std::strcmp(format, "bmp") == 0) stbi_write_bmp_to_func(write, &bytes, 3, 2, channels, source.data());
    if (std::strcmp(format, "jpg") == 0) stbi_write_jpg_to_func(write, &bytes, 3, 2, channels, source.data(), 100);
    return bytes;
}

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

TEST(ImageFromSize, EmptyNegativeAndOversizedSizesHoldNoPixels) {
    struct Case {
        int  w, h;
        bool logged;
    };
    const Case cases[] = {
        {0, 10, false}, {-3, 4, false}, {-3, -4, false}, {INT_MAX, 2, true}, {70000, 70000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        velumo_test::LogCapture log;
        PImage                  image(c.w, c.h);
        EXPECT_FLOAT_EQ(image.width, static_cast<float>(c.w));
        EXPECT_FLOAT_EQ(image.height, static_cast<float>(c.h));
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.pixel_count(), 0);
        EXPECT_EQ(!log.errors().empty(), c.logged);
        if (c.logged) {
            EXPECT_TRUE(log.contains("failed to create image. dimension is not valid: width="));
        }
    }
}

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

TEST(ImageFromRawBytes, TwoChannelGrayAlphaFromTheDocumentedExample) {
    const uint8_t bytes[] = {10, 200, 20, 0, 30, 255, 40, 128};
    PImage        image(bytes, 2, 2, 2);
    const PackedColor expected[] = {0xC80A0A0Au, 0x00141414u, 0xFF1E1E1Eu, 0x80282828u};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image.pixels[i], expected[i]) << i;
}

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
        PImage                  image(bytes, 0, 3, 4);
        EXPECT_TRUE(log.contains("failed to create image. dimension is not valid: width=0, height=3. must be greater than 0"));
        EXPECT_EQ(image.pixels, nullptr);
    }
    {
        // a size whose pixel count does not fit is refused before any allocation
        velumo_test::LogCapture log;
        const uint8_t           bytes[4] = {};
        PImage                  image(bytes, 65536, 65536, 4);
        EXPECT_TRUE(log.contains("dimension is not valid: width=65536, height=65536"));
        EXPECT_EQ(image.pixels, nullptr);
    }
}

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
            uint8_t r, g_, b, a;
            color_unpack_bytes(image.pixels[i], r, g_, b, a);
            const uint8_t* source = PICTURE_RGBA + i * 4;
            // gray sources read back their first channel in every colour channel
            const int expected_r = source[0];
            const int expected_g = c.channels <= 2 ? source[0] : source[1];
            const int expected_b = c.channels <= 2 ? source[0] : source[2];
            EXPECT_NEAR(r, expected_r, c.tolerance) << "pixel " << i;
            EXPECT_NEAR(g_, expected_g, c.tolerance) << "pixel " << i;
            EXPECT_NEAR(b, expected_b, c.tolerance) << "pixel " << i;
            const int expected_a = c.channels == 2 ? source[1] : source[3]; // gray + alpha reads G as alpha
            EXPECT_EQ(a, expected_a) << "pixel " << i;
        }
    }
}

TEST(ImageFromMemory, CorruptOrEmptyBuffersGiveAValidEmptyImageAndALogLine) {
    std::vector<uint8_t> truncated_png = encode("png", 4);
    truncated_png.resize(truncated_png.size() / 2);
    const std::vector<std::vector<uint8_t>> buffers = {
        {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
        truncated_png,
        {},
    };
    for (const auto& buffer : buffers) {
        velumo_test::LogCapture log;
        PImage                  image(buffer.empty() ? nullptr : buffer.data(), static_cast<int>(buffer.size()));
        EXPECT_FLOAT_EQ(image.width, 0.0f);
        EXPECT_FLOAT_EQ(image.height, 0.0f);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_TRUE(log.contains(
            "'PImage' :: failed to load image. dimension is not valid: width=0, height=0. should be greater than 0"));
        EXPECT_TRUE(log.contains("unsupported image channels: 0. returning a blank (black) image."));
        // the image is usable as any other
        PImage copy(image);
        EXPECT_EQ(copy.pixels, nullptr);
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
        EXPECT_TRUE(log.contains("failed to load image: " + broken));
        EXPECT_EQ(image.pixels, nullptr);
        PImage folder(dir.path().string()); // a folder is not a file
        EXPECT_EQ(folder.pixels, nullptr);
    }
}

TEST(ImageInit, NullArrayWarnsReleasesTheOwnedOneAndTakesTheSize) {
    velumo_test::LogCapture log;
    PImage                  image(2, 2);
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
    image.init(own, 2, 2, true);
    EXPECT_EQ(image.pixels[0], 7u); // not released
    std::vector<PackedColor> borrowed(4, 9);
    image.init(borrowed.data(), 2, 2, false);
    EXPECT_EQ(image.pixels, borrowed.data());
    // destruction must leave the borrowed vector alone (checked by the sanitizer)
}

TEST(ImageCopy, CloneAndCopyTakeDeepPixelsAndNoTexture) {
    PImage source(2, 2);
    source.pixels[3]           = 0xAABBCCDDu;
    source.texture_id          = 7;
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
        EXPECT_EQ(image->resize_filter, 5);
        EXPECT_TRUE(image->flip_y);
        EXPECT_TRUE(image->use_mipmaps);
        EXPECT_EQ(image->texture_filter_mode, NEAREST);
    }
    PImage from_null(static_cast<const PImage*>(nullptr));
    EXPECT_EQ(from_null.pixels, nullptr);
    EXPECT_FLOAT_EQ(from_null.width, 0.0f);
}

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
    EXPECT_EQ(graphics.texture_deletion_queue, std::vector<int32_t>{12});

    PImage& alias = owner;
    owner.pixels[0] = 42;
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
        EXPECT_EQ(moved.resize_filter, 5);
        EXPECT_EQ(source.pixels, nullptr);
        EXPECT_FLOAT_EQ(source.width, 0.0f);
        EXPECT_EQ(source.texture_id, -1);
        EXPECT_FALSE(source.owns_pixels);

        PImage target(1, 1);
        target.texture_id    = 4;
        target.resize_filter = 6;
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
    for (const Case c : {Case{7, true, true}, Case{-1, true, false}, Case{0, true, false}, Case{7, false, false}}) {
        graphics.texture_deletion_queue.clear();
        {
            PImage image(1, 1);
            image.texture_id   = c.texture_id;
            image.owns_texture = c.owns_texture;
        }
        EXPECT_EQ(graphics.texture_deletion_queue.size(), c.queued ? 1u : 0u);
    }
}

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
