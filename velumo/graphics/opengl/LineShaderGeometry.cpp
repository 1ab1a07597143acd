/*
 * Turns the strokes of a shape into triangles for a line shader. Vertices are not moved here: each
 * keeps its point on the centre line and carries in its normal a direction along the line and a
 * signed half width, so the two sides of a line differ only in the sign of w.
 * expand_stroke_for_line_shader picks the edges by shape kind; paths also get a join at each inner
 * corner, or at every corner when closed. All output is appended to the caller's vector as
 * separate triangles.
 */
#include "velumo/graphics/opengl/LineShaderGeometry.h"

#include <cmath>

#include "velumo/graphics/ShapeToLines.h"

namespace velumo {

namespace {

constexpr float MITER_LIMIT_COSINE = 0.17364818f; // cos 80 degrees: turns sharper than 160 degrees bevel
constexpr int   ROUND_STEPS        = 8;

// Holds raw differences between points as well as unit vectors; a length of 1 can be relied on
// only after scaling by the inverse length.
struct Dir {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Dir   scaled(float s) const { return {x * s, y * s, z * s}; }
};

Dir direction(const Vertex& from, const Vertex& to) {
    return {to.position[0] - from.position[0], to.position[1] - from.position[1], to.position[2] - from.position[2]};
}
Dir add(const Dir& a, const Dir& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float dot(const Dir& a, const Dir& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a vertex on the centre line at `at` with normal (d, w); colour kept, the rest zero
Vertex offset_vertex(const Vertex& at, const Dir& d, float w) {
    Vertex v;
    for (int k = 0; k < 4; ++k) {
        v.position[k] = at.position[k];
        v.color[k]    = at.color[k];
    }
    v.normal[0] = d.x;
    v.normal[1] = d.y;
    v.normal[2] = d.z;
    v.normal[3] = w;
    return v;
}

void add_miter_join(const Vertex& joint, const Dir& d1, const Dir& d2, const Vertex& previous, const Vertex& next,
                    std::vector<Vertex>& out, float h) {
    const float l1 = d1.length(), l2 = d2.length();
    // Two points in the same place give no direction, so no join is made and the division below
    // never sees a zero length.
    if (l1 < 1e-6f || l2 < 1e-6f) return;
    const Dir   u1 = d1.scaled(1.0f / l1), u2 = d2.scaled(1.0f / l2);
    const Dir   m  = add(u1, u2);
    const float lm = m.length();
    // c is the cosine of half the turn, since m halves the angle between the two directions. A
    // turn of 90 degrees gives 0.7071. When the line doubles back, the directions cancel, m has no
    // length and the bevel is used.
    const float c  = lm < 1e-6f ? 0.0f : dot(u1, m.scaled(1.0f / lm));
    if (lm < 1e-6f || c < MITER_LIMIT_COSINE) {
        add_bevel_join(previous, joint, next, out, h);
        return;
    }
    const Dir    mu = m.scaled(1.0f / lm);
    const Vertex c0 = offset_vertex(joint, {}, 0.0f);
    // The corner of a miter lies h / c from the joint: with h = 5 and a turn of 90 degrees that is
    // about 7.07. The limit on c checked above keeps this below about 5.8 times h.
    const Vertex m_plus = offset_vertex(joint, mu, h / c), m_minus = offset_vertex(joint, mu, -h / c);
    const Vertex d1_plus = offset_vertex(joint, u1, h), d1_minus = offset_vertex(joint, u1, -h);
    const Vertex d2_plus = offset_vertex(joint, u2, h), d2_minus = offset_vertex(joint, u2, -h);
    // Four triangles around the centre, two for each sign of w. Both sides are filled, so the code
    // needn't know which way the line turns.
    out.insert(out.end(),
               {c0, d1_plus, m_plus, c0, m_plus, d2_plus, c0, m_minus, d1_minus, c0, d2_minus, m_minus});
}

void add_round_join(const Vertex& joint, const Dir& d1, const Dir& d2, std::vector<Vertex>& out, float h) {
    const float l1 = d1.length(), l2 = d2.length();
    if (l1 < 1e-6f || l2 < 1e-6f) return;
    const Dir   u1 = d1.scaled(1.0f / l1), u2 = d2.scaled(1.0f / l2);
    const float k  = dot(u1, u2);
    // A nearly straight joint needs no fan. Rounding can push k slightly past 1 or -1, where acos
    // gives no number, so the range is tested first.
    if (k > 1.0f || (k >= -1.0f && std::acos(k) < 0.0001f)) return;
    auto step_direction = [&](int i) {
        // Blends the directions linearly and brings the result back to unit length. For a 90
        // degree turn, step 4 of 8 blends to (0.5, 0.5) and scales to (0.7071, 0.7071), which is
        // 45 degrees. Where the blend cancels out, u1 stands in to avoid dividing by zero.
        const float t = static_cast<float>(i) / ROUND_STEPS;
        const Dir   d = add(u1.scaled(1.0f - t), u2.scaled(t));
        const float l = d.length();
        return l < 1e-6f ? u1 : d.scaled(1.0f / l);
    };
    const Vertex c0 = offset_vertex(joint, {}, 0.0f);
    for (int i = 0; i < ROUND_STEPS; ++i) {
        out.insert(out.end(), {c0, offset_vertex(joint, step_direction(i), h), offset_vertex(joint, step_direction(i + 1), h)});
    }
    for (int i = 0; i < ROUND_STEPS; ++i) {
        out.insert(out.end(),
                   {c0, offset_vertex(joint, step_direction(i + 1), -h), offset_vertex(joint, step_direction(i), -h)});
    }
}

// Draws the segment p to c and the join at c, but not the segment c to n. That one belongs to the
// next call or, on an open path, to the caller's last step.
void add_segment_and_join(const UShape& shape, size_t p, size_t c, size_t n, std::vector<Vertex>& out, float h) {
    const std::vector<Vertex>& v = shape.vertices;
    add_line_segment(v[p], v[c], out, h);
    const Dir d1 = direction(v[p], v[c]);
    const Dir d2 = direction(v[c], v[n]);
    switch (shape.stroke_join) {
        case STROKE_JOIN_NONE: return;
        case OUTLINE_JOIN_MITER:
        case STROKE_JOIN_MITER: add_miter_join(v[c], d1, d2, v[p], v[n], out, h); return;
        case STROKE_JOIN_ROUND: add_round_join(v[c], d1, d2, out, h); return;
        // Any join value not listed above is drawn as a bevel.
        default: add_bevel_join(v[p], v[c], v[n], out, h); return;
    }
}

} // namespace

uint32_t line_shader_vertex_estimate(const UShape& shape) {
    // Only a hint for reserve: joins are not counted, so the output can grow past it. Each edge
    // counts 6 vertices, so a triangle is 18 and a quad 24. A strip of 5 vertices has 3 triangles
    // and gives 18 * 5 - 36 = 54.
    const auto n = static_cast<uint32_t>(shape.vertices.size());
    switch (shape.kind) {
        case TRIANGLES: return (n / 3) * 18;
        case TRIANGLE_STRIP:
        case TRIANGLE_FAN: return n > 2 ? 18 * n - 36 : 0;
        case QUADS: return (n / 4) * 24;
        case QUAD_STRIP: return n > 3 ? ((n - 2) / 2) * 24 : 0;
        case LINES: return n;
        default:
            if (n < 2) return 0;
            if (n == 2) return 6;
            return shape.closed ? 6 * n : 6 * (n - 1);
    }
}

void add_line_segment(const Vertex& a, const Vertex& b, std::vector<Vertex>& out, float h) {
    // The direction is left at full length, unlike in miter and round joins, so the normal holds
    // the whole step from a to b.
    const Dir    d       = direction(a, b);
    const Vertex a_plus  = offset_vertex(a, d, h);
    const Vertex b_plus  = offset_vertex(b, d, h);
    const Vertex a_minus = offset_vertex(a, d, -h);
    const Vertex b_minus = offset_vertex(b, d, -h);
    out.insert(out.end(), {a_plus, b_plus, a_minus, a_minus, b_plus, b_minus});
}

void add_bevel_join(const Vertex& previous, const Vertex& joint, const Vertex& next, std::vector<Vertex>& out,
                    float h) {
    const Dir    d1 = direction(previous, joint);
    const Dir    d2 = direction(joint, next);
    // The centre has no direction and no width, which keeps it on the line while the other corners
    // carry +h or -h.
    const Vertex c0 = offset_vertex(joint, {}, 0.0f);
    out.insert(out.end(), {c0, offset_vertex(joint, d1, h), offset_vertex(joint, d2, h), c0,
                           offset_vertex(joint, d2, -h), offset_vertex(joint, d1, -h)});
}

void expand_stroke_for_line_shader(UShape& shape, std::vector<Vertex>& out) {
    // `out` must not be the shape's own vertex vector, because `v` refers to that one while `out`
    // grows.
    out.reserve(out.size() + line_shader_vertex_estimate(shape));
    const float                h = shape.stroke_weight * 0.5f;
    const std::vector<Vertex>& v = shape.vertices;
    const size_t               n = v.size();
    switch (shape.kind) {
        case TRIANGLES:
        case TRIANGLE_STRIP:
        case TRIANGLE_FAN:
        case QUADS:
        case QUAD_STRIP:
            for (const auto& [a, b] : primitive_edges(shape.kind, static_cast<uint32_t>(n))) {
                add_line_segment(v[a], v[b], out, h);
            }
            break;
        case LINES:
            // A last vertex without a partner is ignored. Writing i + 1 < n, and not i < n - 1,
            // keeps an empty shape from wrapping around.
            for (size_t i = 0; i + 1 < n; i += 2) add_line_segment(v[i], v[i + 1], out, h);
            break;
        default:
            if (n < 2) break;
            if (n == 2) {
                add_line_segment(v[0], v[1], out, h);
            } else if (shape.closed) {
                // Adding n before taking 1 away keeps the unsigned index from wrapping at i = 0.
                // With four vertices, the first pass draws 3 to 0 with the join at 0, so the
                // closing segment is included.
                for (size_t i = 0; i < n; ++i) add_segment_and_join(shape, (i + n - 1) % n, i, (i + 1) % n, out, h);
            } else {
                // With four vertices the loop draws 0 to 1 and 1 to 2 with joins at 1 and 2; the
                // line below adds 2 to 3, whose end has no join.
                for (size_t i = 2; i < n; ++i) add_segment_and_join(shape, i - 2, i - 1, i, out, h);
                add_line_segment(v[n - 2], v[n - 1], out, h);
            }
            break;
    }
    // Set for every kind, even when nothing was added. The original kind is lost, so a second call
    // would treat the vertices as a path.
    shape.kind = LINE_STRIP;
}

} // namespace velumo
