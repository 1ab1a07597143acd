// Fill conversion: see FillConversion.h.
#include "velumo/graphics/FillConversion.h"

#include <cmath>
#include <cstddef>

#include "velumo/core/Logging.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PolygonRepair.h"
#include "velumo/graphics/tessellation/EarClipper.h"
#include "velumo/graphics/tessellation/SharedTessellator.h"
#include "velumo/graphics/tessellation/Tessellator.h"

namespace velumo {

namespace {

bool warned_points_and_lines  = false;
bool warned_non_finite_polygon = false;

std::vector<Vertex> fan_to_triangle_list(const std::vector<Vertex>& v) {
    std::vector<Vertex> out;
    if (v.size() <= 2) return out;
    out.reserve(3 * (v.size() - 2));
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        out.push_back(v[0]);
        out.push_back(v[i]);
        out.push_back(v[i + 1]);
    }
    return out;
}

std::vector<Vertex> quads_to_triangle_list(const std::vector<Vertex>& v) {
    std::vector<Vertex> out;
    if (v.size() <= 3) return out;
    out.reserve(v.size() / 4 * 6);
    for (size_t k = 0; k + 3 < v.size(); k += 4) {
        for (size_t corner : {0, 1, 2, 2, 3, 0}) out.push_back(v[k + corner]);
    }
    return out;
}

bool positions_finite(const std::vector<Vertex>& vertices) {
    for (const Vertex& v : vertices) {
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(v.position[k])) return false;
        }
    }
    return true;
}

// The plane a polygon is filled in: the 2-D triangulations see the two coordinates across its normal's largest
// component (x and y for a polygon of the canvas's plane), and the third of a point they make is the plane's
// there. Newell's normal, so that any outline, convex or not, gets the plane it mostly lies in.
struct FillPlane {
    int   across[2] = {0, 1};
    int   lost      = 2;
    float normal[3] = {0.0f, 0.0f, 1.0f};
    float centre[3] = {0.0f, 0.0f, 0.0f};
    bool  level     = true; // every vertex has the same lost coordinate: the plane's is exactly that

    explicit FillPlane(const std::vector<Vertex>& vertices) {
        double n[3] = {0.0, 0.0, 0.0}, c[3] = {0.0, 0.0, 0.0};
        for (size_t i = 0; i < vertices.size(); ++i) {
            const float* p = vertices[i].position;
            const float* q = vertices[(i + 1) % vertices.size()].position;
            n[0] += (static_cast<double>(p[1]) - q[1]) * (static_cast<double>(p[2]) + q[2]);
            n[1] += (static_cast<double>(p[2]) - q[2]) * (static_cast<double>(p[0]) + q[0]);
            n[2] += (static_cast<double>(p[0]) - q[0]) * (static_cast<double>(p[1]) + q[1]);
            for (int k = 0; k < 3; ++k) c[k] += p[k];
        }
        if (std::fabs(n[0]) > std::fabs(n[2]) && std::fabs(n[0]) >= std::fabs(n[1])) lost = 0;
        if (std::fabs(n[1]) > std::fabs(n[2]) && std::fabs(n[1]) > std::fabs(n[0])) lost = 1;
        across[0] = lost == 0 ? 1 : 0;
        across[1] = lost == 2 ? 1 : 2;
        const double count = vertices.empty() ? 1.0 : static_cast<double>(vertices.size());
        for (int k = 0; k < 3; ++k) {
            normal[k] = static_cast<float>(n[k]);
            centre[k] = static_cast<float>(c[k] / count);
        }
        for (const Vertex& v : vertices) level = level && v.position[lost] == vertices.front().position[lost];
        if (level && !vertices.empty()) centre[lost] = vertices.front().position[lost];
    }
    // the lost coordinate of the plane's point at (a, b) across it
    float lost_at(float a, float b) const {
        if (level || normal[lost] == 0.0f) return centre[lost];
        const float da = a - centre[across[0]], db = b - centre[across[1]];
        return centre[lost] - (normal[across[0]] * da + normal[across[1]] * db) / normal[lost];
    }
    // a vertex's coordinates across the plane as its x and y
    Vertex flattened(const Vertex& v) const {
        Vertex out      = v;
        out.position[0] = v.position[across[0]];
        out.position[1] = v.position[across[1]];
        out.position[2] = 0.0f;
        return out;
    }
    // back from flattened: x and y across the plane, the lost coordinate the plane's
    void raise(Vertex& v) const {
        const float a = v.position[0], b = v.position[1];
        v.position[across[0]] = a;
        v.position[across[1]] = b;
        v.position[lost]      = lost_at(a, b);
    }
};

// The sweep's output as triangles of new vertices dressed like `model`, each at the point the sweep gives: a
// vertex of the outline where it was, a crossing of two edges on the outline's plane.
void append_sweep_triangles(const TESStesselator* tess, const Vertex& model, std::vector<Vertex>& out) {
    const float*   coordinates   = tessGetVertices(tess);
    const int32_t* elements      = tessGetElements(tess);
    const int32_t  vertex_count  = tessGetVertexCount(tess);
    const int32_t  element_count = tessGetElementCount(tess);
    if (coordinates == nullptr || elements == nullptr) return;
    out.reserve(out.size() + static_cast<size_t>(element_count) * 3);
    for (int32_t e = 0; e < element_count; ++e) {
        const int32_t* corner = elements + static_cast<ptrdiff_t>(e) * 3;
        bool           usable = true;
        for (int i = 0; i < 3; ++i) usable = usable && corner[i] != INDEX_NONE && corner[i] < vertex_count;
        if (!usable) continue;
        for (int i = 0; i < 3; ++i) {
            Vertex made;
            made.position[0] = coordinates[corner[i] * 3];
            made.position[1] = coordinates[corner[i] * 3 + 1];
            made.position[2] = coordinates[corner[i] * 3 + 2];
            for (int c = 0; c < 4; ++c) made.normal[c] = model.normal[c];
            for (int c = 0; c < 4; ++c) made.color[c] = model.color[c];
            for (int c = 0; c < 3; ++c) made.tex_coord[c] = model.tex_coord[c];
            out.push_back(made);
        }
    }
}

void add_vertex_contour(TESStesselator* tess, const std::vector<Vertex>& vertices) {
    // the tessellator reads x, y and z of each record in place and fills the outline in its own plane
    tessAddContour(tess, 3, vertices.front().position, static_cast<int32_t>(sizeof(Vertex)),
                   static_cast<int32_t>(vertices.size()));
}

// The repair works in the plane: its points are raised back onto the outline's plane.
std::vector<Vertex> triangulate_polygon_repaired_in_plane(const std::vector<Vertex>& vertices) {
    const FillPlane plane(vertices);
    if (plane.lost == 2 && plane.level && plane.centre[2] == 0.0f) return triangulate_polygon_repaired(vertices);
    std::vector<Vertex> flat;
    flat.reserve(vertices.size());
    for (const Vertex& v : vertices) flat.push_back(plane.flattened(v));
    std::vector<Vertex> out = triangulate_polygon_repaired(flat);
    for (Vertex& v : out) plane.raise(v);
    return out;
}

std::vector<Vertex> triangulate_polygon(const PGraphics* graphics, const std::vector<Vertex>& vertices) {
    if (!positions_finite(vertices)) {
        if (!warned_non_finite_polygon) {
            warning("'", "convert_fill_shape_to_triangles", "' :: ",
                    "polygon with a coordinate that is not a finite number dropped.");
            warned_non_finite_polygon = true;
        }
        return {};
    }
    const int32_t mode = graphics != nullptr ? graphics->polygon_triangulation : POLYGON_TRIANGULATION_GOOD;
    switch (mode) {
    case POLYGON_TRIANGULATION_FASTER: return triangulate_polygon_ear_clipping(vertices);
    case POLYGON_TRIANGULATION_GOOD: return triangulate_polygon_sweep(vertices);
    case POLYGON_TRIANGULATION_BETTER: return triangulate_polygon_repaired_in_plane(vertices);
    default: return {};
    }
}

} // namespace

std::vector<Vertex> strip_to_triangle_list(const std::vector<Vertex>& v) {
    std::vector<Vertex> out;
    if (v.size() <= 2) return out;
    out.reserve(3 * (v.size() - 2));
    for (size_t t = 0; t + 2 < v.size(); ++t) {
        // odd triangles swap their first two corners to keep the strip's winding
        const bool odd = (t % 2) == 1;
        out.push_back(v[odd ? t + 1 : t]);
        out.push_back(v[odd ? t : t + 1]);
        out.push_back(v[t + 2]);
    }
    return out;
}

std::vector<Vertex> triangulate_polygon_ear_clipping(const std::vector<Vertex>& vertices) {
    // the ears are found across the outline's plane; the triangles are of the vertices themselves
    const FillPlane plane(vertices);
    EarRing         ring;
    ring.reserve(vertices.size());
    for (const Vertex& v : vertices) ring.push_back({v.position[plane.across[0]], v.position[plane.across[1]]});
    EarClipper clipper;
    clipper.triangulate(std::span<const EarRing>(&ring, 1));
    std::vector<Vertex> out;
    out.reserve(clipper.indices.size());
    for (uint32_t index : clipper.indices) {
        if (index < vertices.size()) out.push_back(vertices[index]);
    }
    if (out.size() % 3 != 0) out.clear(); // an index out of range would have broken a triangle
    return out;
}

std::vector<Vertex> triangulate_polygon_sweep(TESStesselator* tessellator, const std::vector<Vertex>& vertices,
                                              int32_t winding_rule) {
    std::vector<Vertex> out;
    if (tessellator == nullptr || vertices.empty()) return out;
    add_vertex_contour(tessellator, vertices);
    if (tessTesselate(tessellator, winding_rule, ELEMENTS_POLYGONS, 3, 3, nullptr) == 0) return out;
    append_sweep_triangles(tessellator, vertices.front(), out);
    return out;
}

std::vector<Vertex> triangulate_polygon_sweep(const std::vector<Vertex>& vertices) {
    std::vector<Vertex> out;
    if (vertices.empty()) return out;
    // refused before the run, so an out-of-range shape drawn every frame does
    // not cost a tessellator replacement every frame
    if (!contour_coordinates_valid(vertices.front().position, static_cast<int32_t>(sizeof(Vertex)),
                                   static_cast<int32_t>(vertices.size()), 3)) {
        return out;
    }
    tessellate_with_shared([&](TESStesselator* tess) { add_vertex_contour(tess, vertices); }, WINDING_ODD,
                           [&](const TESStesselator* tess) { append_sweep_triangles(tess, vertices.front(), out); },
                           3);
    return out;
}

void convert_fill_shape_to_triangles(PGraphics* graphics, UShape& shape) {
    if (shape.vertices.empty()) return;
    switch (shape.kind) {
    case TRIANGLES: break;
    case TRIANGLE_STRIP:
    case QUAD_STRIP: shape.vertices = strip_to_triangle_list(shape.vertices); break;
    case TRIANGLE_FAN: shape.vertices = fan_to_triangle_list(shape.vertices); break;
    case QUADS: shape.vertices = quads_to_triangle_list(shape.vertices); break;
    case POINTS:
    case LINES:
    case LINE_STRIP:
        if (!warned_points_and_lines) {
            warning("'", "convert_fill_shape_to_triangles", "' :: ",
                    "points, lines, line_strip should not be processed here.");
            warned_points_and_lines = true;
        }
        break;
    default: shape.vertices = triangulate_polygon(graphics, shape.vertices); break;
    }
    shape.kind = TRIANGLES;
}

} // namespace velumo
