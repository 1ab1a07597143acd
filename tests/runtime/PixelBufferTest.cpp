#include <gtest/gtest.h>

#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/SketchGlobals.h"

using namespace velumo;

namespace {

class PixelBuffer : public ::testing::Test {
protected:
    // the runtime gives the sketch and its canvas one size, but for a
    // fullscreen switch the window has not carried out yet
    void SetUp() override {
        graphics.width  = 4;
        graphics.height = 3;
        width           = 4;
        height          = 3;
        g               = &graphics;
    }
    void TearDown() override {
        release_pixel_buffer();
        g = nullptr;
    }
    PGraphics graphics{true};
};

} // namespace

TEST_F(PixelBuffer, AtDensityOneTheSketchBorrowsTheGraphicsPixels) {
    allocate_pixel_buffer();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels, graphics.pixels);
    EXPECT_EQ(pixels_count, 12u);
    EXPECT_FALSE(pixels_owned);
}

TEST_F(PixelBuffer, AtDensityTwoTheSketchOwnsAZeroedArrayAtSketchSize) {
    graphics.pixel_density = 2;
    allocate_pixel_buffer();
    ASSERT_NE(pixels, nullptr);
    EXPECT_NE(pixels, graphics.pixels);
    EXPECT_TRUE(pixels_owned);
    EXPECT_EQ(pixels_count, 12u);
    EXPECT_EQ(graphics.pixel_buffer_count, 48u);
    for (size_t i = 0; i < pixels_count; ++i) EXPECT_EQ(pixels[i], 0u);
}

TEST_F(PixelBuffer, ResizedGraphicsGetsANewArrayAndAnUnchangedOneKeepsIt) {
    allocate_pixel_buffer();
    PackedColor* first = pixels;
    allocate_pixel_buffer();
    EXPECT_EQ(pixels, first);

    graphics.width = 8;
    width          = 8;
    allocate_pixel_buffer();
    EXPECT_EQ(pixels_count, 24u);
    EXPECT_EQ(pixels, graphics.pixels);
}

TEST_F(PixelBuffer, NoGraphicsOrNoAreaLeavesNoArray) {
    graphics.pixel_density = 2;
    allocate_pixel_buffer();
    g = nullptr;
    allocate_pixel_buffer(); // frees the owned array (the sanitizer sees a leak otherwise)
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(pixels_count, 0u);
    EXPECT_FALSE(pixels_owned);

    g              = &graphics;
    graphics.width = 0;
    allocate_pixel_buffer();
    EXPECT_EQ(pixels, nullptr);
}

// enterFullscreen and leaveFullscreen give the sketch the new size at once;
// the canvas takes it when the window's change is heard. Meanwhile the
// sketch's loops index an array that covers the size they see, its own and
// zeroed (also when it has as many pixels as the old one, in another shape),
// and once the canvas has that size too the array is the canvas's again.
TEST_F(PixelBuffer, TheArrayCoversTheSketchsSizeBeforeTheCanvasTakesIt) {
    struct Size {
        float w, h;
    };
    for (const int density : {1, 2}) {
        for (const Size sketch : {Size{40, 3}, Size{2, 3}, Size{3, 4}}) {
            SCOPED_TRACE(testing::Message() << "density " << density << ", sketch " << sketch.w << "x" << sketch.h);
            graphics.pixel_density = static_cast<uint8_t>(density);
            graphics.width         = 4;
            graphics.height        = 3;
            width                  = 4;
            height                 = 3;
            allocate_pixel_buffer();
            ASSERT_NE(pixels, nullptr);
            for (size_t i = 0; i < pixels_count; ++i) pixels[i] = 0xFF0000FFu; // what the sketch drew
            PackedColor* canvas_pixels = graphics.pixels;

            width  = sketch.w;
            height = sketch.h;
            allocate_pixel_buffer();
            ASSERT_NE(pixels, nullptr);
            EXPECT_EQ(pixels_count, static_cast<size_t>(sketch.w * sketch.h));
            EXPECT_NE(pixels, graphics.pixels);
            EXPECT_TRUE(pixels_owned);
            for (size_t i = 0; i < pixels_count; ++i) ASSERT_EQ(pixels[i], 0u) << i;
            EXPECT_EQ(graphics.pixels, canvas_pixels); // the canvas keeps its picture

            graphics.width  = sketch.w;
            graphics.height = sketch.h;
            allocate_pixel_buffer();
            EXPECT_EQ(pixels_count, static_cast<size_t>(sketch.w * sketch.h));
            EXPECT_EQ(pixels_owned, density == 2);
            if (density == 1) {
                EXPECT_EQ(pixels, graphics.pixels);
            }
            release_pixel_buffer();
        }
    }
}

// pixelDensity(2) asked of a window of density 1 leaves the canvas drawing at
// the sketch's size, into the array the sketch was given at start-up, before
// setup() asked. A later rebuild gives it that array again: at the same size
// (leaveFullscreen() while windowed, a switch the display refuses) and back
// at the canvas's size after another the canvas never took (a window resized
// and back before the next frame).
TEST_F(PixelBuffer, ADensityTheWindowLacksLeavesTheSketchTheCanvasArray) {
    struct Road {
        const char* name;
        float       w, h; // the size the sketch sees before it has the canvas's again
    };
    for (const Road road : {Road{"the same size", 4, 3}, Road{"another size and back", 5, 7}}) {
        SCOPED_TRACE(road.name);
        graphics.framebuffer_width  = 4;
        graphics.framebuffer_height = 3;
        graphics.pixel_density      = 1;
        allocate_pixel_buffer(); // start-up
        ASSERT_EQ(pixels, graphics.pixels);
        graphics.pixel_density = 2; // setup()'s pixelDensity(2): the framebuffer keeps the window's density

        width  = road.w;
        height = road.h;
        allocate_pixel_buffer();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels_count, static_cast<size_t>(road.w * road.h));

        width  = 4;
        height = 3;
        allocate_pixel_buffer();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels, graphics.pixels);
        EXPECT_EQ(pixels_count, 12u);
        EXPECT_FALSE(pixels_owned);
        release_pixel_buffer();
    }
}
