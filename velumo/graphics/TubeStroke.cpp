/*
 * Builds a tube with a square cross-section around a polyline. One pass finds a unit direction per
 * point, a second carries a normal and binormal along those directions, and a third places four
 * vertices around every point. Neighbouring rings are then joined by triangles. Each pass reads
 * the results of the one before, so their order is fixed, and the caller's list is touched only
 * once all rings exist.
 */
#include "velumo/graphics/TubeStroke.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velumo {

namespace {

using Vec = std::array<float, 3>;

Vec sub(const float* a, const float* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Vec& a) { return std::sqrt(dot(a, a)); }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec scaled(const Vec& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// A vector shorter than minimum becomes exactly zero, the mark that is_zero looks for.
Vec normalised(const Vec& a, float minimum) {
    const float l = length(a);
    return l < minimum ? Vec{0.0f, 0.0f, 0.0f} : scaled(a, 1.0f / l);
}

// Rodrigues' rotation of v about the unit axis k by angle
Vec rotate(const Vec& v, const Vec& k, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const Vec   kv = cross(k, v);
    const float kd = dot(k, v) * (1.0f - c);
    return {v[0] * c + kv[0] * s + k[0] * kd, v[1] * c + kv[1] * s + k[1] * kd, v[2] * c + kv[2] * s + k[2] * kd};
}

bool is_zero(const Vec& v) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f; }

} // namespace

void convert_polyline_to_tube_triangles(std::vector<Vertex>& out, const std::vector<Vertex>& polyline, bool closed,
                                        float radius) {
    const size_t n = polyline.size();
    if (n < 2) return;
    auto p = [&](size_t i) { return polyline[i].position; };

    std::vector<Vec> tangents(n);
    for (size_t i = 0; i < n; ++i) {
        Vec t;
        // An inner point takes the direction between its two neighbours, so the path (0,0,0),
        // (1,0,0), (1,1,0) has the tangent (0.71, 0.71, 0) at its corner.
        if (i > 0 && i + 1 < n) {
            t = sub(p(i + 1), p(i - 1));
        } else if (closed) {
            // The ends look across the seam. With two points both neighbours are the same point,
            // the tangents are zero and a closed pair appends nothing.
            t = i == 0 ? sub(p(1), p(n - 1)) : sub(p(0), p(n - 2));
        } else {
            t = i == 0 ? sub(p(1), p(0)) : sub(p(n - 1), p(n - 2));
        }
        tangents[i] = normalised(t, 1e-7f);
    }
    const auto first_usable = std::find_if(tangents.begin(), tangents.end(), [](const Vec& t) { return !is_zero(t); });
    if (first_usable == tangents.end()) return;

    Vec axis{0.0f, 0.0f, 1.0f};
    // Within about 26 degrees of the z axis the cross product would grow short and lose precision,
    // so the y axis takes over.
    if (std::fabs(dot(*first_usable, axis)) > 0.9f) axis = {0.0f, 1.0f, 0.0f};
    Vec normal = normalised(cross(*first_usable, axis), 0.0f);

    // each point's frame: the normal carried along, the binormal from the last usable tangent
    std::vector<std::array<Vec, 2>> frames(n);
    Vec                             last_tangent = *first_usable;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            const Vec   turn = cross(tangents[i - 1], tangents[i]);
            const float l    = length(turn);
            // Nearly parallel tangents give no dependable axis to turn about, so the normal stays
            // as it is.
            if (l > 1e-6f) {
                // Rounding can push the dot product of two unit vectors just past 1, where acos
                // returns NaN.
                const float c = std::clamp(dot(tangents[i - 1], tangents[i]), -1.0f, 1.0f);
                normal        = rotate(normal, scaled(turn, 1.0f / l), std::acos(c));
            }
        }
        if (!is_zero(tangents[i])) last_tangent = tangents[i];
        frames[i] = {normal, normalised(cross(last_tangent, normal), 0.0f)};
    }

    const size_t        ring_count = closed ? n + 1 : n;
    std::vector<Vertex> rings;
    rings.reserve(ring_count * 4);
    static constexpr float COS[4] = {1.0f, 0.0f, -1.0f, 0.0f};
    static constexpr float SIN[4] = {0.0f, 1.0f, 0.0f, -1.0f};
    for (size_t i = 0; i < n; ++i) {
        const auto& [nrm, bin] = frames[i];
        for (int side = 0; side < 4; ++side) {
            // The radius reaches to the corners of the square, so at radius 1 a flat side is about
            // 1.41 wide.
            const Vec dir = {COS[side] * nrm[0] + SIN[side] * bin[0], COS[side] * nrm[1] + SIN[side] * bin[1],
                             COS[side] * nrm[2] + SIN[side] * bin[2]};
            Vertex    v;
            for (int k = 0; k < 3; ++k) {
                v.position[k] = p(i)[k] + radius * dir[k];
                v.normal[k]   = dir[k];
            }
            v.position[3] = 1.0f;
            v.normal[3]   = 0.0f;
            for (int k = 0; k < 4; ++k) v.color[k] = polyline[i].color[k];
            v.tex_coord[0] = static_cast<float>(side) / 4.0f;
            v.tex_coord[1] = static_cast<float>(i) / static_cast<float>(n);
            rings.push_back(v);
        }
    }
    if (closed) {
        for (int side = 0; side < 4; ++side) rings.push_back(rings[static_cast<size_t>(side)]);
    }
    // Each segment takes 4 sides of 2 triangles, 24 vertices: an open path of three points appends
    // 48. The ends are left open.
    out.reserve(out.size() + (ring_count - 1) * 24);
    for (size_t i = 0; i + 1 < ring_count; ++i) {
        const Vertex* a = &rings[i * 4];
        const Vertex* b = &rings[(i + 1) * 4];
        for (int k = 0; k < 4; ++k) {
            // Wraps round, so the fourth side joins corner 3 to corner 0.
            const int k1 = (k + 1) % 4;
            out.insert(out.end(), {a[k], b[k], a[k1], a[k1], b[k], b[k1]});
        }
    }
}

} // namespace velumo
