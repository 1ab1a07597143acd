// The 2D polyline stroker on random polylines: every output is whole,
// finite, non-degenerate triangles wound alike that cover the outline
// path's pieces exactly, and round joins and caps stroke exactly the points
// within half the width.
#include "PolylineStrokerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace velumo;
using namespace polyline_stroker_test;

// Random polylines with every join and cap: whatever the input, the output
// is whole triangles, finite, non-degenerate and wound alike, and the outline
// path covers exactly its pieces, each once: the union of the pieces, and
// twice only where two pieces overlap.
TEST(PolylineStroker, RandomPolylinesGiveWellFormedTriangles) {
    std::mt19937                          random(20240611u);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::uniform_int_distribution<int>    count(2, 9);
    const int32_t                         all_joins[] = {48, 49, 50, 51, 52, 53};
    const int32_t                         all_caps[]  = {50, 64, 65, 66};
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<StrokePoint> points(static_cast<size_t>(count(random)));
        for (StrokePoint& p : points) {
            // a few repeated points and snapped coordinates for collinear runs
            if (&p != &points.front() && random() % 5 == 0) {
                p = *(&p - 1);
            } else {
                p = {std::round(coordinate(random)), std::round(coordinate(random))};
            }
        }
        const bool    closed = random() % 2 == 0;
        const int32_t join   = all_joins[random() % 6];
        const int32_t cap    = all_caps[random() % 4];
        const float   w      = 0.5f + static_cast<float>(random() % 20);
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<StrokePoint> flat;
        stroke_polyline_2d(points, closed, join, cap, flat, w, 0.3f, 0.4f, 163);
        ASSERT_EQ(flat.size() % 3, 0u);
        const std::vector<Triangle> triangles = triangles_of(flat);
        expect_well_formed(triangles);
        const bool outline = !(cap == STROKE_CAP_BUTT || (closed && points.size() > 2)) || join == 50 || join == 48 ||
                             join == 49;
        if (outline && !triangles.empty()) {
            const Polygon  pieces = outline_pieces(points, closed, join, cap, w, 0.3f, 0.4f);
            const Coverage c      = measure_coverage(pieces, 1, as_cover(triangles), 600);
            const double   tolerance = 1e-4 * c.bbox_area + 1e-3;
            EXPECT_LE(c.mismatch_area, tolerance);
            EXPECT_NEAR(c.overlap_area, measure_coverage({}, 1, pieces, 600).overlap_area, tolerance);
        }
    }
}

namespace {

double distance_to_polyline(Vec q, const std::vector<Vec>& p, bool closed) {
    double best = 1e300;
    const size_t n = p.size(), segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        const Vec    a = p[i], b = p[(i + 1) % n], ab = b - a;
        const double l = dot(ab, ab);
        const double t = l > 0 ? std::clamp(dot(q - a, ab) / l, 0.0, 1.0) : 0.0;
        best           = std::min(best, length(q - (a + ab * t)));
    }
    return best;
}

bool inside_any(Vec q, const std::vector<Triangle>& triangles) {
    for (const Triangle& t : triangles) {
        double s[3];
        for (int i = 0; i < 3; ++i) {
            const auto a = t[i], b = t[(i + 1) % 3];
            s[i] = (static_cast<double>(b.x) - a.x) * (q.y - a.y) - (static_cast<double>(b.y) - a.y) * (q.x - a.x);
        }
        if ((s[0] <= 0 && s[1] <= 0 && s[2] <= 0) || (s[0] >= 0 && s[1] >= 0 && s[2] >= 0)) return true;
    }
    return false;
}

} // namespace

// Round joins with round caps stroke exactly the points within half the width
// of the polyline (inscribed arcs fall short by at most the sagitta
// hw (1 - cos(step / 2))). Random polylines with short segments and sharp
// turns are held to that independent definition on a grid of sample points
// away from the boundary band.
TEST(PolylineStroker, RoundJoinsAndCapsCoverThePointsWithinHalfTheWidth) {
    std::mt19937                          random(77u);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    std::uniform_int_distribution<int>    count(2, 7);
    const float                           step = 0.2f;
    for (int trial = 0; trial < 60; ++trial) {
        // every other polyline small against its width: short segments, sharp turns
        const double scale = trial % 2 == 0 ? 1.0 : 0.2;
        std::vector<Vec> points(static_cast<size_t>(count(random)));
        for (Vec& p : points) p = {coordinate(random) * scale, coordinate(random) * scale};
        const bool                     closed = trial % 3 == 0 && points.size() > 2;
        const float                    w      = 1.0f + static_cast<float>(random() % 12);
        const double                   half   = w / 2.0;
        const std::vector<StrokePoint> input  = as_stroke_points(points);
        for (size_t i = 0; i < points.size(); ++i) points[i] = {input[i].x, input[i].y}; // what the stroker sees
        std::vector<StrokePoint> flat;
        stroke_polyline_2d(input, closed, STROKE_JOIN_ROUND, closed ? STROKE_CAP_BUTT : STROKE_CAP_ROUND, flat, w, step,
                           step, 163);
        const std::vector<Triangle> triangles = triangles_of(flat);
        // arcs may fall short of the circle by the sagitta; float rounding adds the margin
        const double sagitta = half * (1 - std::cos(step / 2.0));
        const double margin  = 1e-3 * half + 1e-4;
        Vec low{1e300, 1e300}, high{-1e300, -1e300};
        for (Vec p : points) {
            low  = {std::min(low.x, p.x - half - 1), std::min(low.y, p.y - half - 1)};
            high = {std::max(high.x, p.x + half + 1), std::max(high.y, p.y + half + 1)};
        }
        int wrong = 0, checked = 0;
        for (int gy = 0; gy < 100; ++gy) {
            for (int gx = 0; gx < 100; ++gx) {
                const Vec q{low.x + (high.x - low.x) * (gx + 0.37) / 100, low.y + (high.y - low.y) * (gy + 0.61) / 100};
                const double d = distance_to_polyline(q, points, closed);
                if (d > half - sagitta - margin && d < half + margin) continue; // the boundary band
                ++checked;
                if ((d < half) != inside_any(q, triangles)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "trial " << trial << " of " << checked << " samples, weight " << w;
    }
}
