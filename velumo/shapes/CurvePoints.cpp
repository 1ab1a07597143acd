// Point generators for curved vertices and baked primitives (see CurvePoints.h).
#include "velumo/shapes/CurvePoints.h"

#include <algorithm>
#include <cmath>

namespace velumo {

namespace {

constexpr float TWO_PI = 6.2831855f;

// Calls weights(t) once per point and collects the results. Detail 4 gives t = 0.25, 0.5, 0.75 and
// 1; detail 0 or a negative one becomes 1, so the segment is a single point at t = 1. The last t
// is n / n, exactly 1, which the generators rely on to land on their end point.
template <typename Weights>
std::vector<Point3> sample(int detail, Weights weights) {
    const int           n = std::max(detail, 1);
    std::vector<Point3> points;
    points.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        points.push_back(weights(t));
    }
    return points;
}

} // namespace

std::vector<Point3> quadratic_points(const Point3& p0, const Point3& control, const Point3& end, int detail) {
    return sample(detail, [&](float t) {
        // The three weights add up to 1, so the point is a weighted mean: at t = 0.5 they are
        // 0.25, 0.5 and 0.25.
        const float u = 1.0f - t;
        Point3      p{};
        for (int k = 0; k < 3; ++k) p[k] = u * u * p0[k] + 2.0f * u * t * control[k] + t * t * end[k];
        return p;
    });
}

std::vector<Point3> cubic_points(const Point3& p0, const Point3& c1, const Point3& c2, const Point3& p3,
                                 int detail) {
    return sample(detail, [&](float t) {
        const float u = 1.0f - t;
        Point3      p{};
        // At t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125, again adding up to 1.
        for (int k = 0; k < 3; ++k) {
            p[k] = u * u * u * p0[k] + 3.0f * u * u * t * c1[k] + 3.0f * u * t * t * c2[k] + t * t * t * p3[k];
        }
        return p;
    });
}

std::vector<Point3> curve_points(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3,
                                 int detail, float tightness) {
    // Tightness 0 gives s = 0.5, the usual Catmull-Rom tangents. Tightness 1 gives s = 0, so both
    // tangents vanish and the points lie on the straight line from p1 to p2.
    const float s = (1.0f - tightness) / 2.0f;
    return sample(detail, [&](float t) {
        const float t2  = t * t;
        const float t3  = t2 * t;
        // The Hermite weights: h00 and h01 blend the two end positions, h10 and h11 their
        // tangents. At t = 1 they are 0, 1, 0 and 0 for h00, h01, h10 and h11, which leaves p2
        // alone.
        const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
        const float h10 = t3 - 2.0f * t2 + t;
        const float h01 = -2.0f * t3 + 3.0f * t2;
        const float h11 = t3 - t2;
        Point3      p{};
        for (int k = 0; k < 3; ++k) {
            const float m1 = s * (p2[k] - p0[k]);
            const float m2 = s * (p3[k] - p1[k]);
            p[k]           = h00 * p1[k] + h10 * m1 + h01 * p2[k] + h11 * m2;
        }
        return p;
    });
}

std::vector<Point2> ellipse_points(int segments, float cx, float cy, float rx, float ry) {
    const int           n = std::max(segments, 3);
    std::vector<Point2> points;
    points.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The angle is worked out from i each time, not summed, so rounding does not build up.
        // Four segments give 0, a quarter, a half and three quarters of a turn; the full turn is
        // left out because it would repeat the first point.
        const float a = static_cast<float>(i) * TWO_PI / static_cast<float>(n);
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return points;
}

std::vector<Point2> arc_points(int segments, float cx, float cy, float rx, float ry, float start, float stop) {
    const int           n    = std::max(segments, 1);
    const float         step = (stop - start) / static_cast<float>(n);
    std::vector<Point2> points;
    points.reserve(static_cast<size_t>(n) + 1);
    // The loop includes n, hence the extra point reserved above. Two segments from 0 to pi give 0,
    // pi / 2 and pi; a stop below start makes the step negative and walks the arc backwards.
    for (int i = 0; i <= n; ++i) {
        const float a = start + static_cast<float>(i) * step;
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return points;
}

} // namespace velumo
