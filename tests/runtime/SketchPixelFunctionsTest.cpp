// The sketch-level pixel functions work on the runtime's `pixels` for the
// current `g`: one pixel by coordinates (refused outside the sketch at every
// density), and the transfers to and from the surface.
#include <gtest/gtest.h>

#include <vector>

#include "FreshRuntime.h"
#include "graphics/core/PixelTestGraphics.h"
#include "support/LogCapture.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchPixelFunctions.h"

using namespace velumo;
using velumo_test::LogCapture;
using velumo_test::PixelTestGraphics;

namespace {

// records the surface reads at sketch size, which the plain test surface
// cannot serve without writing past the sketch array
class DensityGraphics : public PixelTestGraphics {
public:
    struct Read {
        PackedColor* target;
        int          w, h;
    };
    std::vector<Read> sketch_size_reads;

    DensityGraphics(int w, int h, int density) : PixelTestGraphics(w, h, density) {}
    using PixelTestGraphics::download_colorbuffer;
    void download_colorbuffer(PackedColor* data, int w, int h, bool, float, float) override {
        sketch_size_reads.push_back({data, w, h});
    }
};

class SketchPixelFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        velumo_test::reset_runtime_state();
        width  = 4;
        height = 3;
    }
    void TearDown() override {
        release_pixel_buffer();
        g = nullptr;
        velumo_test::reset_runtime_state();
    }
    void use(PGraphics& graphics) {
        ASSERT_TRUE(graphics.prepare_pixels());
        g = &graphics;
        allocate_pixel_buffer();
        ASSERT_NE(pixels, nullptr);
    }
};

} // namespace

TEST_F(SketchPixelFunctions, DensityOneReadsAndWritesTheSurfaceArray) {
    PixelTestGraphics graphics(4, 3, 1);
    use(graphics);
    set(3, 2, 0xAABBCCDDu);
    EXPECT_EQ(graphics.pixels[11], 0xAABBCCDDu);
    EXPECT_EQ(get(3, 2), 0xAABBCCDDu);
    set(4, 0, 1u);
    EXPECT_EQ(graphics.pixels[4], 0u);

    updatePixels();
    EXPECT_EQ(graphics.colorbuffer[11], 0xAABBCCDDu);

    graphics.colorbuffer.assign(12, 0x11223344u);
    loadPixels();
    EXPECT_EQ(get(0, 0), 0x11223344u);
}

TEST_F(SketchPixelFunctions, DensityTwoUsesTheSketchArrayAndRefusesOutsideIt) {
    DensityGraphics graphics(4, 3, 2);
    use(graphics);
    set(3, 1, 0xFF00FF00u);
    EXPECT_EQ(pixels[1 * 4 + 3], 0xFF00FF00u);
    EXPECT_EQ(get(3, 1), 0xFF00FF00u);
    // (4, 0) lies outside the sketch although entry 4 exists
    set(4, 0, 1u);
    EXPECT_EQ(pixels[4], 0u);
    EXPECT_EQ(get(4, 0), 0u);

    updatePixels();
    const int row = 8;
    for (const auto& [x, y] : {std::pair{6, 2}, {7, 2}, {6, 3}, {7, 3}}) {
        EXPECT_EQ(graphics.colorbuffer[static_cast<size_t>(y * row + x)], 0xFF00FF00u) << x << "," << y;
    }

    loadPixels();
    ASSERT_EQ(graphics.sketch_size_reads.size(), 1u);
    EXPECT_EQ(graphics.sketch_size_reads[0].target, pixels);
    EXPECT_EQ(graphics.sketch_size_reads[0].w, 4);
    EXPECT_EQ(graphics.sketch_size_reads[0].h, 3);
}

TEST_F(SketchPixelFunctions, WithoutGraphicsNothingHappens) {
    LogCapture log;
    set(0, 0, 5u);
    EXPECT_EQ(get(0, 0), 0u);
    loadPixels();
    updatePixels();
    EXPECT_TRUE(log.problems().empty());
}
