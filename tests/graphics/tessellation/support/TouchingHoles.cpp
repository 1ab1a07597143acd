// Random touching holes; see TouchingHoles.h.
#include "graphics/tessellation/support/TouchingHoles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace velumo_test {

namespace {

struct Lattice {
    int64_t x, y;
};

Lattice at(Point p) { return {static_cast<int64_t>(p.x), static_cast<int64_t>(p.y)}; }

int64_t cross(Lattice o, Lattice a, Lattice b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

int sign(int64_t v) { return (v > 0) - (v < 0); }

// q on the closed segment a-b, given that the three are collinear.
bool within(Lattice a, Lattice b, Lattice q) {
    return std::min(a.x, b.x) <= q.x && q.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= q.y &&
           q.y <= std::max(a.y, b.y);
}

// The closed segments share at least one point.
bool segments_meet(Lattice a, Lattice b, Lattice c, Lattice d) {
    const int d1 = sign(cross(a, b, c)), d2 = sign(cross(a, b, d));
    const int d3 = sign(cross(c, d, a)), d4 = sign(cross(c, d, b));
    if (d1 != d2 && d3 != d4) return true;
    return (d1 == 0 && within(a, b, c)) || (d2 == 0 && within(a, b, d)) || (d3 == 0 && within(c, d, a)) ||
           (d4 == 0 && within(c, d, b));
}

// The segments cross at a point inside both, not along a common line: the
// one way two rings may meet that is never allowed.
bool segments_cross_properly(Lattice a, Lattice b, Lattice c, Lattice d) {
    const int d1 = sign(cross(a, b, c)), d2 = sign(cross(a, b, d));
    const int d3 = sign(cross(c, d, a)), d4 = sign(cross(c, d, b));
    return d1 * d2 < 0 && d3 * d4 < 0;
}

int64_t twice_area(const Ring& ring) {
    int64_t sum = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Lattice a = at(ring[j]), b = at(ring[i]);
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// No repeated point, no edge folding back on its neighbour, no two
// other edges meeting, and some area.
bool simple(const Ring& ring) {
    const size_t n = ring.size();
    if (n < 3 || twice_area(ring) == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        const Lattice a = at(ring[i]), b = at(ring[(i + 1) % n]), c = at(ring[(i + 2) % n]);
        if ((a.x == b.x && a.y == b.y) || (cross(a, b, c) == 0 && (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0)) {
            return false;
        }
        for (size_t j = i + 2; j < n; ++j) {
            if ((j + 1) % n == i) continue; // the edge before i's: they share a point
            if (segments_meet(a, b, at(ring[j]), at(ring[(j + 1) % n]))) return false;
        }
    }
    return true;
}

Point random_point(std::mt19937& random, int grid) {
    std::uniform_int_distribution<int> coordinate(0, grid);
    return {static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random))};
}

// A lattice point on an edge of some ring, ends included.
Point point_on_an_edge(std::mt19937& random, const Polygon& polygon) {
    const Ring& ring = polygon[std::uniform_int_distribution<size_t>(0, polygon.size() - 1)(random)];
    const size_t i   = std::uniform_int_distribution<size_t>(0, ring.size() - 1)(random);
    const Lattice a = at(ring[i]), b = at(ring[(i + 1) % ring.size()]);
    const int64_t steps = std::max<int64_t>(1, std::gcd(std::llabs(b.x - a.x), std::llabs(b.y - a.y)));
    const int64_t k     = std::uniform_int_distribution<int64_t>(0, steps)(random);
    return {static_cast<float>(a.x + (b.x - a.x) / steps * k), static_cast<float>(a.y + (b.y - a.y) / steps * k)};
}

// A ring of n points sorted by angle about their mean: star-shaped, often
// simple.
Ring star_ring(std::mt19937& random, int grid, int n) {
    Ring ring;
    for (int i = 0; i < n; ++i) ring.push_back(random_point(random, grid));
    double cx = 0, cy = 0;
    for (Point p : ring) cx += p.x, cy += p.y;
    cx /= n, cy /= n;
    std::sort(ring.begin(), ring.end(), [&](Point a, Point b) {
        return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx);
    });
    return ring;
}

// The even-odd area of rings of lattice points no two edges of which cross:
// every corner of their arrangement is then a lattice point, so along any
// unit strip between two integer heights the inside's width changes
// linearly and its value at mid-height times 1 is the strip's area.
double even_odd_area(const Polygon& polygon) {
    float low = polygon[0][0].y, high = low;
    for (const Ring& ring : polygon)
        for (Point p : ring) low = std::min(low, p.y), high = std::max(high, p.y);
    double              area = 0;
    std::vector<double> xs;
    for (float y = low + 0.5f; y < high; y += 1) {
        xs.clear();
        for (const Ring& ring : polygon) {
            for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                const Point a = ring[j], b = ring[i];
                if ((a.y < y) == (b.y < y)) continue;
                xs.push_back(a.x + (y - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) area += xs[k + 1] - xs[k];
    }
    return area;
}

} // namespace

bool valid_polygon_with_holes(const Polygon& polygon) {
    if (polygon.empty()) return false;
    for (const Ring& ring : polygon) {
        if (!simple(ring)) return false;
    }
    for (size_t r = 0; r < polygon.size(); ++r) {
        for (size_t s = r + 1; s < polygon.size(); ++s) {
            const Ring &a = polygon[r], &b = polygon[s];
            for (size_t i = 0; i < a.size(); ++i) {
                for (size_t j = 0; j < b.size(); ++j) {
                    if (segments_cross_properly(at(a[i]), at(a[(i + 1) % a.size()]), at(b[j]), at(b[(j + 1) % b.size()]))) {
                        return false;
                    }
                }
            }
        }
    }
    // Pointwise, the even-odd indicator is at least outline - holes, and
    // equals it exactly where no hole leaves the outline or overlaps
    // another: the areas agree exactly when the polygon is valid.
    int64_t twice_expected = std::llabs(twice_area(polygon[0]));
    for (size_t r = 1; r < polygon.size(); ++r) twice_expected -= std::llabs(twice_area(polygon[r]));
    return std::fabs(even_odd_area(polygon) - static_cast<double>(twice_expected) / 2) < 1e-9;
}

Polygon random_touching_holes(std::mt19937& random, int grid, bool one_hole) {
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Polygon    polygon;
    do {
        polygon = {uniform(0, 2) == 0 ? Ring{{0, 0}, {static_cast<float>(grid), 0},
                                             {static_cast<float>(grid), static_cast<float>(grid)},
                                             {0, static_cast<float>(grid)}}
                                       : star_ring(random, grid, uniform(4, 9))};
    } while (!valid_polygon_with_holes(polygon));

    const int wanted = one_hole ? 1 : uniform(1, 4);
    for (int attempt = 0; attempt < 200 && static_cast<int>(polygon.size()) <= wanted; ++attempt) {
        // Corners taken from the rings already there or from their edges
        // make the holes touch; the rest fall anywhere.
        Ring hole;
        const int corners = uniform(3, 4);
        for (int k = 0; k < corners; ++k) {
            const int choice = uniform(0, 5);
            if (choice <= 1) {
                const Ring& ring = polygon[static_cast<size_t>(uniform(0, static_cast<int>(polygon.size()) - 1))];
                hole.push_back(ring[static_cast<size_t>(uniform(0, static_cast<int>(ring.size()) - 1))]);
            } else if (choice == 2) {
                hole.push_back(point_on_an_edge(random, polygon));
            } else {
                hole.push_back(random_point(random, grid));
            }
        }
        if (uniform(0, 1) == 0) std::reverse(hole.begin(), hole.end());
        Polygon candidate = polygon;
        candidate.push_back(hole);
        if (valid_polygon_with_holes(candidate)) polygon = std::move(candidate);
    }
    return polygon;
}

} // namespace velumo_test
