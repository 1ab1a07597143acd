// The SVG rasteriser on small documents: exact coverage values, opacity,
// stroke width threshold, joins, dashes, fill rules, colour bleeding and
// gradients, and bounded work on hostile sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/SVGDump.h"
#include "velumo/graphics/svg/SVGParser.h"
#include "velumo/graphics/svg/SVGRasterizer.h"

using namespace velumo;
using velumo_test::parse_svg_text;

namespace {

// Draws small documents into byte buffers and probes single pixels. render() parses a fragment in
// a square svg element and passes it to rasterize(), which creates a rasteriser, draws once,
// deletes it and returns a Bitmap of four bytes per pixel: red, green, blue and alpha. Coverage
// comes from five sample rows per pixel, each worth up to 51 of 255, so the alpha of a partly
// covered pixel can be worked out by hand.
struct Bitmap {
    int                  width = 0, height = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* at(int x, int y) const { return &bytes[(static_cast<size_t>(y) * width + x) * 4]; }
    int alpha(int x, int y) const { return at(x, y)[3]; }
};

Bitmap rasterize(const SVGImage* image, int width, int height, float scale = 1.0f, float tx = 0, float ty = 0) {
    Bitmap out;
    out.width  = width;
    out.height = height;
    // A non-zero fill, so that bytes the rasteriser leaves alone would show in the tests that
    // expect zero.
    out.bytes.assign(static_cast<size_t>(width) * height * 4, 0xab); // cleared by the rasteriser
    SVGRasterizer* r = svg_rasterizer_create();
    svg_rasterize(r, image, tx, ty, scale, out.bytes.data(), width, height, width * 4);
    svg_rasterizer_delete(r);
    return out;
}

Bitmap render(const std::string& body, int size = 20, float scale = 1.0f) {
    // The svg element gets the size of the canvas, so at scale 1 one unit is one pixel.
    auto image = parse_svg_text("<svg width=\"" + std::to_string(size) + "\" height=\"" + std::to_string(size) + "\">" +
                                body + "</svg>");
    return rasterize(image.get(), size, size, scale);
}

} // namespace

TEST(SVGRasterizer, EmptyImageIsAllZero) {
    auto image = parse_svg_text("<svg width=\"4\" height=\"3\"/>");
    const Bitmap b = rasterize(image.get(), 4, 3);
    for (uint8_t v : b.bytes) EXPECT_EQ(v, 0);
}

TEST(SVGRasterizer, SquareCoverageIsExact) {
    // Covers x 10.5 to 15.5 and y 2 to 12. Columns 10 and 15 are half covered: each sample row
    // adds 25, half of 51 cut down, and five make 125.
    const Bitmap b = render("<rect x=\"10.5\" y=\"2\" width=\"5\" height=\"10\" fill=\"red\"/>");
    EXPECT_EQ(b.alpha(10, 5), 125); // five samples of 25
    EXPECT_EQ(b.alpha(12, 5), 255);
    EXPECT_EQ(b.alpha(15, 5), 125);
    EXPECT_EQ(b.alpha(12, 1), 0);
    EXPECT_EQ(b.alpha(12, 12), 0);
    EXPECT_EQ(b.alpha(9, 5), 0);
    const uint8_t* inside = b.at(12, 5);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 0);
    EXPECT_EQ(inside[2], 0);
}

TEST(SVGRasterizer, OpacityScalesAlphaWithoutCoverage) {
    const Bitmap b = render("<rect x=\"2\" y=\"2\" width=\"5\" height=\"5\" fill=\"red\" opacity=\"0.5\"/>");
    EXPECT_EQ(b.alpha(4, 4), 127);
    EXPECT_EQ(b.at(4, 4)[0], 255); // straight alpha after the last step
}

TEST(SVGRasterizer, StrokesThinnerThanTheThresholdAreNotDrawn) {
    // Both lines run along the same sample row at 5.1, so the difference comes from the width
    // limit alone.
    const Bitmap thin  = render("<path d=\"M0 5.1 L10 5.1\" stroke=\"red\" stroke-width=\"0.01\" fill=\"none\"/>");
    const Bitmap drawn = render("<path d=\"M0 5.1 L10 5.1\" stroke=\"red\" stroke-width=\"0.02\" fill=\"none\"/>");
    EXPECT_EQ(thin.alpha(5, 5), 0);
    EXPECT_EQ(drawn.alpha(5, 5), 51); // one sample row of five
}

TEST(SVGRasterizer, MiterLimitBevelsSharpCorners) {
    // The stroke reaches 2 beyond the rect, so pixel 3,3 is the outermost corner. A right angle
    // has a miter ratio of 1 / sin 45 = 1.414: a limit of 1.4 bevels it and 1.42 does not. The
    // bevel runs from 3,5 to 5,3 and only touches the pixel at its inner corner 4,4.
    const std::string rect = "<rect x=\"5\" y=\"5\" width=\"10\" height=\"10\" fill=\"none\" stroke=\"red\" stroke-width=\"4\"";
    EXPECT_EQ(render(rect + "/>").alpha(3, 3), 255);
    EXPECT_EQ(render(rect + " stroke-miterlimit=\"1.4\"/>").alpha(3, 3), 0);
    EXPECT_EQ(render(rect + " stroke-miterlimit=\"1.42\"/>").alpha(3, 3), 255);
    EXPECT_EQ(render(rect + " stroke-linejoin=\"bevel\"/>").alpha(3, 3), 0);
    // The round join is a circle of radius 2 around 5,5: it covers pixel 4,4 whole and pixel 3,3
    // in part.
    EXPECT_LT(render(rect + " stroke-linejoin=\"round\"/>").alpha(3, 3), 255);
    EXPECT_EQ(render(rect + " stroke-linejoin=\"round\"/>").alpha(4, 4), 255);
    EXPECT_EQ(render(rect + "/>").alpha(10, 10), 0); // the inside stays empty
}

TEST(SVGRasterizer, PathEndingAtItsStartIsStrokedClosed) {
    const std::string open = "<path d=\"M5 5 L15 5 L15 15 L5 15 L5 5\" fill=\"none\" stroke=\"red\" stroke-width=\"4\"";
    EXPECT_EQ(render(open + "/>").alpha(3, 3), 255); // a miter join, not two butt caps
    // Ends one unit short, at 5,6, so the path stays open and its butt caps leave the corner
    // empty.
    const std::string apart = "<path d=\"M5 5 L15 5 L15 15 L5 15 L5 6\" fill=\"none\" stroke=\"red\" stroke-width=\"4\"";
    EXPECT_EQ(render(apart + "/>").alpha(3, 3), 0);
}

TEST(SVGRasterizer, LineCaps) {
    // Covers rows 8 to 11. Square and round caps reach half the width, 2, past the ends at 5 and
    // 15.
    const std::string line = "<path d=\"M5 10 L15 10\" fill=\"none\" stroke=\"red\" stroke-width=\"4\"";
    const Bitmap butt   = render(line + "/>");
    const Bitmap square = render(line + " stroke-linecap=\"square\"/>");
    const Bitmap round  = render(line + " stroke-linecap=\"round\"/>");
    EXPECT_EQ(butt.alpha(4, 9), 0);
    EXPECT_EQ(butt.alpha(5, 9), 255);
    EXPECT_EQ(square.alpha(3, 8), 255);
    EXPECT_EQ(square.alpha(16, 11), 255);
    EXPECT_EQ(round.alpha(4, 9), 255);
    EXPECT_EQ(round.alpha(3, 7), 0);
    EXPECT_GT(round.alpha(3, 9), 0);
}

TEST(SVGRasterizer, DashPatterns) {
    // The stroke fills rows 4 and 5, so probing row 4 along x shows the dashes.
    const std::string line = "<path d=\"M0 5 L40 5\" fill=\"none\" stroke=\"red\" stroke-width=\"2\"";
    // an odd count repeats the pattern: 5 behaves as 5, 5
    const Bitmap odd = render(line + " stroke-dasharray=\"5\"/>", 40);
    EXPECT_EQ(odd.alpha(2, 4), 255);
    EXPECT_EQ(odd.alpha(7, 4), 0);
    EXPECT_EQ(odd.alpha(12, 4), 255);
    EXPECT_EQ(odd.alpha(17, 4), 0);
    // a negative offset wraps into the pattern: the dashes move 2 to the right
    const Bitmap shifted = render(line + " stroke-dasharray=\"5\" stroke-dashoffset=\"-2\"/>", 40);
    // Offset -2 in a pattern of 10 equals 8, which is 2 before the end of the gap: drawn from 2 to
    // 7 and from 12 to 17.
    EXPECT_EQ(shifted.alpha(0, 4), 0);
    EXPECT_EQ(shifted.alpha(3, 4), 255);
    EXPECT_EQ(shifted.alpha(6, 4), 255);
    EXPECT_EQ(shifted.alpha(8, 4), 0);
    EXPECT_EQ(shifted.alpha(13, 4), 255);
    // an offset inside the first dash shortens it
    const Bitmap into = render(line + " stroke-dasharray=\"5 5\" stroke-dashoffset=\"3\"/>", 40);
    // Starting 3 into the first dash leaves 2 of it; the gap then runs to 7 and the next dash to
    // 12.
    EXPECT_EQ(into.alpha(0, 4), 255);
    EXPECT_EQ(into.alpha(4, 4), 0);
    EXPECT_EQ(into.alpha(8, 4), 255);
}

TEST(SVGRasterizer, FillRules) {
    // A five-pointed star in one line. Its outline winds twice around the centre, which even-odd
    // leaves empty and the default non-zero rule fills; the tip at 50,10 is wound once and filled.
    const std::string star = "<polygon points=\"50,0 21,90 98,35 2,35 79,90\" fill=\"red\"";
    EXPECT_EQ(render(star + " fill-rule=\"evenodd\"/>", 100).alpha(50, 50), 0);
    EXPECT_EQ(render(star + "/>", 100).alpha(50, 50), 255);
    EXPECT_EQ(render(star + " fill-rule=\"evenodd\"/>", 100).alpha(50, 10), 255);
}

TEST(SVGRasterizer, TransparentPixelsTakeTheirNeighboursColour) {
    const Bitmap b = render("<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" fill=\"#ff0000\"/>"
                            "<rect x=\"3\" y=\"0\" width=\"1\" height=\"1\" fill=\"#0000ff\"/>",
                            4);
    const uint8_t* right = b.at(1, 0);
    EXPECT_EQ(right[0], 255);
    EXPECT_EQ(right[2], 0);
    EXPECT_EQ(right[3], 0);
    const uint8_t* below = b.at(0, 1);
    EXPECT_EQ(below[0], 255);
    EXPECT_EQ(below[3], 0);
    const uint8_t* between = b.at(2, 0); // red is not its neighbour, blue is
    EXPECT_EQ(between[0], 0);
    EXPECT_EQ(between[2], 255);
    // Colour is taken from pixels that share an edge and have alpha. The red at 0,0 is only
    // diagonal to 1,1, and the borrowed colour above it does not pass on.
    const uint8_t* alone = b.at(1, 1);
    EXPECT_EQ(alone[0] + alone[1] + alone[2] + alone[3], 0);
}

TEST(SVGRasterizer, RadialGradientPadsBeyondItsCircle) {
    const Bitmap b = render("<radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" cx=\"50\" cy=\"50\" r=\"40\">"
                            "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/>"
                            "</radialGradient><rect width=\"100\" height=\"100\" fill=\"url(#g)\"/>",
                            100);
    const uint8_t* centre = b.at(50, 50);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[2], 0);
    // 45 from the centre, past the radius of 40, where the colour of the last stop continues.
    const uint8_t* outside = b.at(95, 50);
    EXPECT_EQ(outside[0], 0);
    EXPECT_EQ(outside[2], 255);
    const uint8_t* corner = b.at(0, 0);
    EXPECT_EQ(corner[2], 255);
    const uint8_t* half = b.at(70, 50); // distance 20 of 40
    EXPECT_NEAR(half[0], 128, 2);
    EXPECT_NEAR(half[2], 127, 2);
}

TEST(SVGRasterizer, LinearGradientRampAndOpacity) {
    const Bitmap b = render("<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"black\"/>"
                            "<stop offset=\"1\" stop-color=\"white\"/></linearGradient>"
                            "<rect width=\"100\" height=\"10\" fill=\"url(#g)\" opacity=\"0.5\"/>",
                            100);
    EXPECT_EQ(b.at(0, 5)[0], 0);
    // The ramp is near 127 here; at alpha 127 it is stored as about 63, and 63 * 255 / 127 returns
    // 126. Such rounding is why the checks allow a margin.
    EXPECT_NEAR(b.at(50, 5)[0], 126, 3); // premultiplied at alpha 127 on the way
    EXPECT_NEAR(b.at(99, 5)[0], 252, 2);
    EXPECT_EQ(b.alpha(50, 5), 127);
}

TEST(SVGRasterizer, PaintOrderPutsTheStrokeUnderTheFill) {
    const std::string rect = "<rect x=\"5\" y=\"5\" width=\"10\" height=\"10\" fill=\"red\" stroke=\"blue\" stroke-width=\"4\"";
    // The stroke covers 3 to 7 and the fill starts at 5, so pixel 6,6 belongs to both and shows
    // whichever is drawn last.
    EXPECT_EQ(render(rect + "/>").at(6, 6)[2], 255);
    EXPECT_EQ(render(rect + " paint-order=\"stroke fill markers\"/>").at(6, 6)[0], 255);
}

TEST(SVGRasterizer, ScaleAndOffsetPlaceTheDrawing) {
    auto image = parse_svg_text("<svg width=\"10\" height=\"10\"><rect x=\"0\" y=\"0\" width=\"2\" height=\"2\" fill=\"red\"/></svg>");
    // Scaled first, then moved: 0 to 2 becomes 0 to 6, then x 4 to 10 and y 5 to 11, with the far
    // edges left out.
    const Bitmap b = rasterize(image.get(), 20, 20, 3.0f, 4.0f, 5.0f);
    EXPECT_EQ(b.alpha(4, 5), 255);
    EXPECT_EQ(b.alpha(9, 10), 255);
    EXPECT_EQ(b.alpha(10, 11), 0);
    EXPECT_EQ(b.alpha(3, 5), 0);
}

TEST(SVGRasterizer, HostileGeometryStaysBounded) {
    // Sizes for which work in proportion to the geometry would hardly end: dashes of 0.000001
    // along 1000000 would number 5e11. 1e39 is beyond the range of a float.
    const char* bodies[] = {
        "<path d=\"M-1e30 -1e30 L1e30 1e30 L-1e30 1e30 Z\" fill=\"red\" stroke=\"red\" stroke-width=\"1e30\"/>",
        ("<path d=\"M0 0 L1e38 5 L0 10 Z\" stroke=\"red\" stroke-width=\"1e20\" stroke-linejoin=\"round\" "
         "stroke-linecap=\"round\"/>"), // one element in two lines
        "<path d=\"M0 0 L1000000 0\" stroke=\"red\" stroke-dasharray=\"0.000001 0.000001\"/>",
        "<path d=\"M0 0 L100000 3\" stroke=\"red\" stroke-dasharray=\"1e-7 10 1e-7\"/>",
        "<path d=\"M0 0 C 1e9 -1e9 -1e9 1e9 10 10 Z\" fill=\"red\" stroke=\"blue\"/>",
        "<rect width=\"1e39\" height=\"1e39\" fill=\"red\" stroke=\"red\" stroke-dasharray=\"1e39\"/>",
        "<circle cx=\"10\" cy=\"10\" r=\"1e-30\" stroke=\"red\" stroke-width=\"1e-30\"/>",
        // thousands of dashes crossing the canvas rows
        "<path d=\"M-25000 0 L25000 16 M-25000 16 L25000 0\" stroke=\"red\" stroke-width=\"3\" stroke-dasharray=\"2 1\"/>",
    };
    for (const char* body : bodies) {
        // Returning at all is the test; the size of the buffer was set before drawing.
        const Bitmap b = render(body, 16);
        EXPECT_EQ(b.bytes.size(), 16u * 16u * 4u) << body;
    }
}

TEST(SVGRasterizer, RowsBeyondTheWidthAreNotTouched) {
    auto image = parse_svg_text("<svg width=\"4\" height=\"2\"><rect width=\"4\" height=\"2\" fill=\"red\"/></svg>");
    // Rows are 20 bytes apart but 4 pixels use 16, so bytes 16 to 19 and 36 to 39 are padding and
    // must keep 0x5a.
    std::vector<uint8_t> bytes(2 * 20, 0x5a);
    SVGRasterizer* r = svg_rasterizer_create();
    svg_rasterize(r, image.get(), 0, 0, 1, bytes.data(), 4, 2, 20);
    svg_rasterize(r, nullptr, 0, 0, 1, bytes.data(), 0, 0, 0); // a reused rasteriser and an empty call
    svg_rasterizer_delete(r);
    svg_rasterizer_delete(nullptr);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(bytes[16], 0x5a);
    EXPECT_EQ(bytes[39], 0x5a);
}
