// A sketch's pixel work on a real OpenGL 3.3 canvas, through the same entry
// points a sketch uses: the canvas's loadPixels, updatePixels and get, the
// global loadPixels/updatePixels on `g`, and the read-back behind saving; with
// and without multisampling, at pixel density 1 and 2. The picture is three
// blocks whose places show both the colours and the row order.
#include <glad/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchPixelFunctions.h"

namespace velumo_test {
namespace {

using namespace velumo;

constexpr PackedColor RED   = 0xff0000ffu;
constexpr PackedColor GREEN = 0xff00ff00u;
constexpr PackedColor BLUE  = 0xffff0000u;
constexpr PackedColor WHITE = 0xffffffffu;

constexpr int W = 40; // logical size
constexpr int H = 30;

struct Case {
    bool multisample;
    int  density;
    bool window = false; // drawn straight into the window's framebuffer
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    if (info.param.window) return "Window";
    return std::string(info.param.multisample ? "Msaa" : "Plain") + "Density" + std::to_string(info.param.density);
}

class CanvasPixelsTest : public GLTest, public ::testing::WithParamInterface<Case> {
protected:
    LogCapture                         log; // MSAA report lines
    std::unique_ptr<PGraphicsOpenGL_3> canvas;
    int                                density = 1;

    void SetUp() override {
        GLTest::SetUp();
        density = GetParam().density;
        if (GetParam().multisample) {
            antialiasing.reset();
        } else {
            antialiasing.set(1);
        }
        // as the subsystem sets up the main canvas: framebuffer at pixel size, image at logical size
        if (GetParam().window) OGL_bind_framebuffer(GL_FRAMEBUFFER, 0);
        canvas = std::make_unique<PGraphicsOpenGL_3>(!GetParam().window);
        canvas->pixelDensity(density);
        canvas->init(nullptr, W * density, H * density, false);
        canvas->width  = static_cast<float>(W);
        canvas->height = static_cast<float>(H);
        canvas->set_default_state();
    }

    void TearDown() override {
        release_pixel_buffer();
        g      = nullptr;
        width  = 0;
        height = 0;
        canvas.reset();
        antialiasing.reset();
        GLTest::TearDown();
    }

    // top half red; bottom half green on the left, blue on the right
    void draw_blocks(bool end_frame = true) {
        canvas->beginDraw();
        canvas->background(BLUE);
        canvas->noStroke();
        canvas->fill(RED);
        canvas->rect(0, 0, W, H / 2);
        canvas->fill(GREEN);
        canvas->rect(0, H / 2, W / 2, H / 2);
        if (end_frame) canvas->endDraw();
    }

    // what draw_blocks shows at logical (x, y), y down
    static PackedColor expected(int x, int y) {
        if (y < H / 2) return RED;
        return x < W / 2 ? GREEN : BLUE;
    }

    // compares a top-down array of (W * scale) x (H * scale) with the blocks;
    // `white` is a logical rectangle expected white instead
    static void expect_blocks(const PackedColor* pixels, int scale, const int white[4] = nullptr) {
        int wrong = 0;
        for (int y = 0; y < H * scale; ++y) {
            for (int x = 0; x < W * scale; ++x) {
                const int   lx = x / scale, ly = y / scale;
                const bool  in_white = white != nullptr && lx >= white[0] && ly >= white[1] &&
                                      lx < white[0] + white[2] && ly < white[1] + white[3];
                const auto want = in_white ? WHITE : expected(lx, ly);
                const auto got  = pixels[static_cast<size_t>(y) * W * scale + x];
                if (got != want && wrong++ < 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", not " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // the picture through the read-back behind saveFrame, turned top-down
    std::vector<PackedColor> read_back(bool at_sketch_size) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(canvas->read_framebuffer(bytes, at_sketch_size));
        const int                w = at_sketch_size && density > 1 ? W : canvas->framebuffer_width;
        const int                h = at_sketch_size && density > 1 ? H : canvas->framebuffer_height;
        std::vector<PackedColor> pixels(static_cast<size_t>(w) * h);
        EXPECT_EQ(bytes.size(), pixels.size() * 4);
        if (bytes.size() != pixels.size() * 4) return pixels;
        for (int row = 0; row < h; ++row) {
            std::memcpy(pixels.data() + static_cast<size_t>(h - 1 - row) * w,
                        bytes.data() + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4);
        }
        return pixels;
    }
};

// white over the logical rectangle in a top-down array of the given scale
void paint_white(PackedColor* pixels, int scale, const int rect[4]) {
    for (int y = rect[1] * scale; y < (rect[1] + rect[3]) * scale; ++y) {
        for (int x = rect[0] * scale; x < (rect[0] + rect[2]) * scale; ++x) {
            pixels[static_cast<size_t>(y) * W * scale + x] = WHITE;
        }
    }
}

TEST_P(CanvasPixelsTest, CanvasLoadPixelsReadsThePictureAndUpdatePixelsWritesItBack) {
    draw_blocks();
    canvas->loadPixels();
    ASSERT_NE(canvas->pixels, nullptr);
    expect_blocks(canvas->pixels, density);

    // across the red and blue blocks, so that a row flip would show
    const int white[4] = {30, 10, 6, 12};
    paint_white(canvas->pixels, density, white);
    canvas->updatePixels();
    expect_blocks(read_back(false).data(), density, white);

    // a fresh read, not the array as it was left
    std::fill(canvas->pixels, canvas->pixels + canvas->pixel_buffer_count, 0u);
    canvas->loadPixels();
    expect_blocks(canvas->pixels, density, white);
    EXPECT_TRUE(log.problems().empty()) << (log.problems().empty() ? "" : log.problems()[0]);
}

TEST_P(CanvasPixelsTest, LoadPixelsDuringAFrameSeesWhatWasDrawnSoFar) {
    draw_blocks(false);
    canvas->loadPixels();
    expect_blocks(canvas->pixels, density);
    canvas->endDraw();
}

TEST_P(CanvasPixelsTest, GetOfARegionCopiesThatPartOfThePicture) {
    draw_blocks();
    // straddles the three blocks: (16, 10) to (26, 22)
    std::unique_ptr<PImage> region(canvas->get(16, 10, 10, 12));
    ASSERT_NE(region, nullptr);
    ASSERT_NE(region->pixels, nullptr);
    const int rw = static_cast<int>(region->width), rh = static_cast<int>(region->height);
    ASSERT_EQ(rw, 10);
    ASSERT_EQ(rh, 12); // logical size at any density
    // at density 2 the region is the picture scaled down by the image copy's
    // filter, which blends across a block edge: only pixels away from edges
    // are compared there
    auto near_edge = [&](int lx, int ly) {
        if (density == 1) return false;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (expected(lx + dx, ly + dy) != expected(lx, ly)) return true;
            }
        }
        return false;
    };
    int wrong = 0, compared = 0;
    for (int y = 0; y < rh; ++y) {
        for (int x = 0; x < rw; ++x) {
            const int lx = 16 + x, ly = 10 + y;
            if (near_edge(lx, ly)) continue;
            ++compared;
            wrong += region->pixels[static_cast<size_t>(y) * rw + x] != expected(lx, ly);
        }
    }
    EXPECT_GT(compared, rw * rh / 2);
    EXPECT_EQ(wrong, 0);
}

TEST_P(CanvasPixelsTest, SketchLoadPixelsAndUpdatePixelsWorkAtTheSketchSize) {
    g      = canvas.get();
    width  = static_cast<float>(W);
    height = static_cast<float>(H);
    allocate_pixel_buffer();
    ASSERT_NE(velumo::pixels, nullptr);
    ASSERT_EQ(pixels_count, static_cast<size_t>(W) * H);

    draw_blocks();
    velumo::loadPixels();
    expect_blocks(velumo::pixels, 1);

    const int white[4] = {4, 12, 30, 8};
    paint_white(velumo::pixels, 1, white);
    velumo::updatePixels();
    expect_blocks(read_back(true).data(), 1, white);

    std::fill(velumo::pixels, velumo::pixels + pixels_count, 0u);
    velumo::loadPixels();
    expect_blocks(velumo::pixels, 1, white);
    EXPECT_TRUE(log.problems().empty()) << (log.problems().empty() ? "" : log.problems()[0]);
}

TEST_P(CanvasPixelsTest, AsynchronousReadBackHandsBackThePictureOfTheCallBefore) {
    draw_blocks();
    std::vector<uint8_t> first, second;
    EXPECT_FALSE(canvas->read_framebuffer_async(first, false));
    canvas->beginDraw();
    canvas->background(WHITE);
    canvas->endDraw();
    glFinish(); // the fence of the first read has signalled
    EXPECT_TRUE(canvas->read_framebuffer_async(second, false));
    EXPECT_EQ(second, first);
    std::vector<PackedColor> top_down(first.size() / 4);
    std::memcpy(top_down.data(), first.data(), first.size());
    expect_blocks(top_down.data(), density);
}


// Image textures through the canvas's slots, as an image's updatePixels and
// loadPixels reach them.
class CanvasTextureTransferTest : public GLTest {
protected:
    LogCapture                         log;
    std::unique_ptr<PGraphicsOpenGL_3> canvas;

    void SetUp() override {
        GLTest::SetUp();
        antialiasing.set(1);
        canvas = std::make_unique<PGraphicsOpenGL_3>(true);
        canvas->init(nullptr, W, H, false);
        canvas->set_default_state();
        g = canvas.get(); // images hand their textures to g when they go
    }
    void TearDown() override {
        g = nullptr;
        canvas.reset();
        antialiasing.reset();
        GLTest::TearDown();
    }
};

// distinct colours, so that any row or column mix-up shows
void fill_coordinates(PImage& image) {
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) image.pixels[y * w + x] = 0xff000000u | static_cast<uint32_t>(y * 16 + x) << 8;
    }
}

TEST_F(CanvasTextureTransferTest, ImageComesBackFromItsTextureAsItWasUploaded) {
    {
        PImage image(8, 6);
        fill_coordinates(image);
        const std::vector<PackedColor> original(image.pixels, image.pixels + 48);
        // the first upload makes the texture from the whole image, whatever the offset says
        canvas->upload_texture(&image, image.pixels, 4, 4, 2, 0);
        ASSERT_GT(image.texture_id, 0);
        bool noted = false;
        for (const std::string& line : log.console()) noted |= line.find(": offset was ignored (WIP)") != std::string::npos;
        EXPECT_TRUE(noted);
        std::fill(image.pixels, image.pixels + 48, 0u);
        image.loadPixels(canvas.get());
        EXPECT_EQ(std::vector<PackedColor>(image.pixels, image.pixels + 48), original);

        // a rectangle, with mipmaps rebuilt after it
        image.use_mipmaps = true;
        std::vector<PackedColor> changed = original;
        for (int y = 1; y < 4; ++y) {
            for (int x = 2; x < 7; ++x) changed[y * 8 + x] = WHITE;
        }
        canvas->upload_texture(&image, changed.data(), 5, 3, 2, 1);
        image.loadPixels(canvas.get());
        EXPECT_EQ(std::vector<PackedColor>(image.pixels, image.pixels + 48), changed);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(image.texture_id));
        GLint level_one_width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level_one_width);
        glBindTexture(GL_TEXTURE_2D, 0);
        OGL_invalidate_state();
        EXPECT_EQ(level_one_width, 4);
    }
    EXPECT_TRUE(log.errors().empty()) << log.errors()[0];
}

TEST_F(CanvasTextureTransferTest, LoadPixelsOfAnotherCanvasReadsItsPictureUpright) {
    antialiasing.reset(); // multisampled: its texture is only current once resolved
    PGraphicsOpenGL_3 other(true);
    other.init(nullptr, W, H, false);
    other.set_default_state();
    other.beginDraw();
    other.background(BLUE);
    other.noStroke();
    other.fill(RED);
    other.rect(0, 0, W, H / 2);
    // read in the middle of its frame, through the main canvas
    other.PImage::loadPixels(canvas.get());
    ASSERT_NE(other.pixels, nullptr);
    EXPECT_EQ(other.pixels[0], RED);
    EXPECT_EQ(other.pixels[(H - 1) * W + W - 1], BLUE);
    other.endDraw();
}

TEST_F(CanvasTextureTransferTest, CanvasDeletesItsPixelBuffersWhenItGoes) {
    std::vector<PackedColor> pixels(static_cast<size_t>(W) * H);
    canvas->download_colorbuffer(pixels.data(), false, W, H); // the one-call-late reader makes its buffers
    const uint32_t buffers[2] = {canvas->pixel_transfer.colorbuffer_reader().buffer(0),
                                 canvas->pixel_transfer.colorbuffer_reader().buffer(1)};
    for (uint32_t b : buffers) ASSERT_TRUE(glIsBuffer(b)) << b;
    g = nullptr;
    canvas.reset();
    for (uint32_t b : buffers) EXPECT_FALSE(glIsBuffer(b)) << b;
}

// resize leaves the pixel array as it was: an update from the old, smaller
// array is refused rather than read past its end; loadPixels then fits it anew
TEST_F(CanvasTextureTransferTest, UpdatePixelsAfterAResizeWaitsForLoadPixels) {
    canvas->loadPixels();
    ASSERT_EQ(canvas->pixel_buffer_count, static_cast<uint64_t>(W) * H);
    canvas->resize(W * 2, H * 2);
    canvas->updatePixels();
    EXPECT_TRUE(log.contains("'upload_colorbuffer' :: pixel buffer size (1200) does not match framebuffer size (80x60)"));
    canvas->loadPixels();
    EXPECT_EQ(canvas->pixel_buffer_count, static_cast<uint64_t>(W) * H * 4);
    log.clear();
    canvas->updatePixels();
    EXPECT_TRUE(log.errors().empty()) << log.errors()[0];
}

INSTANTIATE_TEST_SUITE_P(Canvases, CanvasPixelsTest,
                         ::testing::Values(Case{false, 1}, Case{true, 1}, Case{false, 2}, Case{true, 2},
                                           Case{false, 1, true}),
                         case_name);

} // namespace
} // namespace velumo_test
