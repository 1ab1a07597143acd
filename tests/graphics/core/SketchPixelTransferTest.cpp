// The global pixel functions' work on a graphics object: one-pixel get and
// set below and from pixel density 2 (coordinates outside the sketch refused
// at both), and the updatePixels / loadPixels transfers with their checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PixelTestGraphics.h"
#include "support/LogCapture.h"
#include "velumo/graphics/SketchPixelTransfer.h"

using namespace velumo;
using velumo_test::LogCapture;
using velumo_test::PixelTestGraphics;

namespace {

// the sketch array as the runtime keeps it: its own at density 2 or more
struct Sketch {
    std::vector<PackedColor> array;
    SketchPixels             view;
    Sketch(int w, int h) : array(static_cast<size_t>(w * h), 0) {
        view = {array.data(), array.size(), static_cast<float>(w), static_cast<float>(h)};
    }
};

} // namespace

TEST(SketchPixelGetSet, RefuseCoordinatesOutsideTheSketchAtEveryDensity) {
    const int outside[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {100, 100}, {-100000, 1}};
    {
        PixelTestGraphics graphics(4, 3, 1);
        ASSERT_TRUE(graphics.prepare_pixels());
        Sketch sketch(4, 3);
        sketch_pixel_set(&graphics, sketch.view, 3, 2, 0xAABBCCDDu);
        EXPECT_EQ(graphics.pixels[2 * 4 + 3], 0xAABBCCDDu); // density 1: the image part's own array
        EXPECT_EQ(sketch_pixel_get(&graphics, sketch.view, 3, 2), 0xAABBCCDDu);
        for (const auto& p : outside) {
            sketch_pixel_set(&graphics, sketch.view, p[0], p[1], 1u);
            EXPECT_EQ(sketch_pixel_get(&graphics, sketch.view, p[0], p[1]), 0u);
        }
        for (int i = 0; i < 12; ++i) EXPECT_EQ(graphics.pixels[i], i == 11 ? 0xAABBCCDDu : 0u) << i;
    }
    {
        PixelTestGraphics graphics(4, 3, 2);
        ASSERT_TRUE(graphics.prepare_pixels());
        Sketch sketch(4, 3);
        sketch_pixel_set(&graphics, sketch.view, 3, 2, 0xAABBCCDDu);
        EXPECT_EQ(sketch.array[2 * 4 + 3], 0xAABBCCDDu); // density 2: the sketch's array
        EXPECT_EQ(sketch_pixel_get(&graphics, sketch.view, 3, 2), 0xAABBCCDDu);
        for (const auto& p : outside) {
            // (4, 0) would be a valid index (row 1) without the size check
            sketch_pixel_set(&graphics, sketch.view, p[0], p[1], 1u);
            EXPECT_EQ(sketch_pixel_get(&graphics, sketch.view, p[0], p[1]), 0u) << p[0] << "," << p[1];
        }
        for (int i = 0; i < 12; ++i) EXPECT_EQ(sketch.array[i], i == 11 ? 0xAABBCCDDu : 0u) << i;
    }
}

TEST(SketchPixelGetSet, NullSketchArrayAtDensityTwoAndNoGraphics) {
    PixelTestGraphics graphics(2, 2, 2);
    SketchPixels      none{nullptr, 0, 2.0f, 2.0f};
    LogCapture        log;
    EXPECT_EQ(sketch_pixel_get(&graphics, none, 0, 0), 0u);
    sketch_pixel_set(&graphics, none, 0, 0, 5u);
    EXPECT_TRUE(log.contains("'get' :: pixels is null, cannot get pixel."));
    EXPECT_TRUE(log.contains("'set' :: pixels is null, cannot set pixel."));
    Sketch sketch(2, 2);
    EXPECT_EQ(sketch_pixel_get(nullptr, sketch.view, 0, 0), 0u);
    sketch_pixel_set(nullptr, sketch.view, 0, 0, 5u);
    EXPECT_EQ(sketch.array[0], 0u);
}

TEST(SketchPixelsUpdate, ScalingUpFillsDensityBlocksThenUploads) {
    PixelTestGraphics graphics(4, 2, 2);
    ASSERT_TRUE(graphics.prepare_pixels());
    Sketch sketch(4, 2);
    sketch.array[1 * 4 + 3] = 0xFF0000FFu; // sketch pixel (3, 1)
    sketch_pixels_update(&graphics, sketch.view, true);
    EXPECT_EQ(graphics.whole_colorbuffer_uploads, 1);
    const int row = graphics.buffer_width();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool block = x >= 6 && y >= 2;
            EXPECT_EQ(graphics.colorbuffer[y * row + x], block ? 0xFF0000FFu : 0u) << x << "," << y;
        }
    }
}

TEST(SketchPixelsUpdate, SizeMismatchesAreReportedBeforeAnythingIsWritten) {
    {
        PixelTestGraphics graphics(4, 2, 2);
        ASSERT_TRUE(graphics.prepare_pixels());
        Sketch     wrong(3, 2); // 6 entries for a 4 x 2 sketch
        wrong.view.width  = 4.0f;
        LogCapture log;
        sketch_pixels_update(&graphics, wrong.view, true);
        EXPECT_TRUE(log.contains("pixel buffer size (6) does not match the surface size (8). skipping."));
        EXPECT_EQ(graphics.whole_colorbuffer_uploads, 0);
    }
    {
        // the image part's buffer no longer matches the density (as after a
        // density change before the buffer was rebuilt): nothing is written
        PixelTestGraphics graphics(4, 2, 2);
        ASSERT_TRUE(graphics.prepare_pixels());
        graphics.pixel_density = 3;
        Sketch sketch(4, 2);
        std::fill(sketch.array.begin(), sketch.array.end(), 0xFFFFFFFFu);
        LogCapture log;
        sketch_pixels_update(&graphics, sketch.view, true);
        EXPECT_TRUE(log.contains("pixel buffer size (32) does not match the surface size (72). skipping."));
        // a canvas left below the density asked meets the sketch's every frame: a warning, once for these sizes
        sketch_pixels_update(&graphics, sketch.view, true);
        EXPECT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.errors().empty());
        EXPECT_EQ(graphics.whole_colorbuffer_uploads, 0);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(graphics.pixels[i], 0u) << i;
    }
    {
        PixelTestGraphics graphics(2, 2, 1);
        Sketch            sketch(2, 2);
        LogCapture        log;
        sketch_pixels_update(&graphics, sketch.view, true); // the image part has no array yet
        EXPECT_TRUE(log.contains("pixels is null, cannot access pixel buffer."));
    }
}

TEST(SketchPixelsLoad, ReadsIntoTheSketchOnlyWhenScalingDown) {
    PixelTestGraphics graphics(2, 2, 2);
    ASSERT_TRUE(graphics.prepare_pixels());
    std::fill(graphics.colorbuffer.begin(), graphics.colorbuffer.end(), 0xFF00FF00u);
    Sketch sketch(2, 2);
    sketch_pixels_load(&graphics, sketch.view, false, true);
    EXPECT_EQ(sketch.array[0], 0u);
    EXPECT_EQ(graphics.pixels[15], 0xFF00FF00u); // into the image part's own array
}

// A fullscreen switch gives the sketch its new size before the canvas takes
// it: the sketch's array then is not the canvas's picture, so neither
// transfer moves a pixel, at either density, in either direction of change.
TEST(SketchPixelTransfers, AreRefusedWhileTheCanvasHasAnotherSizeThanTheSketch) {
    struct Case {
        int canvas_w, canvas_h, density, sketch_w, sketch_h;
        const char* line;
    };
    const Case cases[] = {
        {4, 3, 1, 8, 6, "the canvas (4x3) does not have the sketch's size (8x6)"},
        {8, 6, 1, 4, 3, "the canvas (8x6) does not have the sketch's size (4x3)"},
        {4, 3, 2, 8, 6, "the canvas (4x3) does not have the sketch's size (8x6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PixelTestGraphics graphics(c.canvas_w, c.canvas_h, c.density);
        ASSERT_TRUE(graphics.prepare_pixels());
        Sketch fitting(c.canvas_w, c.canvas_h);
        sketch_pixels_load(&graphics, fitting.view, false, true); // no gap before this one
        std::fill(graphics.colorbuffer.begin(), graphics.colorbuffer.end(), 0xFF00FF00u);
        Sketch sketch(c.sketch_w, c.sketch_h);
        std::fill(sketch.array.begin(), sketch.array.end(), 0xFFFFFFFFu);
        // a sketch that did nothing wrong meets the gap in every frame of it: a note, once a gap
        LogCapture log;
        for (const bool scale : {false, true}) {
            sketch_pixels_load(&graphics, sketch.view, scale, true);
            sketch_pixels_update(&graphics, sketch.view, scale);
        }
        const std::vector<std::string> notes = log.console();
        EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                                [&](const std::string& line) { return line.find(c.line) != std::string::npos; }),
                  1);
        EXPECT_TRUE(log.problems().empty());
        EXPECT_EQ(graphics.whole_colorbuffer_uploads, 0);
        for (const PackedColor p : sketch.array) ASSERT_EQ(p, 0xFFFFFFFFu);
        for (size_t i = 0; i < graphics.pixel_buffer_count; ++i) ASSERT_EQ(graphics.pixels[i], 0u) << i;
    }
}

// The next gap is said again, even at the same sizes: a transfer that went
// through in between ended the one said.
TEST(SketchPixelTransfers, TheNextGapIsSaidAgain) {
    PixelTestGraphics graphics(4, 3, 1);
    ASSERT_TRUE(graphics.prepare_pixels());
    Sketch wide(8, 6), fitting(4, 3);
    sketch_pixels_load(&graphics, fitting.view, false, true); // no gap before this one
    LogCapture log;
    const auto said = [&] {
        const std::vector<std::string> notes = log.console();
        return std::count_if(notes.begin(), notes.end(), [](const std::string& line) {
            return line.find("does not have the sketch's size") != std::string::npos;
        });
    };
    sketch_pixels_load(&graphics, wide.view, false, true);
    sketch_pixels_load(&graphics, wide.view, false, true);
    EXPECT_EQ(said(), 1);
    sketch_pixels_load(&graphics, fitting.view, false, true); // the canvas took the size
    sketch_pixels_load(&graphics, wide.view, false, true);
    EXPECT_EQ(said(), 2);
}

// Meanwhile one pixel is the sketch's array's, at density 1 too: get() gives
// what the sketch wrote into pixels[] at the size it sees, and set() writes
// there, never into the canvas's picture of the old size.
TEST(SketchPixelGetSet, WhileTheCanvasHasAnotherSizeArePixelsOfTheSketchsArray) {
    PixelTestGraphics graphics(4, 3, 1);
    ASSERT_TRUE(graphics.prepare_pixels());
    Sketch sketch(8, 6);
    sketch.array[1 * 8 + 6] = 0xAABBCCDDu;
    EXPECT_EQ(sketch_pixel_get(&graphics, sketch.view, 6, 1), 0xAABBCCDDu);
    sketch_pixel_set(&graphics, sketch.view, 1, 1, 0x11223344u);
    EXPECT_EQ(sketch.array[1 * 8 + 1], 0x11223344u);
    for (size_t i = 0; i < graphics.pixel_buffer_count; ++i) EXPECT_EQ(graphics.pixels[i], 0u) << i;
    EXPECT_EQ(sketch_pixel_get(&graphics, sketch.view, 7, 5), 0u);
    EXPECT_EQ(sketch_pixel_get(&graphics, sketch.view, 8, 0), 0u); // outside the sketch
}
