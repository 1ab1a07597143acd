// Path data, arcs, basic shapes, transform lists and segment bounds of the
// SVG parser, checked through dumps of the parsed model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/SVGDump.h"
#include "velumo/graphics/svg/SVGParser.h"

using namespace velumo;
using velumo_test::dump_path;
using velumo_test::parse_svg_text;
using velumo_test::paths_of;
using velumo_test::segment_count;
using velumo_test::shapes_of;

namespace {

// Parses path data and basic shapes and compares the resulting points, written out as text by
// dump_path. Segments are stored as cubic curves, so a straight line appears as four points at
// even thirds: 0 to 9 reads 0, 3, 6, 9. parse_path() puts path data into a path element,
// parse_body() puts elements into a 100 by 100 svg, and path_dumps() lists the paths of the first
// shape, so an empty list means that nothing was drawn. The transform and bounds functions are
// called directly.
velumo_test::SVGImagePtr parse_body(const std::string& body) {
    return parse_svg_text("<svg width=\"100\" height=\"100\">" + body + "</svg>");
}

velumo_test::SVGImagePtr parse_path(const std::string& d) { return parse_body("<path d=\"" + d + "\"/>"); }

// Dumps of every path of the only shape, in list order.
std::vector<std::string> path_dumps(const velumo_test::SVGImagePtr& image) {
    std::vector<std::string> out;
    if (!image || !image->shapes) return out;
    for (const SVGPath* p : paths_of(*image->shapes)) out.push_back(dump_path(*p));
    return out;
}

} // namespace

TEST(SVGPathGeometry, PathDataGoldenDumps) {
    struct Case {
        const char*              d;
        std::vector<std::string> paths;
    };
    // The quadratic Q3 3 6 0 becomes cubic by going two thirds from each end towards 3,3, giving
    // 2,2 and 4,2. T and S mirror the previous control point: T takes 9,-3, which gives 8,-2 and
    // 10,-2, and S mirrors 3,4 about 5,6 to 7,8.
    const Case cases[] = {
        // extra pairs after a move are lines
        {"M10 10 20 20 30 30", {"open 10,10 13.3333,13.3333 16.6667,16.6667 20,20 23.3333,23.3333 26.6667,26.6667 30,30"}},
        {"m1 1 3 3", {"open 1,1 2,2 3,3 4,4"}},
        // close, then drawing continues from the subpath's first point; subpaths are stored last-first
        {"M0 0 L9 0 Z L0 9", {"open 0,0 0,3 0,6 0,9", "closed 0,0 3,0 6,0 9,0 6,0 3,0 0,0"}},
        {"M0 0H6V3h-6", {"open 0,0 2,0 4,0 6,0 6,1 6,2 6,3 4,3 2,3 0,3"}},
        {"L10 10", {}},
        {"M5 5", {}},
        // an unknown command drops its arguments; the next command draws on
        {"M0 0 L3 0 x 4 4 L3 3", {"open 0,0 1,0 2,0 3,0 3,1 3,2 3,3"}},
        {"M0,0C1,2,3,4,5,6S9,9,10,10", {"open 0,0 1,2 3,4 5,6 7,8 9,9 10,10"}},
        {"M0 0Q3 3 6 0T12 0", {"open 0,0 2,2 4,2 6,0 8,-2 10,-2 12,0"}},
        {"M0 0 L3 0 Z 7 7", {"closed 0,0 1,0 2,0 3,0 2,0 1,0 0,0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(path_dumps(parse_path(c.d)), c.paths) << c.d;
}

TEST(SVGPathGeometry, ClosedPathsAlwaysGetTheirClosingSegment) {
    auto triangle = parse_path("M0 0 L10 0 L0 10 Z");
    ASSERT_TRUE(triangle && triangle->shapes);
    EXPECT_EQ(segment_count(*triangle->shapes->paths), 3);
    auto circle = parse_body("<circle cx=\"10\" cy=\"10\" r=\"5\"/>");
    ASSERT_TRUE(circle && circle->shapes);
    const SVGPath& ring = *circle->shapes->paths;
    // Four quarter curves already end at the start point, and closing adds a fifth segment of no
    // length all the same.
    EXPECT_EQ(segment_count(ring), 5);
    EXPECT_TRUE(ring.closed);
    EXPECT_FLOAT_EQ(ring.points[0], 15.0f);
    // Bounds are ordered min x, min y, max x, max y.
    EXPECT_FLOAT_EQ(ring.bounds[0], 5.0f);
    EXPECT_FLOAT_EQ(ring.bounds[3], 15.0f);
}

TEST(SVGPathGeometry, Arcs) {
    // equal end points: a line to the same point
    EXPECT_EQ(path_dumps(parse_path("M10 10 A5 5 0 0 1 10 10")), (std::vector<std::string>{"open 10,10 10,10 10,10 10,10"}));
    // a zero radius: a straight line
    EXPECT_EQ(path_dumps(parse_path("M0 0 A0 5 0 0 1 9 0")), (std::vector<std::string>{"open 0,0 3,0 6,0 9,0"}));
    // non-finite arguments: a straight line
    EXPECT_EQ(path_dumps(parse_path("M0 0 A1e39 5 0 0 1 9 0")), (std::vector<std::string>{"open 0,0 3,0 6,0 9,0"}));

    auto half = parse_path("M0 0 A5 5 0 0 1 10 0");
    ASSERT_TRUE(half && half->shapes);
    EXPECT_EQ(segment_count(*half->shapes->paths), 3);
    // The end points lie a diameter apart, so sweep flag 1 draws the half circle through negative
    // y, up to -5.
    EXPECT_NEAR(half->shapes->bounds[1], -5.0f, 1e-3f);
    EXPECT_NEAR(half->shapes->bounds[3], 0.0f, 1e-3f);

    // radii too small are enlarged to just reach the end point
    auto small = parse_path("M0 0 A1 1 0 0 0 10 0");
    ASSERT_TRUE(small && small->shapes);
    // The radius 1 grows to 5, half the distance of 10, and sweep flag 0 bulges to the positive
    // side.
    EXPECT_NEAR(small->shapes->bounds[3], 5.0f, 1e-3f);
    EXPECT_NEAR(small->shapes->bounds[1], 0.0f, 1e-3f);

    // flags written without separators
    auto compact = parse_path("M0 0 a10,10 0 0110,10");
    ASSERT_TRUE(compact && compact->shapes);
    // In 0110,10 each flag takes one digit, 0 and then 1, and the rest is the end point 10,10.
    const SVGPath& arc = *compact->shapes->paths;
    EXPECT_NEAR(arc.points[(arc.point_count - 1) * 2], 10.0f, 1e-4f);
    EXPECT_NEAR(arc.points[(arc.point_count - 1) * 2 + 1], 10.0f, 1e-4f);
}

TEST(SVGPathGeometry, BasicShapes) {
    EXPECT_FALSE(parse_body("<rect width=\"0\" height=\"10\"/>")->shapes);
    // Only ry is given, so rx takes the same 5.
    auto rounded = parse_body("<rect x=\"1\" y=\"2\" width=\"20\" height=\"10\" ry=\"5\"/>");
    ASSERT_TRUE(rounded->shapes);
    const SVGPath& outline = *rounded->shapes->paths;
    EXPECT_FLOAT_EQ(outline.points[0], 6.0f); // starts at x + rx
    EXPECT_FLOAT_EQ(outline.points[1], 2.0f);
    EXPECT_EQ(segment_count(outline), 9);     // four edges, four corners, the closing segment

    auto sharp = parse_body("<rect x=\"1\" y=\"2\" width=\"3\" height=\"3\"/>");
    EXPECT_EQ(path_dumps(sharp), (std::vector<std::string>{"closed 1,2 2,2 3,2 4,2 4,3 4,4 4,5 3,5 2,5 1,5 1,4 1,3 1,2"}));
    EXPECT_EQ(path_dumps(parse_body("<line x1=\"0\" y1=\"0\" x2=\"3\" y2=\"6\"/>")),
              (std::vector<std::string>{"open 0,0 1,2 2,4 3,6"}));
    // A radius of zero draws nothing, whatever its sign, and neither does an ellipse whose ry was
    // not given.
    EXPECT_FALSE(parse_body("<circle r=\"-0\"/>")->shapes);
    EXPECT_FALSE(parse_body("<ellipse rx=\"3\"/>")->shapes);

    EXPECT_FALSE(parse_body("<polyline points=\"5,5\"/>")->shapes);
    // A lone x at the very end is dropped. With a space after it, as in the next case, the absent
    // y counts as 0 and the point 21,0 is added.
    EXPECT_EQ(path_dumps(parse_body("<polyline points=\"0,0 3,3 20\"/>")),
              (std::vector<std::string>{"open 0,0 1,1 2,2 3,3"}));
    EXPECT_EQ(path_dumps(parse_body("<polyline points=\"0,0 3,3 21 \"/>")),
              (std::vector<std::string>{"open 0,0 1,1 2,2 3,3 9,2 15,1 21,0"}));
    EXPECT_EQ(path_dumps(parse_body("<polygon points=\"0,0 3,0 3,3\"/>")),
              (std::vector<std::string>{"closed 0,0 1,0 2,0 3,0 3,1 3,2 3,3 2,2 1,1 0,0"}));
}

TEST(SVGPathGeometry, TransformLists) {
    struct Case {
        const char* text;
        float       x, y; // where (1, 2) lands
    };
    // The transform written last acts first: translate(10) scale(2) takes 1 to 2 and then to 12,
    // while the reverse order takes it to 11 and then to 22. rotate(90 5 5) turns -4,-3, measured
    // from the centre, into 3,-4, which is 8,1. A wrong count of numbers leaves the identity.
    const Case cases[] = {
        {"translate(10)", 11, 2},
        {"scale(2)", 2, 4},
        {"rotate(90 5 5)", 8, 1},
        {"translate(1,2,3)", 1, 2}, // too many numbers: ignored
        {"translate(10) scale(2)", 12, 4},
        {"scale(2) translate(10)", 22, 4},
        {"matrix(1 0 0 1 5 6)", 6, 8},
        {"skewX(45)", 3, 2},
        {"translate()", 1, 2},
        {"rotate(90 5)", 1, 2},
        {"foo(3) translate(1 1)", 2, 3},
    };
    for (const Case& c : cases) {
        float t[6];
        svg_parse_transform(t, c.text);
        float x, y;
        svg_xform_point(&x, &y, 1, 2, t);
        EXPECT_NEAR(x, c.x, 1e-4f) << c.text;
        EXPECT_NEAR(y, c.y, 1e-4f) << c.text;
    }
}

TEST(SVGPathGeometry, InverseOfASingularMatrixIsTheIdentity) {
    // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse.
    const float singular[6] = {1, 2, 2, 4, 5, 6};
    float inv[6];
    svg_xform_inverse(inv, singular);
    EXPECT_EQ(inv[0], 1.0f);
    EXPECT_EQ(inv[3], 1.0f);
    EXPECT_EQ(inv[4], 0.0f);
    // Takes 1,1 to 8,12, and the inverse has to bring it back.
    const float t[6] = {2, 0, 0, 4, 6, 8};
    svg_xform_inverse(inv, t);
    float x, y;
    svg_xform_point(&x, &y, 8, 12, inv);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
}

TEST(SVGPathGeometry, CurveBoundsAreTight) {
    const float arch[8] = {0, 0, 0, 10, 10, 10, 10, 0};
    float b[4];
    svg_curve_bounds(b, arch);
    EXPECT_FLOAT_EQ(b[0], 0.0f);
    // Halfway along, the two inner points weigh 3/8 each: 2 * 3/8 * 10 = 7.5.
    EXPECT_FLOAT_EQ(b[3], 7.5f); // not 10, the control polygon's height
    // Evenly spaced points on a line have a constant slope and no turning point, so the end points
    // alone give the bounds.
    const float flat[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    svg_curve_bounds(b, flat);
    EXPECT_FLOAT_EQ(b[2], 3.0f);
    EXPECT_FLOAT_EQ(b[3], 3.0f);
}

TEST(SVGPathGeometry, TransformAttributeActsBeforeTheInheritedOne) {
    auto image = parse_body("<g transform=\"translate(10 0)\"><rect transform=\"scale(2)\" width=\"1\" height=\"1\"/></g>");
    ASSERT_TRUE(image->shapes);
    // The rect is scaled to 2 and then moved to 10, ending at 12; the other order would start it
    // at 20.
    EXPECT_FLOAT_EQ(image->shapes->bounds[0], 10.0f);
    EXPECT_FLOAT_EQ(image->shapes->bounds[2], 12.0f);
    auto stroked = parse_body("<rect transform=\"scale(3)\" stroke-width=\"2\" stroke-dasharray=\"1 , 2\" width=\"1\" height=\"1\"/>");
    ASSERT_TRUE(stroked->shapes);
    // Stroke width and dashes are stored already scaled, here by 3.
    EXPECT_FLOAT_EQ(stroked->shapes->stroke_width, 6.0f);
    EXPECT_EQ(stroked->shapes->dash_count, 2);
    EXPECT_FLOAT_EQ(stroked->shapes->dash_array[1], 6.0f);
}
