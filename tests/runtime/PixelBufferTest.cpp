#include <gtest/gtest.h>

#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/SketchGlobals.h"

using namespace velumo;

namespace {

class PixelBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        graphics.width  = 4;
        graphics.height = 3;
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
