// Monotone triangulation; see PartitionMonotoneTriangulation.h.
#include "velumo/graphics/tessellation/PartitionMonotoneTriangulation.h"

#include "velumo/graphics/tessellation/PartitionGeometry.h"
#include "velumo/graphics/tessellation/PartitionMonotone.h"

#include <vector>

namespace velumo::partition {

namespace {

// Triangulates polygons by first splitting them into monotone pieces and then sweeping each piece
// from top to bottom with a stack. A piece's two chains are merged into one descending order, and
// each vertex taken from it cuts off the triangles it can form with the vertices still waiting on
// the stack. The bottom point closes whatever remains. Triangles are appended as they are found,
// with their corners ordered by chain side so that they come out counter-clockwise.
void append_triangle(PartitionPolygonList& triangles, const PartitionPoint& a, const PartitionPoint& b,
                     const PartitionPoint& c) {
    PartitionPolygon triangle;
    triangle.set_triangle(a, b, c);
    triangles.push_back(std::move(triangle));
}

} // namespace

int32_t triangulate_monotone_piece(const PartitionPolygon& polygon, PartitionPolygonList& triangles) {
    const int64_t n = polygon.count();
    if (n < 3) return 0;
    if (n == 3) {
        triangles.push_back(polygon);
        return 1;
    }
    const PartitionPolygon& p    = polygon;
    // Corrects a single step past either end, so callers pass indices from -1 to n.
    auto                    wrap = [n](int64_t i) { return i >= n ? i - n : (i < 0 ? i + n : i); };

    int64_t top = 0, bottom = 0;
    for (int64_t i = 1; i < n; ++i) {
        if (below(p[top], p[i])) top = i;
        if (below(p[i], p[bottom])) bottom = i;
    }
    // The sweep relies on one strictly falling and one strictly rising chain. Other outlines,
    // including those with equal neighbouring points, are turned down before anything is appended.
    for (int64_t i = top; i != bottom; i = wrap(i + 1)) {
        if (!below(p[wrap(i + 1)], p[i])) return 0;
    }
    for (int64_t i = bottom; i != top; i = wrap(i + 1)) {
        if (!below(p[i], p[wrap(i + 1)])) return 0;
    }

    // Both chains merged from the top down; side 1 is the chain that follows
    // increasing indices from the top (the left one for a counter-clockwise
    // piece), -1 the other, 0 the top and the bottom.
    std::vector<int64_t> order(static_cast<size_t>(n));
    std::vector<int32_t> side(static_cast<size_t>(n), 0);
    order[0]     = top;
    int64_t left = wrap(top + 1), right = wrap(top - 1);
    for (int64_t i = 1; i < n - 1; ++i) {
        bool take_right = false;
        // A chain that has reached the bottom is used up, and the rest comes from the other one.
        // The bottom itself is added after the loop.
        if (left == bottom) {
            take_right = true;
        } else if (right == bottom) {
            take_right = false;
        } else {
            take_right = below(p[left], p[right]);
        }
        if (take_right) {
            order[static_cast<size_t>(i)] = right;
            side[static_cast<size_t>(right)] = -1;
            right                          = wrap(right - 1);
        } else {
            order[static_cast<size_t>(i)] = left;
            side[static_cast<size_t>(left)] = 1;
            left                           = wrap(left + 1);
        }
    }
    order[static_cast<size_t>(n - 1)] = bottom;
    side[static_cast<size_t>(top)]    = 0;
    side[static_cast<size_t>(bottom)] = 0;
    auto side_of = [&side](int64_t i) { return side[static_cast<size_t>(i)]; };

    // Apart from its first entry, the stack holds vertices of one chain. The square (0,0), (4,0),
    // (4,4), (0,4) is visited as indices 2, 3, 1, 0: index 1 cuts one triangle and the bottom the
    // other.
    std::vector<int64_t> stack{order[0], order[1]};
    stack.reserve(static_cast<size_t>(n));
    for (int64_t i = 2; i < n - 1; ++i) {
        const int64_t v = order[static_cast<size_t>(i)];
        // A vertex on the opposite chain fans out to the whole stack. Afterwards only the previous
        // vertex and this one still border the uncut region.
        if (side_of(v) != side_of(stack.back())) {
            for (size_t j = 0; j + 1 < stack.size(); ++j) {
                if (side_of(v) == 1) {
                    append_triangle(triangles, p[stack[j + 1]], p[stack[j]], p[v]);
                } else {
                    append_triangle(triangles, p[stack[j]], p[stack[j + 1]], p[v]);
                }
            }
            stack = {order[static_cast<size_t>(i - 1)], v};
        } else {
            size_t t = stack.size() - 1;
            // On the same chain, corners are cut from the stack's top down until one is straight
            // or reflex; that corner waits for a later vertex.
            while (t > 0) {
                const PartitionPoint& a = p[stack[t - 1]];
                const PartitionPoint& b = p[stack[t]];
                if (side_of(v) == 1) {
                    if (!is_convex(p[v], a, b)) break;
                    append_triangle(triangles, p[v], a, b);
                } else {
                    if (!is_convex(p[v], b, a)) break;
                    append_triangle(triangles, p[v], b, a);
                }
                --t;
            }
            // Entry t is the last one still on the open boundary. If one triangle is cut from a
            // stack of three, two entries stay and v becomes the third.
            stack.resize(t + 1);
            stack.push_back(v);
        }
    }
    const int64_t v = bottom;
    for (size_t j = 0; j + 1 < stack.size(); ++j) {
        // The side is read from the upper entry of the pair, because the first entry may be the
        // top, whose side is 0.
        if (side_of(stack[j + 1]) == 1) {
            append_triangle(triangles, p[stack[j]], p[stack[j + 1]], p[v]);
        } else {
            append_triangle(triangles, p[stack[j + 1]], p[stack[j]], p[v]);
        }
    }
    return 1;
}

int32_t triangulate_monotone(const PartitionPolygonList& polygons, PartitionPolygonList& triangles) {
    PartitionPolygonList pieces;
    if (monotone_partition(polygons, pieces) == 0) return 0;
    for (const PartitionPolygon& piece : pieces) {
        // When a piece is turned down, the triangles of the pieces before it stay in the list.
        if (triangulate_monotone_piece(piece, triangles) == 0) return 0;
    }
    return 1;
}

} // namespace velumo::partition
