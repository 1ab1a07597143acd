// Helpers of the partitioner tests; see PartitionHelpers.h.
#include "graphics/tessellation/support/PartitionHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace velumo_test {

using velumo::PartitionPolygon;
using velumo::PartitionPolygonList;

// Each point keeps its index in `points` as the third member, so a result can be matched to its
// input corners. The points stay in the order given: `hole` only sets the flag and does not change
// the winding.
PartitionPolygon make_polygon(const std::vector<XY>& points, bool hole) {
    PartitionPolygon polygon;
    polygon.init(static_cast<int64_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        polygon[static_cast<int64_t>(i)] = {points[i].first, points[i].second, static_cast<int32_t>(i)};
    }
    polygon.set_hole(hole);
    return polygon;
}

PartitionPolygon make_polygon(std::initializer_list<XY> points, bool hole) {
    return make_polygon(std::vector<XY>(points), hole);
}

XYRing rings_of(const PartitionPolygon& polygon) {
    XYRing ring;
    for (int64_t i = 0; i < polygon.count(); ++i) ring.emplace_back(polygon[i].x, polygon[i].y);
    return ring;
}

std::vector<XYRing> rings_of(const PartitionPolygonList& list) {
    std::vector<XYRing> rings;
    for (const PartitionPolygon& p : list) rings.push_back(rings_of(p));
    return rings;
}

// Numbers print with the stream's default six significant digits, so two points that differ only
// beyond that look the same in the text.
std::string describe(const std::vector<XYRing>& rings) {
    std::ostringstream out;
    for (const XYRing& ring : rings) {
        out << "[";
        for (const XY& p : ring) out << " (" << p.first << "," << p.second << ")";
        out << " ]";
    }
    return out.str();
}

PartitionPolygonList fixture_polygons(const Polygon& rings) {
    PartitionPolygonList list;
    for (size_t r = 0; r < rings.size(); ++r) {
        std::vector<XY> points;
        for (Point p : rings[r]) points.emplace_back(p.x, p.y);
        // fixtures often repeat the first point at the end
        if (points.size() > 1 && points.front() == points.back()) points.pop_back();
        PartitionPolygon polygon = make_polygon(points, r > 0);
        // `make_polygon` leaves the winding as it finds it, so the orientation is set here as a
        // step of its own. Empty rings are not skipped, which keeps list entry r matched to ring
        // r.
        polygon.set_orientation(r == 0 ? velumo::PolygonOrientation::CCW : velumo::PolygonOrientation::CW);
        list.push_back(std::move(polygon));
    }
    return list;
}

// Counts a repeated closing point too, unlike `fixture_polygons`: a square written with five
// points counts as 5 here but becomes a polygon of 4.
size_t point_count(const Polygon& rings) {
    size_t n = 0;
    for (const Ring& r : rings) n += r.size();
    return n;
}

namespace {

// Twice the signed area of a, b, c, positive for a left turn: (0,0), (1,0), (0,1) gives 1. Callers
// compare it with exactly 0, without a tolerance.
double cross3(XY a, XY b, XY c) { return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first); }

// Tests only the bounding box, so p must already be known to lie on the line through a and b. For
// the segment (0,0)-(1,1), the point (1,0) would pass although it is off the line.
bool on_segment(XY a, XY b, XY p) {
    return std::min(a.first, b.first) <= p.first && p.first <= std::max(a.first, b.first) &&
           std::min(a.second, b.second) <= p.second && p.second <= std::max(a.second, b.second);
}

// Closed segments meet (touching and overlap included).
bool segments_meet(XY a, XY b, XY c, XY d) {
    const double d1 = cross3(c, d, a), d2 = cross3(c, d, b), d3 = cross3(a, b, c), d4 = cross3(a, b, d);
    // A crossing inside both segments: the ends of each lie strictly on opposite sides of the
    // other.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // A zero puts that end on the other segment's line, and the box test decides whether it is
    // within the segment. For (0,0)-(1,0) and (2,0)-(3,0) all four values are zero but no box
    // holds an end, so they do not meet.
    if (d1 == 0 && on_segment(c, d, a)) return true;
    if (d2 == 0 && on_segment(c, d, b)) return true;
    if (d3 == 0 && on_segment(a, b, c)) return true;
    if (d4 == 0 && on_segment(a, b, d)) return true;
    return false;
}

} // namespace

// Runs the cheap checks first, ring size and repeated points, then compares pairs of edges. The
// fold test on neighbours relies on the repeated points being gone, since it finds the shared end
// by comparing coordinates.
bool is_proper_polygon(const Polygon& rings) {
    struct Edge {
        XY     a, b;
        size_t ring, index, count;
    };
    std::vector<Edge> edges;
    std::vector<XY>   all_points;
    for (size_t r = 0; r < rings.size(); ++r) {
        std::vector<XY> points;
        for (Point p : rings[r]) points.emplace_back(p.x, p.y);
        if (points.size() > 1 && points.front() == points.back()) points.pop_back();
        // Counted after the closing point is dropped, so two points plus a repeat of the first are
        // rejected.
        if (points.size() < 3) return false;
        for (size_t i = 0; i < points.size(); ++i) {
            edges.push_back({points[i], points[(i + 1) % points.size()], r, i, points.size()});
            all_points.push_back(points[i]);
        }
    }
    // Sorting brings equal points together, so comparing neighbours finds repeats across rings as
    // well. Two rings that share a corner fail here.
    std::sort(all_points.begin(), all_points.end());
    if (std::adjacent_find(all_points.begin(), all_points.end()) != all_points.end()) return false;
    // sweep in x so that big fixtures stay fast
    std::vector<size_t> order(edges.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto min_x = [&](size_t i) { return std::min(edges[i].a.first, edges[i].b.first); };
    auto max_x = [&](size_t i) { return std::max(edges[i].a.first, edges[i].b.first); };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return min_x(a) < min_x(b); });
    for (size_t oi = 0; oi < order.size(); ++oi) {
        const Edge& e = edges[order[oi]];
        // Edges are ordered by their left end, so the first one starting right of e's right end
        // rules out all later ones. The comparison includes equality because touching counts: if e
        // spans x from 0 to 2, an edge starting at 2 is still tested.
        for (size_t oj = oi + 1; oj < order.size() && min_x(order[oj]) <= max_x(order[oi]); ++oj) {
            const Edge& f = edges[order[oj]];
            if (e.ring == f.ring) {
                // The modulo joins the last edge to the first: in a ring of four, edges 3 and 0
                // are neighbours.
                const bool neighbours = (e.index + 1) % e.count == f.index || (f.index + 1) % f.count == e.index;
                if (neighbours) {
                    // neighbours share one end; they must not fold back onto each other
                    const XY shared = (e.index + 1) % e.count == f.index ? e.b : e.a;
                    const XY other_e = shared == e.a ? e.b : e.a, other_f = shared == f.a ? f.b : f.a;
                    // Collinear with a positive dot product means both edges leave the shared
                    // point in the same direction. For (0,0), (2,0), (1,0) the offsets from (2,0)
                    // are -2 and -1, product 2, so it is rejected. For (0,0), (1,0), (2,0) the
                    // product is -1, a straight run, which is allowed.
                    if (cross3(shared, other_e, other_f) == 0 &&
                        (other_e.first - shared.first) * (other_f.first - shared.first) +
                                (other_e.second - shared.second) * (other_f.second - shared.second) >
                            0)
                        return false;
                    // Neighbours meet at their shared end, so `segments_meet` would reject every
                    // ring.
                    continue;
                }
            }
            if (segments_meet(e.a, e.b, f.a, f.b)) return false;
        }
    }
    return true;
}

Polygon cover_of(const PartitionPolygonList& pieces) {
    Polygon cover;
    for (const PartitionPolygon& piece : pieces) {
        Ring ring;
        for (int64_t i = 0; i < piece.count(); ++i) {
            ring.push_back({static_cast<float>(piece[i].x), static_cast<float>(piece[i].y)});
        }
        cover.push_back(std::move(ring));
    }
    return cover;
}

std::vector<Triangle> triangles_of(const PartitionPolygonList& triangles) {
    std::vector<Triangle> out;
    for (const PartitionPolygon& t : triangles) {
        // Pieces without exactly three points are left out silently, so the result can be shorter
        // than the input.
        if (t.count() != 3) continue;
        Triangle tri;
        for (int k = 0; k < 3; ++k) tri[static_cast<size_t>(k)] = {static_cast<float>(t[k].x), static_cast<float>(t[k].y)};
        out.push_back(tri);
    }
    return out;
}

// Shoelace sum, with the last point wrapping to the first. The unit square from (0,0)
// counter-clockwise gives terms 0, 1, 1, 0, so the area is 1.
double signed_area(const PartitionPolygon& polygon) {
    double sum = 0;
    for (int64_t i = 0; i < polygon.count(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon.at_cyclic(i + 1);
        sum += a.x * b.y - a.y * b.x;
    }
    return sum / 2;
}

bool is_convex_piece(const PartitionPolygon& polygon) {
    const int64_t n = polygon.count();
    if (n < 3) return false;
    double total_turn = 0;
    for (int64_t i = 0; i < n; ++i) {
        const auto& a = polygon.at_cyclic(i - 1);
        const auto& b = polygon[i];
        const auto& c = polygon.at_cyclic(i + 1);
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (cross < 0) return false;
        if (a.x == b.x && a.y == b.y) continue;
        if (b.x == c.x && b.y == c.y) continue;
        const double turn = std::atan2(cross, (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y));
        total_turn += turn;
    }
    // Left turns alone are not enough: a five-pointed star drawn in one stroke turns left by 144
    // degrees at each corner, 720 in total, and is rejected here. A square's four right angles
    // give 360.
    return std::fabs(total_turn - 2 * std::numbers::pi) < 1e-6;
}

bool is_y_monotone(const PartitionPolygon& polygon) {
    const int64_t n = polygon.count();
    if (n < 3) return false;
    // Equal heights are ordered by x, so a horizontal edge also rises or falls. A point is not
    // below itself, so an edge between two equal points fails either walk.
    auto below = [](const velumo::PartitionPoint& a, const velumo::PartitionPoint& b) {
        return a.y < b.y || (a.y == b.y && a.x < b.x);
    };
    int64_t top = 0, bottom = 0;
    for (int64_t i = 1; i < n; ++i) {
        if (below(polygon[top], polygon[i])) top = i;
        if (below(polygon[i], polygon[bottom])) bottom = i;
    }
    // Follows index order with wrap-around, so the two walks together cover the ring once and
    // either winding can pass. In the square (0,0), (1,0), (1,1), (0,1) the top is (1,1); the walk
    // falls through (0,1) to (0,0), then rises through (1,0).
    for (int64_t i = top; i != bottom; i = (i + 1) % n) {
        if (!below(polygon[(i + 1) % n], polygon[i])) return false;
    }
    for (int64_t i = bottom; i != top; i = (i + 1) % n) {
        if (!below(polygon[i], polygon[(i + 1) % n])) return false;
    }
    return true;
}

} // namespace velumo_test
