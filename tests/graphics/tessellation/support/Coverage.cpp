// Scan-line coverage measure; see Coverage.h.
#include "graphics/tessellation/support/Coverage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velumo_test {

namespace {

// Estimates areas by cutting contours and triangles with the same set of horizontal lines. For
// each line, add_crossing turns every edge it meets into a Crossing, and measure_coverage sorts
// these by x and sums them left to right into a winding number and a triangle count.
// winding_inside judges each stretch between neighbouring crossings, whose length times the line
// spacing is added to the areas it belongs to. Triangles go through as_cover first, because a
// clockwise one would count as -1 and cancel another.
struct Crossing {
    double x;
    int    contour_dir; // change of the contours' winding when passing right
    int    cover_dir;   // change of the triangle count when passing right
};

// Adds the crossing of segment a-b with the line at y (half-open in y so a
// line through a vertex counts it once).
void add_crossing(std::vector<Crossing>& out, Point a, Point b, double y, bool is_contour) {
    const double ay = a.y, by = b.y;
    // A level edge does not change the winding along a level line, and it would make the division
    // by by - ay divide by zero.
    if (ay == by) return;
    const double lo = std::min(ay, by), hi = std::max(ay, by);
    if (y < lo || y >= hi) return;
    const double x   = a.x + (y - ay) * (static_cast<double>(b.x) - a.x) / (by - ay);
    // In a counter-clockwise square the left side runs down and gives +1, the right side runs up
    // and gives -1, so the sum is 1 between them.
    const int    dir = by > ay ? -1 : +1; // a ccw interior lies left of upward edges
    out.push_back({x, is_contour ? dir : 0, is_contour ? 0 : dir});
}

// Starts inverted, so the first point sets all four limits and a box without points is
// recognisable by xmin > xmax.
struct Bounds {
    double xmin = std::numeric_limits<double>::max(), xmax = -std::numeric_limits<double>::max();
    double ymin = std::numeric_limits<double>::max(), ymax = -std::numeric_limits<double>::max();
    void   add(Point p) {
        xmin = std::min<double>(xmin, p.x);
        xmax = std::max<double>(xmax, p.x);
        ymin = std::min<double>(ymin, p.y);
        ymax = std::max<double>(ymax, p.y);
    }
};

} // namespace

bool winding_inside(int32_t rule, int w) {
    switch (rule) {
    case 0: return (w & 1) != 0;
    case 1: return w != 0;
    case 2: return w > 0;
    case 3: return w < 0;
    case 4: return w >= 2 || w <= -2;
    default: return false;
    }
}

Polygon as_cover(const std::vector<Triangle>& triangles) {
    Polygon rings;
    for (Triangle t : triangles) {
        const double cross = (static_cast<double>(t[1].x) - t[0].x) * (static_cast<double>(t[2].y) - t[0].y) -
                             (static_cast<double>(t[2].x) - t[0].x) * (static_cast<double>(t[1].y) - t[0].y);
        // (0,0), (0,1), (1,0) gives cross = -1 and becomes (0,0), (1,0), (0,1).
        if (cross < 0) std::swap(t[1], t[2]);
        rings.push_back({t[0], t[1], t[2]});
    }
    return rings;
}

Coverage measure_coverage(const Polygon& contours, int32_t rule, const Polygon& cover, int rows) {
    Coverage result;
    Bounds   bounds;
    for (const Ring& ring : contours)
        for (Point p : ring) bounds.add(p);
    for (const Ring& ring : cover)
        for (Point p : ring) bounds.add(p);
    // No points, or points all at one height, leave nothing to slice, so every area stays 0.
    if (bounds.xmin > bounds.xmax || bounds.ymax <= bounds.ymin) return result;
    result.bbox_area = (bounds.xmax - bounds.xmin) * (bounds.ymax - bounds.ymin);

    const double          dy = (bounds.ymax - bounds.ymin) / rows;
    std::vector<Crossing> crossings;
    for (int row = 0; row < rows; ++row) {
        // An odd offset keeps the lines off integer vertex rows.
        const double y = bounds.ymin + (row + 0.5123457) * dy;
        crossings.clear();
        for (const Ring& ring : contours) {
            for (size_t i = 0; i < ring.size(); ++i) add_crossing(crossings, ring[i], ring[(i + 1) % ring.size()], y, true);
        }
        for (const Ring& ring : cover) {
            for (size_t i = 0; i < ring.size(); ++i) add_crossing(crossings, ring[i], ring[(i + 1) % ring.size()], y, false);
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0, cover = 0;
        // Crossings at equal x bound a stretch of length 0, so their order after the sort does not
        // matter.
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].contour_dir;
            cover += crossings[i].cover_dir;
            const double length  = crossings[i + 1].x - crossings[i].x;
            const bool   inside  = winding_inside(rule, winding);
            const bool   covered = cover >= 1;
            if (inside) result.rule_area += length * dy;
            if (covered) result.cover_area += length * dy;
            // With a contour from x = 0 to 10 and triangles only up to 8, the last stretch adds 2
            // * dy here.
            if (inside != covered) result.mismatch_area += length * dy;
            if (cover >= 2) result.overlap_area += length * dy;
        }
    }
    return result;
}

double total_triangle_area(const std::vector<Triangle>& triangles) {
    double sum = 0;
    for (const Triangle& t : triangles) {
        // The absolute value keeps triangles of opposite winding from cancelling; overlapping ones
        // count in full each time.
        sum += 0.5 * std::fabs((static_cast<double>(t[1].x) - t[0].x) * (static_cast<double>(t[2].y) - t[0].y) -
                               (static_cast<double>(t[2].x) - t[0].x) * (static_cast<double>(t[1].y) - t[0].y));
    }
    return sum;
}

} // namespace velumo_test
