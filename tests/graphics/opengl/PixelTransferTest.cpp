// Pixels between arrays, textures and framebuffers on a real context: row
// flips, image rectangles into textures and back (with the documented row
// order), and the pixel-pack reader that hands back the picture of the call
// before.
#include <glad/gl.h>

#include <memory>
#include <vector>

#include "GLTestContext.h"
#include "support/LogCapture.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PixelTransfer.h"

namespace velumo_test {
namespace {

using namespace velumo;

// distinct, opaque colours: red = x, green = y
PackedColor coordinate_colour(int x, int y) {
    // Row and column get one byte each, so both must stay below 256 or they run into the next
    // channel; (3, 2) gives 0xff000203.
    return 0xff000000u | (static_cast<uint32_t>(y) << 8) | static_cast<uint32_t>(x);
}

// Pixels lie row by row without gaps, so (x, y) is at y * width + x; the tests below index by the
// same rule.
std::unique_ptr<PImage> coordinate_image(int width, int height) {
    auto image = std::make_unique<PImage>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image->pixels[y * width + x] = coordinate_colour(x, y);
    }
    return image;
}

// With three rows the middle one stays where it is; the four-row case further down has no middle
// row, so both ways the swapping can end are covered.
TEST(PixelRowsTest, FlipAndFlippedCopyReverseTheRows) {
    std::vector<PackedColor> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    flip_rows(pixels.data(), 3, 3);
    EXPECT_EQ(pixels, (std::vector<PackedColor>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    std::vector<PackedColor> copy(9, 0);
    // The row length is given in bytes here, 3 * 4 = 12, while flip_rows() takes it in pixels.
    // Copying the rows just flipped must bring back the first order.
    copy_rows_flipped(copy.data(), pixels.data(), 3 * sizeof(PackedColor), 3);
    EXPECT_EQ(copy, (std::vector<PackedColor>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    std::vector<PackedColor> even = {1, 2, 3, 4};
    flip_rows(even.data(), 1, 4);
    EXPECT_EQ(even, (std::vector<PackedColor>{4, 3, 2, 1}));
}

class PixelTransferTest : public GLTest {
protected:
    // Stays 0 until a download needs a framebuffer, which download_texture_pixels() then stores
    // here. It is deleted ahead of the base teardown, because deleting it takes a live GL context.
    uint32_t download_framebuffer_ = 0;
    void TearDown() override {
        if (download_framebuffer_ != 0) OGL_delete_framebuffer(download_framebuffer_);
        GLTest::TearDown();
    }
};

// Uploaded from a top-down array, a texture holds row 0 at GL's bottom: read
// back through a framebuffer and flipped, its rows arrive reversed.
TEST_F(PixelTransferTest, UploadedImageComesBackWithRowsReversed) {
    auto image = coordinate_image(8, 6);
    // The download writes into image->pixels, so the expected values are copied out beforehand.
    const std::vector<PackedColor> original(image->pixels, image->pixels + 48);
    upload_texture_pixels(image.get(), image->pixels, 8, 6, 0, 0, 0);
    ASSERT_GT(image->texture_id, 0);
    textures_.push_back(static_cast<uint32_t>(image->texture_id));
    // Zeroed so that a download that wrote nothing cannot pass on the values still in the array.
    std::fill(image->pixels, image->pixels + 48, 0u);
    download_texture_pixels(image.get(), download_framebuffer_, 0);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(image->pixels[y * 8 + x], original[(5 - y) * 8 + x]) << x << "," << y;
    }
}

TEST_F(PixelTransferTest, RectangleUploadChangesOnlyThatRectangle) {
    auto image = coordinate_image(8, 6);
    upload_texture_pixels(image.get(), image->pixels, 8, 6, 0, 0, 0);
    ASSERT_GT(image->texture_id, 0);
    textures_.push_back(static_cast<uint32_t>(image->texture_id));
    // The expected picture: the uploaded one with columns 3 to 6 of rows 2 to 4 turned white,
    // which is the 4 x 3 rectangle at (3, 2).
    std::vector<PackedColor> changed(image->pixels, image->pixels + 48);
    for (int y = 2; y < 5; ++y) {
        for (int x = 3; x < 7; ++x) changed[y * 8 + x] = 0xffffffffu;
    }
    // The array passed is the whole 8-wide picture, not a packed 4 x 3 block, so the upload has to
    // start at (3, 2) and step 8 pixels per row. Reading from the array's first element would put
    // coordinate colours where white is expected.
    upload_texture_pixels(image.get(), changed.data(), 4, 3, 3, 2, 0);
    download_texture_pixels(image.get(), download_framebuffer_, 0);
    flip_rows(image->pixels, 8, 6); // back to the array's own order
    for (int i = 0; i < 48; ++i) ASSERT_EQ(image->pixels[i], changed[i]) << i;
    // the unpack state is left as GL's default for the next upload
    GLint row_length = -1;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
    EXPECT_EQ(row_length, 0);
}

TEST_F(PixelTransferTest, UploadRefusesBadArgumentsWithoutTouchingTheTexture) {
    auto image = coordinate_image(4, 4);
    // Each row spoils one argument. The fourth fails because 4 columns from x = 1 end at 5 in an
    // image 4 wide.
    struct Case {
        PImage*            image;
        const PackedColor* pixels;
        int                w, h, x, y;
        const char*        message;
    } cases[] = {
        {nullptr, image->pixels, 4, 4, 0, 0, "image is nullptr."},
        {image.get(), nullptr, 4, 4, 0, 0, "pixel data is nullptr"},
        {image.get(), image->pixels, 0, 4, 0, 0, "invalid width or height"},
        {image.get(), image->pixels, 4, 4, 1, 0, "parameters exceed image dimensions"},
        {image.get(), image->pixels, 2, 2, -1, 0, "parameters exceed image dimensions"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so that a message from an earlier case cannot satisfy this
        // one.
        LogCapture log;
        upload_texture_pixels(c.image, c.pixels, c.w, c.h, c.x, c.y, 0);
        EXPECT_TRUE(log.contains(std::string("'upload_texture' :: ") + c.message)) << c.message;
        EXPECT_EQ(image->texture_id, -1) << c.message;
    }
}

TEST_F(PixelTransferTest, FirstUploadWithOffsetUploadsTheWholeImage) {
    auto image = coordinate_image(16, 4);
    LogCapture log;
    // The range is valid (10 + 4 <= 16), so the bounds check lets it through; what sets this call
    // apart is that the image has no texture yet to place a rectangle in.
    upload_texture_pixels(image.get(), image->pixels, 4, 4, 10, 0, 0);
    ASSERT_GT(image->texture_id, 0);
    textures_.push_back(static_cast<uint32_t>(image->texture_id));
    bool noted = false;
    for (const std::string& line : log.console()) noted |= line.find(": offset was ignored (WIP)") != std::string::npos;
    EXPECT_TRUE(noted);
}

TEST_F(PixelTransferTest, DownloadWithoutTextureIsSilent) {
    auto       image = coordinate_image(4, 4);
    LogCapture log;
    // With no texture the call leaves before it makes a framebuffer or touches the array; index 5
    // is 1 * 4 + 1, the pixel (1, 1). A null image, by contrast, is logged.
    download_texture_pixels(image.get(), download_framebuffer_, 0);
    EXPECT_EQ(download_framebuffer_, 0u);
    EXPECT_EQ(image->pixels[5], coordinate_colour(1, 1));
    download_texture_pixels(nullptr, download_framebuffer_, 0);
    EXPECT_TRUE(log.contains("'download_texture' :: image is nullptr"));
}

class PixelPackReaderTest : public GLTest {
protected:
    void clear_to(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // a two-colour picture: the bottom half red-ish, the top half as given
    void paint(uint8_t top_green) {
        clear_to(1.0f, 0.0f, 0.0f);
        // glClear() obeys the scissor box, which confines the second clear to the upper rows 2 and
        // 3. Left enabled, it would also confine the first clear of the next paint().
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, H / 2, W, H / 2);
        clear_to(0.0f, top_green / 255.0f, 0.0f);
        glDisable(GL_SCISSOR_TEST);
    }
    static constexpr int W = 8, H = 4;
    PixelPackReader reader;
    void TearDown() override {
        // The reader's GL buffers have to go while the context still exists, hence before the base
        // teardown.
        reader.release();
        GLTest::TearDown();
    }
};

TEST_F(PixelPackReaderTest, EveryCallReturnsThePictureOfTheCallBefore) {
    make_framebuffer(W, H);
    std::vector<uint8_t> out(W * H * 4, 0);
    paint(10);
    EXPECT_FALSE(reader.read(out.data(), W, H, false)); // not primed: the picture of now
    EXPECT_EQ(out[(H - 1) * W * 4 + 1], 10);            // bottom-up: the top row is last
    EXPECT_EQ(out[0], 255);
    paint(20);
    // Waits until the transfer begun by the call before has ended, so the next read does not
    // depend on how fast the driver is.
    glFinish();
    EXPECT_TRUE(reader.read(out.data(), W, H, false));
    EXPECT_EQ(out[(H - 1) * W * 4 + 1], 10) << "the second call returns the first call's picture";
    paint(30);
    glFinish();
    reader.read(out.data(), W, H, false);
    EXPECT_EQ(out[(H - 1) * W * 4 + 1], 20);
    EXPECT_EQ(reader.index(), 1);
}

TEST_F(PixelPackReaderTest, FlippedReadMatchesTheSynchronousPictureUpsideDown) {
    make_framebuffer(W, H);
    paint(77);
    std::vector<uint8_t> synchronous(W * H * 4, 0);
    read_pixels_rgba(W, H, synchronous.data());
    std::vector<uint8_t> top_down(W * H * 4, 0);
    copy_rows_flipped(top_down.data(), synchronous.data(), W * 4, H);

    std::vector<uint8_t> first(W * H * 4, 0), second(W * H * 4, 0);
    // Nothing is painted between the two reads, so the unprimed first call and the second one,
    // served from the call before, must give the same flipped picture.
    reader.read(first.data(), W, H, true);
    glFinish();
    reader.read(second.data(), W, H, true);
    EXPECT_EQ(first, top_down);
    EXPECT_EQ(second, top_down);
}

TEST_F(PixelPackReaderTest, ASizeChangeStartsAgainFromTheCurrentPicture) {
    make_framebuffer(W, H);
    std::vector<uint8_t> out(W * H * 4, 0);
    paint(10);
    reader.read(out.data(), W, H, false);
    paint(40);
    std::vector<uint8_t> smaller(4 * 2 * 4, 0);
    // Handing back the 8 x 4 picture of the call before would write 128 bytes into an array of 32.
    // The reader reports false for a current picture and is primed again for the new size.
    EXPECT_FALSE(reader.read(smaller.data(), 4, 2, false));
    EXPECT_NE(reader.buffer(0), 0u);
    EXPECT_TRUE(reader.primed());
    EXPECT_EQ(smaller[0], 255); // the current picture's bottom row, red
}

} // namespace
} // namespace velumo_test
