// loadSVGImage: sizes from the drawing and the scale, its error lines, and
// the refusal of sizes that cannot be allocated.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/LogCapture.h"
#include "support/SVGDump.h"
#include "support/TestPaths.h"
#include "velumo/graphics/SVGImageLoading.h"
#include "velumo/graphics/svg/SVGParser.h"

using namespace velumo;

namespace {

// Checks loading an SVG file into a PImage, from a file on disk to single pixels. The tests write
// small documents into a temporary directory with write_svg, load them through loadSVGImage or the
// lower calls parse_svg_file and svg_rasterize_to_image, and hold the images in unique_ptr. Most
// of them use this drawing, 100 by 50 with a red square over columns and rows 10 to 29, and the
// pixel indices below are worked out from it.
const char* DRAWING = "<svg width=\"100\" height=\"50\"><rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"red\"/></svg>";

std::string write_svg(const velumo_test::TempDir& dir, const std::string& name, const std::string& text) {
    const auto path = dir / name;
    velumo_test::write_file(path, text);
    return path.string();
}

} // namespace

TEST(SVGImageLoading, SizeFollowsTheDrawingAndTheScale) {
    velumo_test::TempDir dir;
    const std::string path = write_svg(dir, "d.svg", DRAWING);
    struct Case {
        float scale;
        int   width, height;
    };
    // Sides round up: 0.333 gives 33.3 by 16.65, expected as 34 by 17. A scale of zero or less
    // counts as 1.
    const Case cases[] = {{1.0f, 100, 50}, {1.5f, 150, 75}, {0.333f, 34, 17}, {0.0f, 100, 50}, {-2.0f, 100, 50}};
    for (const Case& c : cases) {
        velumo_test::LogCapture log;
        std::unique_ptr<PImage> image(loadSVGImage(path, c.scale));
        ASSERT_TRUE(image) << c.scale;
        EXPECT_EQ(static_cast<int>(image->width), c.width) << c.scale;
        EXPECT_EQ(static_cast<int>(image->height), c.height) << c.scale;
        EXPECT_TRUE(log.problems().empty());
    }
}

TEST(SVGImageLoading, PixelsAreStraightPackedColours) {
    velumo_test::TempDir dir;
    std::unique_ptr<PImage> image(loadSVGImage(write_svg(dir, "d.svg", DRAWING), 1.0f));
    ASSERT_TRUE(image);
    // Pixels are stored row by row, 100 to a row, with alpha in the top byte and red in the
    // lowest, so 0xff0000ff is opaque red.
    EXPECT_EQ(image->pixels[15 * 100 + 15], 0xff0000ffu);
    EXPECT_EQ(image->pixels[40 * 100 + 80] >> 24, 0u); // outside every shape
    EXPECT_EQ(image->pixels[15 * 100 + 9], 0x000000ffu); // bled red beside the edge
}

TEST(SVGImageLoading, ErrorLines) {
    velumo_test::TempDir dir;
    struct Case {
        std::string svg; // empty: no file
        std::string message;
    };
    const std::string missing = (dir / "missing.svg").string();
    // The refused sizes are zero, no size and no shapes to take one from, 100000 squared pixels,
    // 1e39 beyond the range of a float, and negative.
    const Case cases[] = {
        {"", "loadSVGImage() file not found: '" + missing + "' (resolved: '" + missing + "')"},
        {"<svg width=\"0\" height=\"50\"/>", "loadSVGImage() rasterization failed: "},
        {"<svg/>", "loadSVGImage() rasterization failed: "},
        {"<svg width=\"100000\" height=\"100000\"/>", "loadSVGImage() rasterization failed: "},
        {"<svg width=\"1e39\" height=\"10\"/>", "loadSVGImage() rasterization failed: "},
        {"<svg width=\"-5\" height=\"10\"/>", "loadSVGImage() rasterization failed: "},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path =
            c.svg.empty() ? missing : write_svg(dir, "case" + std::to_string(index++) + ".svg", c.svg);
        // A fresh capture per case, so the single error counted below belongs to this load alone.
        velumo_test::LogCapture log;
        EXPECT_EQ(loadSVGImage(path, 1.0f), nullptr) << c.svg;
        ASSERT_EQ(log.errors().size(), 1u) << c.svg;
        EXPECT_TRUE(log.contains(c.message)) << log.errors()[0];
        EXPECT_TRUE(log.contains(path)) << log.errors()[0];
    }
}

TEST(SVGImageLoading, RasterizeToImageRefusesBadSizes) {
    auto image = velumo_test::parse_svg_text(DRAWING);
    EXPECT_EQ(svg_rasterize_to_image(image.get(), 0, 10, 1, 0, 0), nullptr);
    EXPECT_EQ(svg_rasterize_to_image(image.get(), 10, -1, 1, 0, 0), nullptr);
    EXPECT_EQ(svg_rasterize_to_image(nullptr, 10, 10, 1, 0, 0), nullptr);
    // One pixel high, so the side limit is what refuses it and not the area.
    EXPECT_EQ(svg_rasterize_to_image(image.get(), SVG_MAX_IMAGE_SIDE + 1, 1, 1, 0, 0), nullptr);
    // At scale 2 the drawing is 200 by 100, and an offset of 50 centres it in the 200 rows. The
    // square then covers rows 70 to 109; without the offset row 49 would lie inside it.
    std::unique_ptr<PImage> centred(svg_rasterize_to_image(image.get(), 200, 200, 2.0f, 0.0f, 50.0f));
    ASSERT_TRUE(centred);
    EXPECT_EQ(centred->pixels[49 * 200 + 50] >> 24, 0u);
    EXPECT_EQ(centred->pixels[(50 + 30) * 200 + 30], 0xff0000ffu);
}

TEST(SVGImageLoading, ParseFileReadsWholeFilesAndRefusesMissingOnes) {
    velumo_test::TempDir dir;
    EXPECT_EQ(parse_svg_file((dir / "missing.svg").string().c_str(), "px", 96.0f), nullptr);
    EXPECT_EQ(parse_svg_file(dir.path().string().c_str(), "px", 96.0f), nullptr); // a folder reads as nothing
    velumo_test::SVGImagePtr image(parse_svg_file(write_svg(dir, "d.svg", DRAWING).c_str(), "px", 96.0f));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 100.0f);
    ASSERT_TRUE(image->shapes);
    EXPECT_EQ(image->shapes->fill.color, 0xff0000ffu);
}
