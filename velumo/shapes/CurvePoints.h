#pragma once
// The points that curved vertex calls and baked primitives add to a shape:
// quadratic and cubic Bézier segments, Catmull-Rom-style curve segments,
// ellipses and arcs.
//
// The curve generators leave out the start point (t runs from 1/n to 1), so
// consecutive segments join without a repeated vertex and the last point is
// exactly the end point. A detail or segment count below its minimum is
// raised to it rather than refused: these are never an error.
#include <array>
#include <vector>

namespace velumo {

using Point3 = std::array<float, 3>;
using Point2 = std::array<float, 2>;

// (1 - t)^2 p0 + 2 (1 - t) t c + t^2 p for t = i / n, i = 1 .. n (n = detail, at least 1)
std::vector<Point3> quadratic_points(const Point3& p0, const Point3& control, const Point3& end, int detail);

// (1 - t)^3 p0 + 3 (1 - t)^2 t c1 + 3 (1 - t) t^2 c2 + t^3 p3, the same t
std::vector<Point3> cubic_points(const Point3& p0, const Point3& c1, const Point3& c2, const Point3& p3,
                                 int detail);

// A Hermite segment from p1 to p2 whose tangents are s (p2 - p0) and
// s (p3 - p1) with s = (1 - tightness) / 2; the same t
std::vector<Point3> curve_points(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3,
                                 int detail, float tightness);

// segments points (at least 3) around the ellipse, the first at angle 0, none repeated
std::vector<Point2> ellipse_points(int segments, float cx, float cy, float rx, float ry);

// segments + 1 points (segments at least 1) from angle start to stop, both included
std::vector<Point2> arc_points(int segments, float cx, float cy, float rx, float ry, float start, float stop);

} // namespace velumo
