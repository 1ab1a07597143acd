// A sketch's pixel work on every kind of canvas, through the same entry
// points a sketch uses: the canvas's loadPixels, updatePixels, get and copy,
// the global loadPixels/updatePixels on `g`, saveFrame and the read-back
// behind it. The canvases: OpenGL 3.3 offscreen ones with and without
// multisampling at pixel density 1 and 2, the OpenGL canvas that draws
// straight into the window, and the SDL 2-D canvas of the window and an
// offscreen one of it, on SDL's software, OpenGL and OpenGL ES 2 renderers. The
// picture is three blocks whose places show both the colours and the row
// order; a flat fill reads back as the colour drawn, on every canvas. The
// same calls draw the same picture on each: blend modes, shape edges, and an
// offscreen canvas after a resize.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CanvasPixelsFixture.h"
#include "support/TestPaths.h"
#include "velumo/graphics/ImageDecoding.h"
#include "velumo/runtime/ImageSaving.h"
#include "velumo/runtime/SketchPixelFunctions.h"

namespace velumo_test {
namespace {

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
    EXPECT_NE(canvas->pixels, nullptr);
    if (canvas->pixels != nullptr) expect_blocks(canvas->pixels, density);
    canvas->endDraw();
}

TEST_P(CanvasPixelsTest, LoadPixelsWhileAnotherCanvasIsDrawnReadsItsOwnPicture) {
    std::unique_ptr<PGraphics> other = make_other_canvas();
    draw_blocks(false); // its shapes still wait
    other->beginDraw();
    other->background(WHITE);
    other->noStroke();
    other->fill(BLUE);
    other->rect(0, 0, W, H / 2);
    canvas->loadPixels();
    ASSERT_NE(canvas->pixels, nullptr);
    expect_blocks(canvas->pixels, density);
    other->endDraw();
    canvas->endDraw();
    // and the other canvas's picture holds only what was drawn into it
    other->loadPixels();
    ASSERT_NE(other->pixels, nullptr);
    expect_picture(other->pixels, 1, [](int, int y) { return y < H / 2 ? BLUE : WHITE; });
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
    make_canvas_current();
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

// The array a read filled is the sketch's to write: loadPixels() after the
// sketch wrote into it, with nothing drawn and nothing written back in
// between, gives the picture again, not what the sketch wrote.
TEST_P(CanvasPixelsTest, LoadPixelsAfterTheArrayWasWrittenReadsThePictureAgain) {
    draw_blocks();
    canvas->loadPixels();
    ASSERT_NE(canvas->pixels, nullptr);
    std::fill(canvas->pixels, canvas->pixels + canvas->pixel_buffer_count, 0x12345678u);
    canvas->loadPixels();
    expect_blocks(canvas->pixels, density);

    // the sketch's own array and loadPixels(), at the sketch's size
    make_canvas_current();
    allocate_pixel_buffer();
    ASSERT_NE(velumo::pixels, nullptr);
    velumo::loadPixels();
    std::fill(velumo::pixels, velumo::pixels + pixels_count, 0x12345678u);
    velumo::loadPixels();
    expect_blocks(velumo::pixels, 1);
    EXPECT_TRUE(log.problems().empty()) << (log.problems().empty() ? "" : log.problems()[0]);
}

TEST_P(CanvasPixelsTest, CopyWithinTheCanvasMovesThatPartOfThePicture) {
    draw_blocks();
    // the left half over the right half: the blue block turns green
    canvas->copy(0, 0, W / 2, H, W / 2, 0, W / 2, H);
    expect_picture(read_back(false).data(), density, [](int, int y) { return y < H / 2 ? RED : GREEN; });
    canvas->loadPixels();
    ASSERT_NE(canvas->pixels, nullptr);
    expect_picture(canvas->pixels, density, [](int, int y) { return y < H / 2 ? RED : GREEN; });
    EXPECT_TRUE(log.problems().empty()) << (log.problems().empty() ? "" : log.problems()[0]);
}

TEST_P(CanvasPixelsTest, SaveFrameWritesThePictureAsDrawn) {
    make_canvas_current();
    draw_blocks(false); // saved in the middle of the frame, as draw() does
    TempDir     folder;
    const auto  path = folder / "frame.png";
    ASSERT_TRUE(saveFrame(path.string()));
    canvas->endDraw();
    const std::string bytes   = read_file(path);
    DecodedImage      decoded = decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_NE(decoded.bytes, nullptr);
    EXPECT_EQ(decoded.width, W * density);
    EXPECT_EQ(decoded.height, H * density);
    if (decoded.width == W * density && decoded.height == H * density) {
        std::vector<PackedColor> saved(static_cast<size_t>(decoded.width) * decoded.height, 0u);
        convert_channels_to_packed(decoded.bytes, static_cast<int64_t>(saved.size()), decoded.channels, saved.data());
        expect_blocks(saved.data(), density);
    }
    free_decoded_image(decoded);
    EXPECT_TRUE(log.problems().empty()) << (log.problems().empty() ? "" : log.problems()[0]);
}

// ---- drawing: what the canvases show for the same calls ----

uint8_t channel(PackedColor c, int i) { return static_cast<uint8_t>(c >> (8 * i)); }

// the red, green and blue of a colour, each within `tolerance` of the wanted ones
::testing::AssertionResult close_rgb(PackedColor got, const float want[3], float tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(channel(got, i) - want[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got (" << +channel(got, 0) << ", " << +channel(got, 1) << ", " << +channel(got, 2)
                   << "), want (" << want[0] << ", " << want[1] << ", " << want[2] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// the alpha a mode leaves, from the source's and the destination's (0..1), as the OpenGL canvas blends
float alpha_over(float a, float d) { return a + d * (1 - a); }
float alpha_added(float a, float d) { return std::min(a + d, 1.0f); }
float alpha_replaced(float a, float) { return a; }
float alpha_kept(float, float d) { return d; }

struct BlendRow {
    int         mode;
    const char* name;
    float (*mix)(float source, float alpha, float destination); // one channel, 0..1, as the framework documents it
    float (*alpha)(float source_alpha, float destination_alpha);
};

// the opaque colour under, and the colour drawn over it at half alpha
constexpr float UNDER[3] = {200, 100, 50};
constexpr float OVER[4]  = {100, 150, 250, 128};

const BlendRow BLEND_ROWS[] = {
    {BLEND, "BLEND", [](float s, float a, float d) { return s * a + d * (1 - a); }, alpha_over},
    {ADD, "ADD", [](float s, float a, float d) { return s * a + d; }, alpha_added},
    {SUBTRACT, "SUBTRACT", [](float s, float a, float d) { return d - s * a; }, alpha_added},
    {LIGHTEST, "LIGHTEST", [](float s, float, float d) { return std::max(s, d); }, alpha_added},
    {DARKEST, "DARKEST", [](float s, float, float d) { return std::min(s, d); }, alpha_added},
    {MULTIPLY, "MULTIPLY", [](float s, float, float d) { return s * d; }, alpha_added},
    {SCREEN, "SCREEN", [](float s, float, float d) { return s * (1 - d) + d; }, alpha_added},
    {EXCLUSION, "EXCLUSION", [](float s, float, float d) { return s * (1 - d) + d * (1 - s); }, alpha_added},
    {REPLACE, "REPLACE", [](float s, float, float) { return s; }, alpha_replaced},
    {DIFFERENCE, "DIFFERENCE", [](float s, float, float) { return s; }, alpha_replaced}, // per-pixel modes: REPLACE
    {BURN, "BURN", [](float s, float, float) { return s; }, alpha_replaced},
    {MULTIPLY_ALPHA, "MULTIPLY_ALPHA", [](float s, float a, float d) { return s * d + d * (1 - a); }, alpha_over},
};

// What a canvas draws for a mode, when it cannot blend it as the OpenGL canvas does (and warns once): SDL's
// renderers have no minimum or maximum; its software renderer has only SDL's own modes, whose ADD, MOD and MUL
// keep the alpha under; its OpenGL renderer takes one operation for colour and alpha, so SUBTRACT keeps it too.
BlendRow drawn_row(const Case& c, const BlendRow& row) {
    if (!is_sdl(c)) return row;
    const std::string driver = c.driver;
    const int         mode   = row.mode;
    const bool        software = driver == "software";
    if (mode == LIGHTEST || mode == DARKEST) return BLEND_ROWS[0];
    if (software && (mode == SUBTRACT || mode == SCREEN || mode == EXCLUSION)) return BLEND_ROWS[0];
    const bool keeps_alpha = software ? (mode == ADD || mode == MULTIPLY || mode == MULTIPLY_ALPHA)
                                      : (driver == "opengl" && mode == SUBTRACT);
    return keeps_alpha ? BlendRow{mode, row.name, row.mix, alpha_kept} : row;
}

// the blend-mode warnings among the lines
size_t blend_mode_warnings(const LogCapture& log) {
    size_t count = 0;
    for (const std::string& line : log.warnings()) count += line.find("'blendMode'") != std::string::npos;
    return count;
}

// and a mode drawn with other colours is warned of, on the window too, which holds no alpha to differ (each mode
// once for the window's renderer, which each case makes anew)
TEST_P(CanvasPixelsTest, EachBlendModeMixesAFillWithWhatIsUnderItAsDocumented) {
    for (const BlendRow& row : BLEND_ROWS) {
        SCOPED_TRACE(row.name);
        log.clear();
        canvas->beginDraw();
        canvas->background(UNDER[0], UNDER[1], UNDER[2]);
        canvas->noStroke();
        canvas->blendMode(row.mode);
        canvas->fill(OVER[0], OVER[1], OVER[2], OVER[3]);
        canvas->rect(4, 4, W - 8, H - 8);
        canvas->blendMode(BLEND);
        canvas->endDraw();
        canvas->loadPixels();
        ASSERT_NE(canvas->pixels, nullptr);
        const BlendRow drawn = drawn_row(GetParam(), row);
        float          want[3];
        for (int i = 0; i < 3; ++i) {
            const float mixed = drawn.mix(OVER[i] / 255, OVER[3] / 255, UNDER[i] / 255);
            want[i]           = std::clamp(mixed, 0.0f, 1.0f) * 255;
        }
        const int x = W / 2 * density, y = H / 2 * density;
        EXPECT_TRUE(close_rgb(canvas->pixels[static_cast<size_t>(y) * W * density + x], want, 3));
        EXPECT_TRUE(close_rgb(canvas->pixels[0], UNDER, 0)) << "outside the rect";
        const bool offscreen = GetParam().surface != Surface::SDLWindow && GetParam().surface != Surface::GLWindow;
        EXPECT_EQ(blend_mode_warnings(log), drawn.mix != row.mix || (offscreen && drawn.alpha != row.alpha) ? 1u : 0u);
    }
}

// An offscreen canvas keeps its alpha, over a cleared picture and a translucent one: each mode leaves the colours
// and alpha the OpenGL canvas does, or one warning, over both pictures, names the mode the canvas draws otherwise.
TEST_P(CanvasPixelsTest, EachBlendModeLeavesTheAlphaTheOpenGLCanvasLeavesOffscreen) {
    if (GetParam().surface == Surface::GLWindow || GetParam().surface == Surface::SDLWindow) {
        GTEST_SKIP() << "an offscreen canvas";
    }
    for (const BlendRow& row : BLEND_ROWS) {
        log.clear();
        const BlendRow drawn = drawn_row(GetParam(), row);
        for (const float under_alpha : {0.0f, 100.0f}) {
            SCOPED_TRACE(std::string(row.name) + " over alpha " + std::to_string(static_cast<int>(under_alpha)));
            canvas->beginDraw();
            if (under_alpha == 0) canvas->clear();
            if (under_alpha != 0) canvas->background(UNDER[0], UNDER[1], UNDER[2], under_alpha);
            canvas->noStroke();
            canvas->blendMode(row.mode);
            canvas->fill(OVER[0], OVER[1], OVER[2], OVER[3]);
            canvas->rect(4, 4, W - 8, H - 8);
            canvas->blendMode(BLEND);
            canvas->endDraw();
            canvas->loadPixels();
            ASSERT_NE(canvas->pixels, nullptr);
            const float a = OVER[3] / 255, d = under_alpha / 255;
            float          want[3];
            for (int i = 0; i < 3; ++i) {
                const float under = under_alpha == 0 ? 0.0f : UNDER[i] / 255;
                want[i]           = std::clamp(drawn.mix(OVER[i] / 255, a, under), 0.0f, 1.0f) * 255;
            }
            const PackedColor got = canvas->pixels[static_cast<size_t>(H / 2 * density) * W * density + W / 2 * density];
            EXPECT_TRUE(close_rgb(got, want, 3));
            EXPECT_NEAR(channel(got, 3), drawn.alpha(a, d) * 255, 3);
        }
        EXPECT_EQ(blend_mode_warnings(log), drawn.mix != row.mix || drawn.alpha != row.alpha ? 1u : 0u) << row.name;
    }
}

// whether a pixel shows the fill rather than the background (an edge pixel of a multisampled canvas is a mix)
bool shows_fill(PackedColor c) { return channel(c, 0) > 127 && channel(c, 2) < 128; }

// the covered pixels are those whose centres lie inside the shape, as the OpenGL canvas draws it
TEST_P(CanvasPixelsTest, RectAndEllipseCoverThePixelsTheirEdgesEnclose) {
    canvas->beginDraw();
    canvas->background(BLUE);
    canvas->noStroke();
    canvas->fill(RED);
    canvas->rect(3, 2, 10, 7);
    canvas->ellipse(28, 18, 16, 10); // centred: x 20 to 36, y 13 to 23
    canvas->endDraw();
    canvas->loadPixels();
    ASSERT_NE(canvas->pixels, nullptr);
    auto at = [&](int lx, int ly) {
        return shows_fill(canvas->pixels[static_cast<size_t>(ly * density) * W * density + lx * density]);
    };
    int wrong = 0;
    for (int y = 0; y < H / 2; ++y) {
        for (int x = 0; x < W / 2; ++x) {
            const bool want = x >= 3 && x < 13 && y >= 2 && y < 9;
            if (at(x, y) != want && wrong++ < 3) ADD_FAILURE() << "rect: pixel (" << x << ", " << y << ")";
        }
    }
    // the ellipse's row and column through its centre end at its box
    for (int x = 16; x < W; ++x) {
        const bool want = x >= 20 && x < 36;
        if (at(x, 18) != want && wrong++ < 6) ADD_FAILURE() << "ellipse: pixel (" << x << ", 18)";
    }
    for (int y = H / 2 - 4; y < H; ++y) {
        const bool want = y >= 13 && y < 23;
        if (at(28, y) != want && wrong++ < 9) ADD_FAILURE() << "ellipse: pixel (28, " << y << ")";
    }
    EXPECT_EQ(wrong, 0);
}

// An image drawn mirrored, turned or from a half pixel covers its area on every canvas (SDL's software renderer
// drops a triangle whose texture coordinates pass the texture's edge, and such an image drew nothing there)
TEST_P(CanvasPixelsTest, AnImageMirroredTurnedOrOnAHalfPixelCoversItsArea) {
    PImage red(4, 4);
    std::fill(red.pixels, red.pixels + 16, RED);
    red.updatePixels();
    struct Placing {
        const char* what;
        void (*place)(PGraphics& canvas);
    };
    const Placing placings[] = {
        {"mirrored", [](PGraphics& c) { c.translate(30, 5); c.scale(-1, 1); }},
        {"turned", [](PGraphics& c) { c.translate(14, 4); c.rotate(0.3f); }},
        {"on a half pixel", [](PGraphics& c) { c.translate(10.5f, 5.5f); }},
    };
    for (const Placing& placing : placings) {
        SCOPED_TRACE(placing.what);
        canvas->beginDraw();
        canvas->background(BLUE);
        canvas->pushMatrix();
        placing.place(*canvas);
        canvas->image(&red, 0, 0, 16, 16);
        canvas->popMatrix();
        canvas->endDraw();
        canvas->loadPixels();
        ASSERT_NE(canvas->pixels, nullptr);
        int covered = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) covered += shows_fill(canvas->pixels[static_cast<size_t>(y * density) * W * density + x * density]);
        }
        EXPECT_GT(covered, 16 * 16 * 8 / 10) << "of 256";
        EXPECT_LT(covered, 16 * 16 * 12 / 10) << "of 256";
    }
}


TEST_P(CanvasPixelsTest, AResizedOffscreenCanvasDrawsAndReadsAtItsNewSize) {
    if (GetParam().surface == Surface::GLWindow || GetParam().surface == Surface::SDLWindow || density != 1) {
        GTEST_SKIP() << "an offscreen canvas at density 1";
    }
    // another canvas that has shown this one, as an image, before the resize
    std::unique_ptr<PGraphics> other = make_other_canvas();
    draw_blocks();
    other->beginDraw();
    other->image(canvas, 0, 0, W, H);
    other->endDraw();
    other->loadPixels();
    ASSERT_NE(other->pixels, nullptr);
    EXPECT_EQ(other->pixels[W + 1], RED) << "drawn upright";
    EXPECT_EQ(other->pixels[(H - 2) * W + 1], GREEN) << "drawn upright";
    canvas->loadPixels(); // the pixel array at the old size, as a sketch may have it
    constexpr int RW = W + 24, RH = H + 10;
    canvas->resize(RW, RH);
    EXPECT_EQ(canvas->width, RW);
    EXPECT_EQ(canvas->height, RH);
    canvas->beginDraw();
    canvas->background(BLUE);
    canvas->noStroke();
    canvas->fill(RED);
    canvas->rect(0, 0, RW, RH / 2);
    canvas->endDraw();
    canvas->loadPixels();
    ASSERT_NE(canvas->pixels, nullptr);
    ASSERT_EQ(canvas->pixel_buffer_count, static_cast<uint64_t>(RW) * RH);
    int wrong = 0;
    for (int y = 0; y < RH; ++y) {
        for (int x = 0; x < RW; ++x) {
            const PackedColor want = y < RH / 2 ? RED : BLUE;
            const PackedColor got  = canvas->pixels[static_cast<size_t>(y) * RW + x];
            if (got != want && wrong++ < 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", not " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    std::unique_ptr<PImage> corner(canvas->get(RW - 2, RH - 2, 2, 2));
    ASSERT_NE(corner, nullptr);
    ASSERT_NE(corner->pixels, nullptr);
    EXPECT_EQ(corner->pixels[3], BLUE);
    // and it shows the new picture there
    other->beginDraw();
    other->background(WHITE);
    other->image(canvas, 0, 0, W, H);
    other->endDraw();
    other->loadPixels();
    ASSERT_NE(other->pixels, nullptr);
    EXPECT_EQ(other->pixels[W + 1], RED);
    EXPECT_EQ(other->pixels[(H - 2) * W + 1], BLUE); // green before the resize
    EXPECT_TRUE(log.problems().empty()) << (log.problems().empty() ? "" : log.problems()[0]);
}

// what only the OpenGL canvas has
class GLCanvasPixelsTest : public CanvasPixelsTest {};

TEST_P(GLCanvasPixelsTest, AsynchronousReadBackHandsBackThePictureOfTheCallBefore) {
    draw_blocks();
    std::vector<uint8_t> first, second;
    EXPECT_FALSE(gl_canvas->read_framebuffer_async(first, false));
    canvas->beginDraw();
    canvas->background(WHITE);
    canvas->endDraw();
    glFinish(); // the fence of the first read has signalled
    EXPECT_TRUE(gl_canvas->read_framebuffer_async(second, false));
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

const Case GL_CANVASES[] = {{Surface::GLOffscreen, false, 1}, {Surface::GLOffscreen, true, 1},
                             {Surface::GLOffscreen, false, 2}, {Surface::GLOffscreen, true, 2},
                             {Surface::GLWindow}};

// SDL's OpenGL renderer draws an offscreen canvas into a stand-in texture of its own for the canvases' target format
const Case SDL_CANVASES[] = {{Surface::SDLWindow, false, 1, "software"}, {Surface::SDLOffscreen, false, 1, "software"},
                             {Surface::SDLWindow, false, 1, "opengl"}, {Surface::SDLOffscreen, false, 1, "opengl"},
                             {Surface::SDLWindow, false, 1, "opengles2"}, {Surface::SDLOffscreen, false, 1, "opengles2"}};

INSTANTIATE_TEST_SUITE_P(OpenGL, CanvasPixelsTest, ::testing::ValuesIn(GL_CANVASES), case_name);
INSTANTIATE_TEST_SUITE_P(SDL2D, CanvasPixelsTest, ::testing::ValuesIn(SDL_CANVASES), case_name);
INSTANTIATE_TEST_SUITE_P(OpenGL, GLCanvasPixelsTest, ::testing::ValuesIn(GL_CANVASES), case_name);

} // namespace
} // namespace velumo_test
