// Curves: Bezier and cardinal (Catmull-Rom with tightness) curves, drawn
// whole (bezier, curve) or added to the shape being built (bezierVertex,
// curveVertex), with their details and tightness. All in 32-bit floats.
//
// bezier is one LINE_STRIP shape through detail + 1 points; curve is
// detail separate two-vertex line shapes; the vertex forms never add their
// start point (it is the vertex already given).
#include <array>

#include "velumo/graphics/DetailLimits.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

using Point3 = std::array<float, 3>;

// b0 P1 + b1 P2 + b2 P3 + b3 P4, summed as ((b1 P2 + b0 P1) + b2 P3) + b3 P4
Point3 bezier_point(const Point3& p1, const Point3& p2, const Point3& p3, const Point3& p4, float t) {
    const float u  = 1.0f - t;
    const float b0 = u * u * u;
    const float b1 = u * (3.0f * u) * t;
    const float b2 = (3.0f * u) * t * t;
    const float b3 = t * t * t;
    Point3 out;
    for (int k = 0; k < 3; ++k) out[k] = ((b1 * p2[k] + b0 * p1[k]) + b2 * p3[k]) + b3 * p4[k];
    return out;
}

// The cardinal (Hermite) curve from q1 to q2 with tangents k (q2 - q0) and
// k (q3 - q1), k = (1 - tightness) x 0.5.
struct CardinalSegment {
    Point3 q1, q2, t1, t2;

    CardinalSegment(const Point3& q0, const Point3& q1_, const Point3& q2_, const Point3& q3, float tightness)
        : q1(q1_), q2(q2_) {
        const float k = (1.0f - tightness) * 0.5f;
        for (int i = 0; i < 3; ++i) {
            t1[i] = k * (q2[i] - q0[i]);
            t2[i] = k * (q3[i] - q1[i]);
        }
    }

    Point3 at(float t) const {
        const float t2_ = t * t;
        const float t3  = t * t2_;
        const float h00 = 2.0f * t3 - 3.0f * t2_ + 1.0f;
        const float h10 = t3 - 2.0f * t2_ + t;
        const float h01 = -2.0f * t3 + 3.0f * t2_;
        const float h11 = t3 - t2_;
        Point3 out;
        for (int i = 0; i < 3; ++i) out[i] = h00 * q1[i] + h10 * t1[i] + h01 * q2[i] + h11 * t2[i];
        return out;
    }
};

} // namespace

// ---- whole curves ------------------------------------------------------------------

void PGraphics::bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    const int n = bezier_detail;
    if (!stroke_enabled || n <= 1) return;
    const Point3 p1{x1, y1, 0.0f}, p2{x2, y2, 0.0f}, p3{x3, y3, 0.0f}, p4{x4, y4, 0.0f};
    beginShape(LINE_STRIP);
    const float step = 1.0f / static_cast<float>(n);
    for (int i = 0; i <= n; ++i) {
        const Point3 p = bezier_point(p1, p2, p3, p4, static_cast<float>(i) * step);
        vertex(p[0], p[1], 0.0f);
    }
    endShape(false);
}

void PGraphics::bezier(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                       float x4, float y4, float z4) {
    const int n = bezier_detail;
    if (!stroke_enabled || n <= 1) return;
    const Point3 p1{x1, y1, z1}, p2{x2, y2, z2}, p3{x3, y3, z3}, p4{x4, y4, z4};
    beginShape(LINE_STRIP);
    const float step = 1.0f / static_cast<float>(n);
    for (int i = 0; i <= n; ++i) {
        const Point3 p = bezier_point(p1, p2, p3, p4, static_cast<float>(i) * step);
        vertex(p[0], p[1], p[2]);
    }
    endShape(false);
}

void PGraphics::curve(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    const int             n = curve_detail;
    const CardinalSegment segment({x1, y1, 0.0f}, {x2, y2, 0.0f}, {x3, y3, 0.0f}, {x4, y4, 0.0f}, curve_tightness);
    Point3                previous = segment.q1;
    for (int i = 1; i <= n; ++i) {
        const Point3 p = segment.at(static_cast<float>(i) / static_cast<float>(n));
        line(previous[0], previous[1], p[0], p[1]);
        previous = p;
    }
}

void PGraphics::curve(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                      float x4, float y4, float z4) {
    const int             n = curve_detail;
    const CardinalSegment segment({x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4}, curve_tightness);
    Point3                previous = segment.q1;
    for (int i = 1; i <= n; ++i) {
        const Point3 p = segment.at(static_cast<float>(i) / static_cast<float>(n));
        line(previous[0], previous[1], previous[2], p[0], p[1], p[2]);
        previous = p;
    }
}

// ---- curves in the shape being built --------------------------------------------------

void PGraphics::bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4,
                             float z4) {
    const Point3 p1{last_vertex[0], last_vertex[1], last_vertex[2]}; // read once: each vertex moves it
    const Point3 p2{x2, y2, z2}, p3{x3, y3, z3}, p4{x4, y4, z4};
    const int    n = bezier_detail;
    for (int i = 1; i <= n; ++i) {
        const Point3 p = bezier_point(p1, p2, p3, p4, static_cast<float>(i) / static_cast<float>(n));
        vertex(p[0], p[1], p[2]);
    }
}

void PGraphics::bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4) {
    bezierVertex(x2, y2, 0.0f, x3, y3, 0.0f, x4, y4, 0.0f);
}

void PGraphics::curveVertex(float x, float y, float z) {
    curve_vertices.push_back({x, y, z});
    const size_t count = curve_vertices.size();
    if (count < 4) return;
    const CardinalSegment segment(curve_vertices[count - 4], curve_vertices[count - 3], curve_vertices[count - 2],
                                  curve_vertices[count - 1], curve_tightness);
    const int n = curve_detail;
    for (int i = 1; i <= n; ++i) {
        const Point3 p = segment.at(static_cast<float>(i) / static_cast<float>(n));
        vertex(p[0], p[1], p[2]);
    }
}

void PGraphics::curveVertex(float x, float y) { curveVertex(x, y, 0.0f); }

// ---- settings ----------------------------------------------------------------------------

void PGraphics::bezierDetail(int detail) { bezier_detail = capped_detail("bezierDetail", detail, MAX_SEGMENT_DETAIL); }
void PGraphics::curveDetail(int detail) { curve_detail = capped_detail("curveDetail", detail, MAX_SEGMENT_DETAIL); }
void PGraphics::curveTightness(float tightness) { curve_tightness = tightness; }

} // namespace velumo
