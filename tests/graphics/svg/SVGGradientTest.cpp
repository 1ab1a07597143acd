// Gradient definitions, their resolution into shape paints, and the fitting
// of the image to its view box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/SVGDump.h"
#include "velumo/graphics/svg/SVGParser.h"

using namespace velumo;
using velumo_test::dump_paint;
using velumo_test::parse_svg_text;
using velumo_test::shapes_of;

namespace {

// Small SVG documents are parsed from strings, and the resulting shapes are checked for their
// paint, gradient stops, matrix and bounds. The gradient tests mostly go through `parse_body`,
// whose 100 by 100 root has no view box, so document units and image pixels coincide.
// `parameter_at` then evaluates the stored matrix at chosen image points, where 0 is the start of
// the gradient and 1 its end. The view box tests write their own root element, since its size and
// fitting attributes are what they vary.
velumo_test::SVGImagePtr parse_body(const std::string& body) {
    return parse_svg_text("<svg width=\"100\" height=\"100\">" + body + "</svg>");
}

// The gradient parameter of an image point: the second coordinate for a
// linear gradient, the distance from the origin for a radial one.
float parameter_at(const SVGPaint& paint, float x, float y) {
    // The matrix takes image points into gradient space, with x multiplied by t[0] and t[1], y by
    // t[2] and t[3], and t[4], t[5] added. For a circle of radius 40 around (100, 50), the point
    // (140, 50) lands at distance 1.
    const float* t = paint.gradient->transform;
    const float gx = x * t[0] + y * t[2] + t[4];
    const float gy = x * t[1] + y * t[3] + t[5];
    return paint.type == SVGPaintType::LinearGradient ? gy : std::sqrt(gx * gx + gy * gy);
}

const char* STOPS = "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/>";

} // namespace

TEST(SVGGradients, ReferenceToALaterDefinitionIsResolved) {
    // The rect comes before the gradient it names, so its paint can only be settled once the later
    // definition has been read.
    auto image = parse_body("<rect fill=\"url(#g)\" width=\"10\" height=\"10\"/><linearGradient id=\"g\">" +
                            std::string(STOPS) + "</linearGradient>");
    ASSERT_TRUE(image->shapes);
    EXPECT_EQ(image->shapes->fill.type, SVGPaintType::LinearGradient);
    EXPECT_STREQ(image->shapes->fill_gradient_id, "g");
    EXPECT_EQ(image->shapes->fill.gradient->stop_count, 2);
}

TEST(SVGGradients, HrefLendsStopsButNotCoordinates) {
    // The base runs top to bottom and `g` left to right. Both points checked below share y = 5, so
    // the change from 0 to 1 can only come from the horizontal axis of `g`.
    auto image = parse_body("<linearGradient id=\"base\" x2=\"0\" y2=\"1\">" + std::string(STOPS) +
                            "</linearGradient><linearGradient id=\"g\" xlink:href=\"#base\" x1=\"0%\" x2=\"100%\"/>"
                            "<rect fill=\"url(#g)\" width=\"10\" height=\"10\"/>");
    ASSERT_TRUE(image->shapes);
    const SVGPaint& fill = image->shapes->fill;
    ASSERT_EQ(fill.type, SVGPaintType::LinearGradient);
    EXPECT_EQ(fill.gradient->stop_count, 2);
    EXPECT_NEAR(parameter_at(fill, 10, 5), 1.0f, 1e-5f); // its own horizontal axis
    EXPECT_NEAR(parameter_at(fill, 0, 5), 0.0f, 1e-5f);
}

TEST(SVGGradients, ReferenceLoopsWithoutStopsGiveNoPaint) {
    // Two gradients naming each other, one naming itself, and references to an unknown and an
    // empty id. Following the links must end, and a gradient left without stops counts as no
    // paint.
    const char* cases[] = {
        ("<linearGradient id=\"a\" xlink:href=\"#b\"/><linearGradient id=\"b\" xlink:href=\"#a\"/>"
         "<rect fill=\"url(#a)\" width=\"1\" height=\"1\"/>"), // one document in two lines
        "<linearGradient id=\"a\" xlink:href=\"#a\"/><rect fill=\"url(#a)\" width=\"1\" height=\"1\"/>",
        "<rect fill=\"url(#missing)\" stroke=\"url()\" width=\"1\" height=\"1\"/>",
    };
    for (const char* body : cases) {
        auto image = parse_body(body);
        ASSERT_TRUE(image->shapes) << body;
        EXPECT_EQ(image->shapes->fill.type, SVGPaintType::None) << body;
        EXPECT_EQ(image->shapes->stroke.type, SVGPaintType::None) << body;
    }
}

TEST(SVGGradients, StopsAreSortedStablyByOffset) {
    auto image = parse_body("<radialGradient id=\"g\"><stop offset=\"0.5\" stop-color=\"red\"/>"
                            "<stop offset=\"20%\" stop-color=\"#00ff00\" stop-opacity=\"0.5\"/>"
                            "<stop offset=\"0.5\" stop-color=\"blue\"/></radialGradient>"
                            "<rect fill=\"url(#g)\" width=\"10\" height=\"10\"/>");
    ASSERT_TRUE(image->shapes);
    const SVGGradient& g = *image->shapes->fill.gradient;
    ASSERT_EQ(g.stop_count, 3);
    // 20% is read as 0.2 and moves to the front, past the stop written before it.
    EXPECT_FLOAT_EQ(g.stops[0].offset, 0.2f);
    // Colours are packed as 0xAABBGGRR; an opacity of 0.5 gives 127.5 of 255, cut to 0x7f.
    EXPECT_EQ(g.stops[0].color, 0x7f00ff00u);
    // Red and blue share the offset 0.5 and must keep their document order, as swapping them would
    // reverse the hard edge between them.
    EXPECT_EQ(g.stops[1].color, 0xff0000ffu);
    EXPECT_EQ(g.stops[2].color, 0xffff0000u);
}

TEST(SVGGradients, BoundingBoxUnitsMakeOnlyPercentagesRelative) {
    const std::string rect = "<rect x=\"0\" y=\"0\" width=\"100\" height=\"10\" fill=\"url(#g)\"/>";
    auto percent = parse_body("<linearGradient id=\"g\" x2=\"100%\">" + std::string(STOPS) + "</linearGradient>" + rect);
    auto number  = parse_body("<linearGradient id=\"g\" x2=\"1\">" + std::string(STOPS) + "</linearGradient>" + rect);
    // On a box 100 wide, 100% ends the gradient at x = 100, while a plain 1 is a single user unit
    // and ends it at x = 1.
    EXPECT_NEAR(parameter_at(percent->shapes->fill, 100, 5), 1.0f, 1e-5f);
    EXPECT_NEAR(parameter_at(number->shapes->fill, 1, 5), 1.0f, 1e-5f);
    auto user = parse_svg_text("<svg viewBox=\"0 0 200 100\"><radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" "
                               "cx=\"50%\" cy=\"50\" r=\"40\">" + std::string(STOPS) + "</radialGradient>" + rect + "</svg>");
    ASSERT_TRUE(user->shapes);
    // In user space the percentage refers to the view box: 50% of 200 puts the centre at x = 100,
    // and the radius of 40 reaches x = 140.
    EXPECT_NEAR(parameter_at(user->shapes->fill, 100, 50), 0.0f, 1e-5f);
    EXPECT_NEAR(parameter_at(user->shapes->fill, 140, 50), 1.0f, 1e-5f);
}

TEST(SVGGradients, PresentationAttributesOfAGradientActOnTheDocument) {
    // The gradient's translate changes the state of the enclosing group, so the first rect moves
    // by 10. Closing the group restores that state, and the second rect stays at 0.
    auto image = parse_body("<g><linearGradient transform=\"translate(10,0)\"/><rect width=\"1\" height=\"1\"/></g>"
                            "<rect width=\"1\" height=\"1\"/>");
    const auto shapes = shapes_of(*image);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_FLOAT_EQ(shapes[0]->bounds[0], 10.0f);
    EXPECT_FLOAT_EQ(shapes[1]->bounds[0], 0.0f);
}

TEST(SVGGradients, GradientFollowsTheShapeTransform) {
    auto image = parse_body("<linearGradient id=\"g\">" + std::string(STOPS) +
                            "</linearGradient><rect transform=\"translate(20 0) scale(2)\" fill=\"url(#g)\" "
                            "width=\"10\" height=\"10\"/>");
    const SVGPaint& fill = image->shapes->fill;
    // The rect's 0 to 10 becomes 20 to 40 in the image, so x = 30 is halfway. The default axis is
    // horizontal, which makes the y used here irrelevant.
    EXPECT_NEAR(parameter_at(fill, 20, 3), 0.0f, 1e-5f);
    EXPECT_NEAR(parameter_at(fill, 30, 3), 0.5f, 1e-5f);
    EXPECT_NEAR(parameter_at(fill, 40, 3), 1.0f, 1e-5f);
}

TEST(SVGViewBox, FittingTable) {
    struct Case {
        const char* svg;
        float       bounds[4]; // of a rect 0 0 100 100
        float       width, height;
    };
    // Without preserveAspectRatio each axis is stretched on its own. "meet" takes the smaller
    // scale and shares out the spare room: scale 1 leaves 100 of the 200 wide, 50 on each side
    // when centred. "slice" takes the larger, so a height of 200 in 100 starts at -50. An
    // alignment alone acts as "meet". One inch is 96 pixels, so the scale is 96 / 50 = 1.92 and x
    // = 0 lands at (0 + 10) * 1.92 = 19.2. A percentage width gives way to the view box's size.
    const Case cases[] = {
        {"<svg width=\"200\" height=\"100\" viewBox=\"0 0 100 100\">", {0, 0, 200, 100}, 200, 100},
        {"<svg width=\"200\" height=\"100\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"xMidYMid meet\">",
         {50, 0, 150, 100}, 200, 100},
        {"<svg width=\"200\" height=\"100\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"xMaxYMax meet\">",
         {100, 0, 200, 100}, 200, 100},
        {"<svg width=\"200\" height=\"100\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"xMinYMid slice\">",
         {0, -50, 200, 150}, 200, 100},
 {"<svg width=\"100\" height=\"200\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"xMidYMid\">",
         {0, 50, 100, 150}, 100, 200},
        {"<svg width=\"1in\" height=\"50\" viewBox=\"-10 0 50 50\">", {19.2f, 0, 211.2f, 100}, 96, 50},
        {"<svg width=\"50%\" viewBox=\"0 0 100 100\">", {0, 0, 100, 100}, 100, 100},
    };
    for (const Case& c : cases) {
        // The table holds only the opening tag; the rect and the closing tag are added here.
        auto image = parse_svg_text(std::string(c.svg) + "<rect width=\"100\" height=\"100\"/></svg>");
        ASSERT_TRUE(image && image->shapes) << c.svg;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(image->shapes->bounds[i], c.bounds[i], 1e-3f) << c.svg << " " << i;
        EXPECT_NEAR(image->width, c.width, 1e-3f) << c.svg;
        EXPECT_NEAR(image->height, c.height, 1e-3f) << c.svg;
    }
}

TEST(SVGViewBox, WithoutSizeOrViewBoxTheDrawingsBoundsAreUsed) {
    auto image = parse_svg_text("<svg><rect x=\"10\" y=\"20\" width=\"5\" height=\"6\"/></svg>");
    ASSERT_TRUE(image->shapes);
    EXPECT_FLOAT_EQ(image->shapes->bounds[0], 0.0f);
    EXPECT_FLOAT_EQ(image->shapes->bounds[1], 0.0f);
    EXPECT_FLOAT_EQ(image->width, 5.0f);
    EXPECT_FLOAT_EQ(image->height, 6.0f);
    // The path's points must move to the origin along with the bounds, not just the bounds alone.
    EXPECT_FLOAT_EQ(image->shapes->paths->points[0], 0.0f);
}

TEST(SVGViewBox, StrokeWidthScalesByTheAverageScale) {
    auto image = parse_svg_text("<svg width=\"200\" height=\"100\" viewBox=\"0 0 100 100\">"
                                "<rect stroke-width=\"2\" stroke-dasharray=\"4\" width=\"1\" height=\"1\"/></svg>");
    ASSERT_TRUE(image->shapes);
    // The scales are 2 across and 1 down, averaging 1.5, so a width of 2 becomes 3 and a dash of 4
    // becomes 6.
    EXPECT_FLOAT_EQ(image->shapes->stroke_width, 3.0f);
    EXPECT_FLOAT_EQ(image->shapes->dash_array[0], 6.0f);
}

TEST(SVGViewBox, GradientMatrixMapsFinalPixels) {
    auto image = parse_svg_text("<svg width=\"200\" height=\"100\" viewBox=\"0 0 100 100\"><linearGradient id=\"g\">" +
                                std::string(STOPS) + "</linearGradient><rect fill=\"url(#g)\" width=\"100\" height=\"100\"/></svg>");
    ASSERT_TRUE(image->shapes);
    // The fitted rect is 200 pixels wide, so x = 100 is its middle; a matrix left in view box
    // units would already give 1 there.
    EXPECT_NEAR(parameter_at(image->shapes->fill, 100, 50), 0.5f, 1e-5f);
    EXPECT_NEAR(parameter_at(image->shapes->fill, 200, 10), 1.0f, 1e-5f);
    EXPECT_EQ(dump_paint(image->shapes->stroke), "none");
}
