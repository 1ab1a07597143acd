#pragma once
// What the ear-clipper tests share: rings to and from the fixtures' polygons,
// one run of the clipper and of the plain reference version
// (support/EarClipReference.cpp), triangles as points, the area deviation as
// the fixtures' reference measures it, and the check that a cover holds in
// every quarter turn. Triangles are read from indices that must name input
// points: one that does not fails the test and gives no triangles at all.
#include "graphics/tessellation/support/Coverage.h"
#include "graphics/tessellation/support/EarClipReference.h"
#include "graphics/tessellation/support/PolygonFixtures.h"

#include "velumo/graphics/tessellation/EarClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ear_clipper_test {

using namespace velumo_test;
using velumo::EarClipper;
using velumo::EarPoint;
using velumo::EarRing;

using Rings = std::vector<EarRing>;

inline Rings to_rings(const Polygon& polygon) {
    Rings rings;
    for (const Ring& r : polygon) {
        EarRing ring;
        for (Point p : r) ring.push_back({p.x, p.y});
        rings.push_back(std::move(ring));
    }
    return rings;
}

inline Polygon to_polygon(const Rings& rings) {
    Polygon polygon;
    for (const EarRing& r : rings) {
        Ring ring;
        for (EarPoint p : r) ring.push_back({p.x, p.y});
        polygon.push_back(std::move(ring));
    }
    return polygon;
}

inline std::vector<uint32_t> reference(const Rings& rings) {
    std::vector<std::vector<ReferencePoint>> input;
    for (const EarRing& r : rings) {
        input.emplace_back();
        for (EarPoint p : r) input.back().push_back({p.x, p.y});
    }
    return ear_clip_reference(input);
}

inline std::vector<uint32_t> clip(const Rings& rings, EarClipper::Tuning tuning = {}) {
    EarClipper clipper;
    clipper.tuning = tuning;
    clipper.triangulate(rings);
    return clipper.indices;
}

// Triangles as points; every index must name an input point.
inline std::vector<Triangle> triangles_of(const Rings& rings, const std::vector<uint32_t>& indices) {
    std::vector<EarPoint> points;
    for (const EarRing& r : rings) points.insert(points.end(), r.begin(), r.end());
    EXPECT_EQ(indices.size() % 3, 0u);
    std::vector<Triangle> triangles;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Triangle t;
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(indices[i + k], points.size());
            if (indices[i + k] >= points.size()) return {};
            const EarPoint p = points[indices[i + k]];
            t[k]             = {p.x, p.y};
        }
        triangles.push_back(t);
    }
    return triangles;
}

inline double ring_area(const EarRing& r) {
    double sum = 0;
    for (size_t i = 0, j = r.empty() ? 0 : r.size() - 1; i < r.size(); j = i++) {
        sum += (static_cast<double>(r[j].x) - r[i].x) * (static_cast<double>(r[i].y) + r[j].y);
    }
    return std::fabs(sum) / 2;
}

// |area(polygon) - area(triangles)| / area(polygon), as the fixtures'
// reference measures it: the outline's area less the holes'.
inline double deviation(const Rings& rings, const std::vector<Triangle>& triangles) {
    double polygon_area = rings.empty() ? 0 : ring_area(rings[0]);
    for (size_t i = 1; i < rings.size(); ++i) polygon_area -= ring_area(rings[i]);
    const double triangles_area = total_triangle_area(triangles);
    if (polygon_area == 0 && triangles_area == 0) return 0;
    return std::fabs((triangles_area - polygon_area) / polygon_area);
}

// Float coordinates and the sampler's line spacing leave a tiny residue.
inline constexpr double sampler_tolerance = 1e-6;

inline Rings square(float x0, float y0, float x1, float y1) { return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}; }

// Turns every ring a quarter turn (exact in floats).
inline void turn(Rings& rings) {
    for (EarRing& r : rings)
        for (EarPoint& p : r) p = {-p.y, p.x};
}

// The triangles of `rings` cover the even-odd area of the rings, by the
// scan-line sampler, up to `allowed` of that area, in all four turns, and
// every turn gives the reference's triangles.
inline void expect_covered_in_every_turn(const std::string& name, Rings rings, double allowed) {
    for (int quarter = 0; quarter < 4; ++quarter, turn(rings)) {
        SCOPED_TRACE(name + " turned " + std::to_string(90 * quarter));
        const std::vector<uint32_t> indices   = clip(rings);
        const std::vector<Triangle> triangles = triangles_of(rings, indices);
        const Coverage              c         = measure_coverage(to_polygon(rings), 0, as_cover(triangles));
        if (c.rule_area == 0) { // rings of no area: nothing to cover
            EXPECT_EQ(c.cover_area, 0);
            continue;
        }
        EXPECT_LE(c.mismatch_area / c.rule_area, allowed + sampler_tolerance) << triangles.size() << " triangles";
        EXPECT_LE(c.overlap_area / c.rule_area, allowed + sampler_tolerance);
        EXPECT_EQ(indices, reference(rings));
    }
}

} // namespace ear_clipper_test
