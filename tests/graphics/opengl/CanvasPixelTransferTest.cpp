// Whole pictures between a real OpenGL 3.3 canvas and pixel arrays: uploads
// and downloads that round-trip in every colour format with and without
// multisampling, rectangles, scaled reads, the synchronous and the one-call-
// late asynchronous read-back agreeing, and the row order each form promises.
#include <glad/gl.h>

#include <memory>
#include <vector>

#include "GLTestContext.h"
#include "support/LogCapture.h"
#include "velumo/graphics/opengl/CanvasPixelTransfer.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/runtime/Settings.h"

namespace velumo_test {
namespace {

using namespace velumo;

// Each test makes a canvas, gives it a known picture by drawing or uploading, reads it back into
// an array and compares pixels. The fixture holds one transfer object for the whole test, and it
// carries state between calls: what an asynchronous read returns, and whether a repeated read
// reaches OpenGL at all, depend on the calls before it. Adding or moving a download inside a test
// can therefore change what later ones see. The antialiasing setting outlives the canvas, so it is
// chosen before a canvas is made and put back in teardown.
constexpr PackedColor RED   = 0xff0000ffu;
// Alpha is the top byte and red the lowest, so opaque green is 0xff00ff00.
constexpr PackedColor GREEN = 0xff00ff00u;
constexpr PackedColor BLUE  = 0xffff0000u;

class CanvasPixelTransferTest : public GLTest {
protected:
    LogCapture          log; // MSAA report lines
    CanvasPixelTransfer transfer;

    void TearDown() override {
        // The canvases are locals of the test bodies and already gone here, while the transfer is
        // a member and must be released before the base fixture tears down.
        transfer.release();
        antialiasing.reset();
        GLTest::TearDown();
    }

    std::unique_ptr<PGraphicsOpenGL_3> make_canvas(int w, int h, bool multisample, int format = 0) {
        if (multisample) {
            antialiasing.reset();
        } else {
            // One sample turns multisampling off; the other branch relies on the setting's own
            // default to turn it on.
            antialiasing.set(1);
        }
        auto canvas                = std::make_unique<PGraphicsOpenGL_3>(true);
        // The antialiasing setting and the format are both in place before init runs; keep that
        // order.
        canvas->colorbuffer_format = format;
        canvas->init(nullptr, w, h, false);
        canvas->set_default_state();
        return canvas;
    }

    // the top half `top`, the bottom half `bottom`, drawn as one frame
    static void draw_halves(PGraphicsOpenGL_3& c, PackedColor top, PackedColor bottom) {
        c.beginDraw();
        // The background fills the whole canvas and the rectangle then covers the upper half,
        // since y runs downwards: with a height of 8, rows 0 to 3 get the top colour.
        c.background(bottom);
        // An outline would colour the edge pixels, and several tests compare the corners.
        c.noStroke();
        c.fill(top);
        c.rect(0, 0, c.width, c.height / 2);
        c.endDraw();
    }

    std::vector<PackedColor> download(PGraphicsOpenGL_3& c, bool synchronous) {
        // The array has the framebuffer's own size, so nothing is scaled, and a pixel left
        // unwritten stays 0, which matches none of the opaque colours expected.
        std::vector<PackedColor> pixels(static_cast<size_t>(c.framebuffer_width) * c.framebuffer_height, 0u);
        transfer.download_colorbuffer(c, pixels.data(), c.framebuffer_width, c.framebuffer_height, synchronous);
        return pixels;
    }
};

// distinct opaque colours a byte apart, top-down
std::vector<PackedColor> gradient(int w, int h) {
    std::vector<PackedColor> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Pixel (2, 1) becomes 0xff0f0916: blue 15, green 9, red 22. Red follows x and green
            // follows y, so a flipped or shifted picture shows. At 20 x 12 the largest values are
            // 144, 99 and 209; from x = 24 red would pass 255 and spill into green.
            pixels[static_cast<size_t>(y) * w + x] = 0xff000000u | (static_cast<uint32_t>(x * 7 + y) << 16) |
                                                     (static_cast<uint32_t>(y * 9) << 8) |
                                                     static_cast<uint32_t>(x * 11);
        }
    }
    return pixels;
}

// Compares byte by byte, alpha included, because one step of blue alone would be 65536 as a whole
// number. RED against GREEN gives 255.
int channel_difference(PackedColor a, PackedColor b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
        worst       = std::max(worst, d);
    }
    return worst;
}

struct FormatCase {
    int  format;
    bool multisample;
};

// A class of its own, so that only the round trip runs once per format and the TEST_F cases stay
// on the plain fixture.
class CanvasRoundTrip : public CanvasPixelTransferTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CanvasRoundTrip, UploadedPixelsComeBackTopDown) {
    const FormatCase c      = GetParam();
    auto             canvas = make_canvas(20, 12, c.multisample, c.format);
    const auto       sent   = gradient(20, 12);
    transfer.upload_colorbuffer(*canvas, sent.data());
    const auto got = download(*canvas, true);
    int        worst = 0;
    for (size_t i = 0; i < sent.size(); ++i) worst = std::max(worst, channel_difference(sent[i], got[i]));
    // One step per channel is allowed for rounding, yet a vertical flip still fails, as green
    // differs by 99 between the first and last rows.
    EXPECT_LE(worst, 1) << "format " << c.format << (c.multisample ? " with" : " without") << " MSAA";
    if (c.multisample) {
        // uploaded outside a frame, the image texture is the resolved picture at once
        EXPECT_EQ(static_cast<uint32_t>(canvas->texture_id), canvas->offscreen.resolved.texture);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CanvasRoundTrip,
                         ::testing::Values(FormatCase{0, false}, FormatCase{0, true}, FormatCase{1, false},
                                           FormatCase{1, true}, FormatCase{2, false}, FormatCase{2, true}));

TEST_F(CanvasPixelTransferTest, AsynchronousReadBackIsOneCallLate) {
    auto canvas = make_canvas(16, 8, true);
    draw_halves(*canvas, RED, GREEN);
    const auto first_sync  = download(*canvas, true);
    const auto first_async = download(*canvas, false);
    EXPECT_EQ(first_async, first_sync) << "the first asynchronous read hands back the current picture";
    EXPECT_EQ(first_sync[0], RED);
    EXPECT_EQ(first_sync.back(), GREEN);

    draw_halves(*canvas, BLUE, RED);
    // Waits until every GL command issued so far is complete, so the read-back begun by the
    // previous call does not depend on how fast the driver is.
    glFinish();
    const auto second_async = download(*canvas, false);
    EXPECT_EQ(second_async, first_sync) << "the second hands back the picture of the first call";
    glFinish();
    const auto third_async = download(*canvas, false);
    EXPECT_EQ(third_async, download(*canvas, true));
    // Agreeing with the synchronous read is not enough; blue on top proves this is the second
    // picture and not the first again.
    EXPECT_EQ(third_async[0], BLUE);
}

TEST_F(CanvasPixelTransferTest, ByteReadBackIsBottomUpAndItsAsynchronousFormTopDown) {
    auto canvas = make_canvas(8, 4, false);
    draw_halves(*canvas, RED, GREEN);
    std::vector<uint8_t> bottom_up, top_down;
    ASSERT_TRUE(transfer.read_framebuffer(*canvas, bottom_up, false));
    // False does not mean an empty result: the array is filled all the same, as the checks below
    // show. The later call, with an earlier read to collect, returns true.
    EXPECT_FALSE(transfer.read_framebuffer_async(*canvas, top_down, false));
    ASSERT_EQ(bottom_up.size(), 8u * 4u * 4u);
    ASSERT_EQ(top_down.size(), bottom_up.size());
    // Bytes 0 and 1 are the red and green of the first pixel in the array.
    EXPECT_EQ(bottom_up[0], 0); // bottom row green
    EXPECT_EQ(bottom_up[1], 255);
    EXPECT_EQ(top_down[0], 255); // top row red
    EXPECT_EQ(top_down[1], 0);
    glFinish();
    EXPECT_TRUE(transfer.read_framebuffer_async(*canvas, top_down, false));
}

TEST_F(CanvasPixelTransferTest, ScaledDownloadIsTopDown) {
    auto canvas = make_canvas(200, 100, false);
    draw_halves(*canvas, RED, GREEN);
    std::vector<PackedColor> half(100 * 50, 0u);
    transfer.download_colorbuffer(*canvas, half.data(), 100, 50, true);
    // Rows 5 and 45 of 50 lie far from the colour boundary at row 25, so blending during scaling
    // cannot affect them.
    EXPECT_EQ(half[5 * 100 + 50], RED);
    EXPECT_EQ(half[45 * 100 + 50], GREEN);
}

TEST_F(CanvasPixelTransferTest, RectangleUploadTouchesOnlyTheRectangle) {
    auto canvas = make_canvas(12, 10, false);
    draw_halves(*canvas, RED, RED);
    // The array covers the whole canvas, not just the rectangle. Being all blue, it shows where
    // pixels land but not which elements they came from.
    std::vector<PackedColor> pixels(12 * 10, BLUE);
    transfer.upload_colorbuffer(*canvas, pixels.data(), 2, 1, 4, 3); // y from the top
    const auto got = download(*canvas, true);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Columns 2 to 5 and rows 1 to 3; were y counted from the bottom, the blue would land
            // in rows 6 to 8.
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
            ASSERT_EQ(got[static_cast<size_t>(y) * 12 + x], inside ? BLUE : RED) << x << "," << y;
        }
    }
}

TEST_F(CanvasPixelTransferTest, RectangleUploadOnAMultisampledCanvasUploadsTheWholeArray) {
    auto canvas = make_canvas(12, 10, true);
    draw_halves(*canvas, RED, RED);
    std::vector<PackedColor> pixels(12 * 10, BLUE);
    transfer.upload_colorbuffer(*canvas, pixels.data(), 2, 1, 4, 3);
    const auto got = download(*canvas, true);
    // Both corners lie outside the rectangle passed in, so blue there shows the rectangle was
    // ignored. The array must hold the full canvas even for a small rectangle.
    EXPECT_EQ(got.front(), BLUE);
    EXPECT_EQ(got.back(), BLUE);
}

TEST_F(CanvasPixelTransferTest, RepeatedDownloadWithNothingDrawnReadsOnce) {
    if (!counting()) GTEST_SKIP() << "GL calls are counted with glad's debug loader only";
    auto canvas = make_canvas(8, 8, false);
    draw_halves(*canvas, RED, GREEN);
    std::vector<PackedColor> pixels(64, 0u);
    // Cleared after drawing, so that only calls made by the two downloads are counted.
    reset_counts();
    transfer.download_colorbuffer(*canvas, pixels.data(), 8, 8, true);
    transfer.download_colorbuffer(*canvas, pixels.data(), 8, 8, true);
    EXPECT_EQ(count("glReadPixels"), 1) << counts_text();
}

TEST_F(CanvasPixelTransferTest, NullPixelsAreRefused) {
    auto canvas = make_canvas(8, 8, false);
    transfer.download_colorbuffer(*canvas, nullptr, 8, 8, true);
    transfer.upload_colorbuffer(*canvas, nullptr);
    transfer.upload_colorbuffer(*canvas, nullptr, 0, 0, 2, 2);
    EXPECT_TRUE(log.contains("'download_colorbuffer' :: pixels pointer is null."));
    // One error for each of the three calls; any other error logged while the canvas is made would
    // fail this too.
    EXPECT_EQ(log.errors().size(), 3u);
}

} // namespace
} // namespace velumo_test
