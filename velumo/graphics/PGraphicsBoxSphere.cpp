// Box and sphere: unit meshes built once (the box by the constructor, the
// sphere by the constructor and by every sphereDetail), drawn by scaling the
// model matrix between a push and a pop and copying the mesh into the
// current shape with the fill or stroke colour.
//
// The box finishes its records itself (fill as TRIANGLES, edges as QUADS),
// so the immediate render order does not flush after it; the sphere goes
// through beginShape / vertex / endShape.
#include <algorithm>
#include <cmath>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/DetailLimits.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

// Both constants are the nearest floats and lie slightly above the real values, so the sine at the
// last stack angle is a tiny negative number, not zero.
constexpr float PI_F     = 3.1415927f;
constexpr float TWO_PI_F = 6.2831855f;

// The fourth component is 1 for the position and 0 for the normal, so a translation moves the
// point but not the direction. White is only a starting colour; the box replaces it through
// coloured_copy.
Vertex mesh_vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    Vertex out;
    out.position[0] = x;
    out.position[1] = y;
    out.position[2] = z;
    out.position[3] = 1.0f;
    out.normal[0]   = nx;
    out.normal[1]   = ny;
    out.normal[2]   = nz;
    out.normal[3]   = 0.0f;
    for (float& c : out.color) c = 1.0f;
    out.tex_coord[0] = u;
    out.tex_coord[1] = v;
    out.tex_coord[2] = 0.0f;
    return out;
}

// P(theta, phi) on the unit sphere with its normal and texture coordinates:
// sines and cosines in double of the float angles, rounded to float.
Vertex sphere_point(float theta, float phi) {
    // The poles lie on the y axis: theta = 0 gives (0, 1, 0), while theta = pi / 2 with phi = 0
    // gives about (1, 0, 0).
    const double sin_theta = std::sin(static_cast<double>(theta));
    const float  x         = static_cast<float>(sin_theta * std::cos(static_cast<double>(phi)));
    const float  y         = static_cast<float>(std::cos(static_cast<double>(theta)));
    const float  z         = static_cast<float>(sin_theta * std::sin(static_cast<double>(phi)));
    // The length is already close to 1, so the division only takes out rounding error and cannot
    // meet a zero.
    const float  length    = std::sqrt(x * x + y * y + z * z);
    return mesh_vertex(x, y, z, x / length, y / length, z / length, phi / TWO_PI_F, theta / PI_F);
}

// Works on a copy because the unit mesh is shared by every later box; only the colour differs from
// the source.
std::vector<Vertex> coloured_copy(const std::vector<Vertex>& mesh, const ColorRGBA& color) {
    std::vector<Vertex> out(mesh);
    for (Vertex& v : out) {
        for (int i = 0; i < 4; ++i) v.color[i] = color[i];
    }
    return out;
}

} // namespace

// ---- unit meshes --------------------------------------------------------------------

void PGraphics::build_box_meshes() {
    // The four corners follow the outline of the face, so 0-1-2-3 draws its edges and 0-2 is a
    // diagonal.
    struct Face {
        float q[4][3];
        float normal[3];
    };
    // Half an edge: the cube has edge 1 around the origin, so scale(200, ...) makes it run from
    // -100 to 100.
    static constexpr float H = 0.5f;
    static constexpr Face  faces[6] = {
        {{{-H, -H, -H}, {H, -H, -H}, {H, H, -H}, {-H, H, -H}}, {0, 0, -1}},
        {{{-H, -H, H}, {-H, H, H}, {H, H, H}, {H, -H, H}}, {0, 0, 1}},
        {{{-H, -H, -H}, {-H, H, -H}, {-H, H, H}, {-H, -H, H}}, {-1, 0, 0}},
        {{{H, -H, -H}, {H, -H, H}, {H, H, H}, {H, H, -H}}, {1, 0, 0}},
        {{{-H, -H, -H}, {-H, -H, H}, {H, -H, H}, {H, -H, -H}}, {0, -1, 0}},
        {{{-H, H, -H}, {H, H, -H}, {H, H, H}, {-H, H, H}}, {0, 1, 0}},
    };
    static constexpr float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    box_fill_vertices.clear();
    box_stroke_vertices.clear();
    for (const Face& face : faces) {
        auto corner = [&](int i) {
            return mesh_vertex(face.q[i][0], face.q[i][1], face.q[i][2], face.normal[0], face.normal[1],
                               face.normal[2], uv[i][0], uv[i][1]);
        };
        // Two triangles share the diagonal 0-2. The corner lists wind against the face normal, and
        // taking them as 0, 2, 1 and 0, 3, 2 turns the winding to agree with it. Six faces give 36
        // fill and 24 stroke vertices.
        for (int i : {0, 2, 1, 0, 3, 2}) box_fill_vertices.push_back(corner(i));
        for (int i : {0, 1, 2, 3}) box_stroke_vertices.push_back(corner(i));
    }
}

void PGraphics::build_sphere_mesh(int stacks, int slices) {
    sphere_vertices.clear();
    // The mesh stays empty here, and the divisions below never see a zero count.
    if (stacks < 1 || slices < 1) return;
    sphere_vertices.reserve(static_cast<size_t>(stacks) * static_cast<size_t>(slices) * 6);
    for (int i = 0; i < stacks; ++i) {
        // The end angle of one stack comes from the same expression as the start angle of the
        // next, so neighbouring rows meet in identical points without cracks.
        const float theta1 = (static_cast<float>(i) / static_cast<float>(stacks)) * PI_F;
        const float theta2 = (static_cast<float>(i + 1) / static_cast<float>(stacks)) * PI_F;
        for (int j = 0; j < slices; ++j) {
            const float  phi1 = (static_cast<float>(j) / static_cast<float>(slices)) * TWO_PI_F;
            // The last slice ends at a full turn instead of going back to 0, so its texture u
            // reaches 1 and does not jump back across the image.
            const float  phi2 = (static_cast<float>(j + 1) / static_cast<float>(slices)) * TWO_PI_F;
            const Vertex s0   = sphere_point(theta1, phi1);
            const Vertex s1   = sphere_point(theta2, phi1);
            const Vertex s2   = sphere_point(theta2, phi2);
            const Vertex s3   = sphere_point(theta1, phi2);
            // Split like a box face. In the first stack s0 and s3 are the same pole position, so
            // the second triangle of each cell has no area there.
            for (const Vertex* v : {&s0, &s2, &s1, &s0, &s3, &s2}) sphere_vertices.push_back(*v);
        }
    }
}

void PGraphics::sphereDetail(int u, int v) {
    if (u > MAX_SPHERE_DETAIL || v > MAX_SPHERE_DETAIL) {
        warning("sphereDetail(", u, ", ", v, ") is above the maximum of ", MAX_SPHERE_DETAIL, "; ",
                MAX_SPHERE_DETAIL, " is used");
    }
    // Three slices and two stacks are the least that enclose a volume; smaller values are raised
    // without a warning. sphereDetail(2, 1) becomes 3 and 2, which gives 2 * 3 * 6 = 36 vertices.
    sphere_detail_u = std::clamp(u, 3, MAX_SPHERE_DETAIL);
    sphere_detail_v = std::clamp(v, 2, MAX_SPHERE_DETAIL);
    // The builder takes stacks first, so v, the count from pole to pole, goes before u.
    build_sphere_mesh(sphere_detail_v, sphere_detail_u);
}

void PGraphics::sphereDetail(int n) { sphereDetail(n, n); }

// ---- drawing --------------------------------------------------------------------------

void PGraphics::box(float w, float h, float d) {
    pushMatrix();
    scale(w, h, d);
    if (fill_enabled) {
        shape_kind          = TRIANGLES;
        fill_vertices       = coloured_copy(box_fill_vertices, fill_color);
        // Raised only around the fill finish, so that the stroke and later shapes are not marked
        // as closed solids.
        closed_primitive_3d = true;
        finish_fill_shape(true, force_transparent);
        closed_primitive_3d = false;
        fill_vertices.clear();
    }
    if (stroke_enabled) {
        shape_kind      = QUADS;
        stroke_vertices = coloured_copy(box_stroke_vertices, stroke_color);
        finish_stroke_shape(true, force_transparent);
        stroke_vertices.clear();
    }
    popMatrix();
    shape_kind = POLYGON;
}

void PGraphics::box(float size) { box(size, size, size); }

// The mesh has radius 1, so the scale factors are radii: sphere(50) is 100 across, while box(50)
// is 50 across.
void PGraphics::sphere(float rx, float ry, float rz) {
    pushMatrix();
    scale(rx, ry, rz);
    beginShape(TRIANGLES);
    for (const Vertex& v : sphere_vertices) vertex(v);
    // Set only for endShape, which finishes the shape, and lowered right after it.
    closed_primitive_3d = true;
    endShape(false);
    closed_primitive_3d = false;
    popMatrix();
}

void PGraphics::sphere(float radius) { sphere(radius, radius, radius); }

} // namespace velumo
