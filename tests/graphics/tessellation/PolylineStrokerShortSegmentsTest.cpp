// The 2D polyline stroker where segments are much shorter than the weight:
// the fans still cover exactly the union of their pieces, and the
// tessellator fills the union of three triangles reduced from such a stroke.
#include "PolylineStrokerExpected.h"
#include "PolylineStrokerFixture.h"

#include "velumo/graphics/tessellation/Tessellator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace velumo;
using namespace polyline_stroker_test;

namespace {

struct ShortCase {
    std::string              name;
    std::vector<StrokePoint> points;
    bool                     closed = false;
};

// Segments of 0.2 to 3.8 pixels under a weight of 10. Coordinates stay below
// 128 so that the float rounding of the boundaries stays as small as in the
// table above.
std::vector<ShortCase> short_segment_cases() {
    std::vector<ShortCase> cases;
    ShortCase zigzag{"zigzag of 1-pixel steps", {}};
    for (int i = 0; i < 60; ++i) zigzag.points.push_back({10.0f + i, 60.0f + 0.8f * static_cast<float>(i % 2)});
    cases.push_back(zigzag);
    ShortCase hairpins{"hairpins 2 pixels long", {}};
    for (int i = 0; i < 40; ++i) {
        hairpins.points.push_back({20.0f + 2.0f * static_cast<float>(i % 2), 40.0f + 0.3f * static_cast<float>(i)});
    }
    cases.push_back(hairpins);
    ShortCase ring{"closed ring smaller than its width", {}, true};
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * pi * i / 24;
        ring.points.push_back({static_cast<float>(64 + 3 * std::cos(a)), static_cast<float>(64 + 3 * std::sin(a))});
    }
    cases.push_back(ring);
    // the benchmark's wavy curve, scaled down: 250 points 0.2 to 3.8 pixels apart
    ShortCase wavy{"wavy curve", {}};
    for (int i = 0; i < 250; ++i) {
        const double a = 2 * pi * i / 250;
        wavy.points.push_back({static_cast<float>(64 + 45 * std::cos(a) + 3 * std::sin(37 * a)),
                               static_cast<float>(64 + 35 * std::sin(a))});
    }
    cases.push_back(wavy);
    ShortCase wavy_closed = wavy;
    wavy_closed.name += ", closed";
    wavy_closed.closed = true;
    cases.push_back(wavy_closed);
    return cases;
}

} // namespace

// Where segments are much shorter than the weight, each place lies under
// many pieces, and the fans must still cover exactly their union: the
// picture of an opaque stroke when the outline path merged its pieces with
// the sweep-line tessellator. The tolerance is the shape test's: 2e-5 x the
// pieces' perimeters. (That merge itself strayed here: for the hairpins with
// bevel joins and round caps it covered 1.98 square pixels outside every
// piece.)
TEST(PolylineStroker, ShortSegmentsCoverTheUnionOfTheirPieces) {
    struct Style {
        int32_t join, cap;
        float   step;
    };
    const Style styles[] = {{STROKE_JOIN_ROUND, STROKE_CAP_ROUND, 0.34906584f},
                            {STROKE_JOIN_ROUND, STROKE_CAP_ROUND, fine_step},
                            {STROKE_JOIN_ROUND, STROKE_CAP_BUTT, 0.34906584f},
                            {STROKE_JOIN_ROUND, STROKE_CAP_SQUARE, 0.34906584f},
                            {STROKE_JOIN_BEVEL, STROKE_CAP_ROUND, 0.34906584f},
                            {STROKE_JOIN_MITER, STROKE_CAP_ROUND, 0.34906584f}};
    for (const ShortCase& c : short_segment_cases()) {
        for (const Style& style : styles) {
            if (c.closed && style.join != STROKE_JOIN_ROUND) continue; // the cheap paths
            SCOPED_TRACE(c.name + ", join " + join_name(style.join) + ", cap " + cap_name(style.cap) + ", step " +
                         std::to_string(style.step));
            std::vector<StrokePoint> flat;
            stroke_polyline_2d(c.points, c.closed, style.join, style.cap, flat, 10.0f, style.step, style.step, 163);
            const std::vector<Triangle> triangles = triangles_of(flat);
            expect_well_formed(triangles);
            const Polygon pieces =
                outline_pieces(c.points, c.closed, style.join, style.cap, 10.0f, style.step, style.step);
            const Coverage coverage = measure_coverage(pieces, 1, as_cover(triangles), 500);
            EXPECT_LE(coverage.mismatch_area, 2e-5 * ring_perimeters(pieces))
                << "union " << coverage.rule_area << ", covered " << coverage.cover_area;
        }
    }
}

// Found by the test above run with 400 polylines instead of 60: the
// sweep-line tessellator left a face of 0.26 out of the union of these three
// triangles under the non-zero rule, where GLU covers it. Two of them share
// the vertex (9.559, 10.141) along nearly parallel edges, which the sweep
// checked for a crossing before that vertex became the event. Reduced from
// the stroke pieces of the polyline (12.206, 4.0697), (-18.157, 0.0126),
// (-7.5671, 19.068), (-12.647, -16.785), (5.7274, 8.9925), (9.2390, -2.7268),
// weight 8, round joins and caps.
TEST(PolylineStroker, TessellatorFillsTheUnionOfThreeTriangles) {
    const Polygon triangles{
        {{8.98455811f, 6.67074013f}, {2.47014666f, 11.3142796f}, {-15.904007f, -14.4627819f}},
        {{1.89567685f, 7.84435272f}, {13.0707178f, -1.57868588f}, {9.55902767f, 10.140667f}},
        {{5.72735214f, 8.99250984f}, {9.55902767f, 10.140667f}, {2.47014666f, 11.3142796f}},
    };
    TESStesselator* tess = tessNewTess(nullptr);
    for (const Ring& ring : triangles) tessAddContour(tess, 2, ring.data(), 8, 3);
    ASSERT_EQ(tessTesselate(tess, WINDING_NONZERO, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
    std::vector<Triangle> out;
    const float*          v = tessGetVertices(tess);
    const int32_t*        e = tessGetElements(tess);
    for (int32_t i = 0; i < tessGetElementCount(tess); ++i) {
        Triangle t;
        for (int k = 0; k < 3; ++k) t[static_cast<size_t>(k)] = {v[2 * e[3 * i + k]], v[2 * e[3 * i + k] + 1]};
        out.push_back(t);
    }
    tessDeleteTess(tess);
    const Coverage c = measure_coverage(triangles, 1, as_cover(out));
    EXPECT_LE(c.mismatch_area, 1e-4);
}
