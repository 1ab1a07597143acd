// Recording a PShape's vertex list (plain, Bézier, quadratic and curve
// vertices, contours), single-vertex access, whole replacement and the hit
// test (see PShape.h).
//
// Contours are recorded as start indices and only turned into ranges by
// endShape; until then, and for a shape recorded without contours, the whole
// vertex list is the one outline and its closed flag is the shape's.
#include "velumo/core/Logging.h"
#include "velumo/shapes/PShape.h"

namespace velumo {

namespace {

constexpr const char* VERTEX_INDEX_WARNING = "PShape::getVertex() index out of range";

bool in_range(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

} // namespace

// ---- recording ------------------------------------------------------------------

void PShape::beginShape(int new_mode) {
    // Recording starts over from here: vertices, curve control points and contours of an earlier
    // recording are dropped together, because contour starts are indices into the old vertex list.
    mode   = new_mode;
    closed = false;
    vertices.clear();
    curve_vertices.clear();
    contour_starts.clear();
    contour_start_closed.clear();
    contour_ranges.clear();
    contour_range_closed.clear();
    // A Bézier or quadratic segment recorded before a plain vertex starts from this point; without
    // the reset it would start at the last point of the previous recording.
    last_vertex = {0.0f, 0.0f, 0.0f};
    markChanged();
    if (kind == GROUP) {
        warning("PShape::beginShape() called on a GROUP shape; ignoring");
        return;
    }
    kind = PATH;
}

// Plain and curve-generated points both end here. The vertex copies the current normal and fill
// colour as they stand now, so a later normal() call affects just the vertices that follow.
void PShape::add_vertex(float x, float y, float z, float u, float v) {
    Vertex out;
    out.position[0] = x;
    out.position[1] = y;
    out.position[2] = z;
    out.position[3] = 1.0f;
    for (int k = 0; k < 3; ++k) out.normal[k] = current_normal[k];
    out.normal[3] = 0.0f;
    for (int k = 0; k < 4; ++k) out.color[k] = fill_color[static_cast<size_t>(k)];
    out.tex_coord[0] = u;
    out.tex_coord[1] = v;
    out.tex_coord[2] = 0.0f;
    vertices.push_back(out);
    last_vertex = {x, y, z};
    if (z != 0.0f) has_depth = true; // true for NaN as well
    markChanged();
}

void PShape::add_points(const std::vector<Point3>& points) {
    vertices.reserve(vertices.size() + points.size());
    for (const Point3& p : points) add_vertex(p[0], p[1], p[2], 0.0f, 0.0f);
}

void PShape::vertex(float x, float y) { add_vertex(x, y, 0.0f, 0.0f, 0.0f); }
void PShape::vertex(float x, float y, float z) { add_vertex(x, y, z, 0.0f, 0.0f); }
void PShape::vertex(float x, float y, float z, float u, float v) { add_vertex(x, y, z, u, v); }

void PShape::quadraticVertex(float cx, float cy, float x, float y) { quadraticVertex(cx, cy, 0.0f, x, y, 0.0f); }

void PShape::quadraticVertex(float cx, float cy, float cz, float x, float y, float z) {
    add_points(quadratic_points(last_vertex, {cx, cy, cz}, {x, y, z}, bezier_detail));
    // add_points has already moved last_vertex to the last generated point; setting the given
    // anchor keeps sampling round-off from shifting the start of the next segment.
    last_vertex = {x, y, z};
}

void PShape::bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4) {
    bezierVertex(x2, y2, 0.0f, x3, y3, 0.0f, x4, y4, 0.0f);
}

void PShape::bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4, float z4) {
    add_points(cubic_points(last_vertex, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4}, bezier_detail));
    last_vertex = {x4, y4, z4};
}

void PShape::curveVertex(float x, float y) { curveVertex(x, y, 0.0f); }

void PShape::curveVertex(float x, float y, float z) {
    curve_vertices.push_back({x, y, z});
    const size_t n = curve_vertices.size();
    // A segment needs a window of four control points, and a further call slides it by one: four
    // calls give one segment, five give two (points 0-3, then 1-4). The first three calls add
    // nothing to the vertex list.
    if (n < 4) return;
    add_points(curve_points(curve_vertices[n - 4], curve_vertices[n - 3], curve_vertices[n - 2],
                            curve_vertices[n - 1], curve_detail, curve_tightness));
}

void PShape::beginContour() {
    // A contour is stored as the index of its first vertex; it ends at the next contour's start or
    // at the end of the list. Vertices recorded after endContour but before the next beginContour
    // therefore still belong to it.
    contour_starts.push_back(static_cast<int32_t>(vertices.size()));
    contour_start_closed.push_back(true);
}

void PShape::endContour(bool close) {
    if (!contour_start_closed.empty()) contour_start_closed.back() = close;
}

void PShape::endShape(bool close) {
    closed = close;
    contour_ranges.clear();
    contour_range_closed.clear();
    if (contour_starts.empty()) return;
    // The outline is the range that starts at 0, ahead of the recorded contours. With 10 vertices
    // and contours begun at 4 and 8, starts is {0, 4, 8} and the ranges become (first 0, count 4),
    // (4, 4) and (8, 2).
    std::vector<int32_t> starts{0};
    std::vector<bool>    flags{close};
    starts.insert(starts.end(), contour_starts.begin(), contour_starts.end());
    for (size_t i = 0; i < contour_starts.size(); ++i) {
        flags.push_back(i < contour_start_closed.size() ? static_cast<bool>(contour_start_closed[i]) : true);
    }
    const auto count = static_cast<int32_t>(vertices.size());
    for (size_t j = 0; j < starts.size(); ++j) {
        const int32_t first = starts[j];
        const int32_t end   = j + 1 < starts.size() ? starts[j + 1] : count;
        // A range without vertices is dropped together with its flag, so the two result lists stay
        // parallel. If beginContour comes before the first vertex, starts is {0, 0}: the empty
        // outline goes and the contour becomes range 0.
        if (first >= end) continue;
        contour_ranges.push_back({first, end - first});
        contour_range_closed.push_back(flags[j]);
    }
}

bool PShape::isContourClosed(int index) const {
    // Without ranges there is a single outline, addressed as index 0. Otherwise the index counts
    // the ranges endShape kept, which can be fewer than the beginContour calls.
    if (contour_ranges.empty()) return index == 0 ? closed : false;
    if (!in_range(index, contour_range_closed.size())) return false;
    return contour_range_closed[static_cast<size_t>(index)];
}

void PShape::set_geometry(int new_mode, const std::vector<Vertex>& new_vertices) {
    mode     = new_mode;
    kind     = GEOMETRY;
    vertices = new_vertices;
    contour_ranges.clear();
    contour_range_closed.clear();
    // The starts must go as well: a later endShape would otherwise build ranges from them over
    // vertices they were not recorded for.
    contour_starts.clear();
    contour_start_closed.clear();
    closed         = false;
    fill_enabled   = true;
    stroke_enabled = false;
    for (const Vertex& v : vertices) {
        if (v.position[2] != 0.0f) has_depth = true;
    }
    markChanged();
}

// ---- single vertices --------------------------------------------------------------

Vertex PShape::getVertex(int index) const {
    if (!in_range(index, vertices.size())) {
        warning(VERTEX_INDEX_WARNING);
        Vertex neutral;
        for (float& c : neutral.color) c = 1.0f;
        return neutral;
    }
    return vertices[static_cast<size_t>(index)];
}

float PShape::getVertexX(int index) const {
    if (!in_range(index, vertices.size())) {
        warning(VERTEX_INDEX_WARNING);
        return 0.0f;
    }
    return vertices[static_cast<size_t>(index)].position[0];
}

float PShape::getVertexY(int index) const {
    if (!in_range(index, vertices.size())) {
        warning(VERTEX_INDEX_WARNING);
        return 0.0f;
    }
    return vertices[static_cast<size_t>(index)].position[1];
}

float PShape::getVertexZ(int index) const {
    if (!in_range(index, vertices.size())) {
        warning(VERTEX_INDEX_WARNING);
        return 0.0f;
    }
    return vertices[static_cast<size_t>(index)].position[2];
}

// Puts the vertex into the z = 0 plane whatever depth it had; has_depth is not lowered, since
// other vertices may still lie off the plane. A bad index is ignored without a warning, unlike in
// getVertex.
void PShape::setVertex(int index, float x, float y) {
    if (!in_range(index, vertices.size())) return;
    float* p = vertices[static_cast<size_t>(index)].position;
    p[0]     = x;
    p[1]     = y;
    p[2]     = 0.0f;
    p[3]     = 1.0f;
    markChanged();
}

void PShape::setVertex(int index, float x, float y, float z) {
    if (!in_range(index, vertices.size())) return;
    float* p = vertices[static_cast<size_t>(index)].position;
    p[0]     = x;
    p[1]     = y;
    p[2]     = z;
    p[3]     = 1.0f;
    if (z != 0.0f) has_depth = true;
    markChanged();
}

void PShape::normal(float x, float y, float z) {
    current_normal[0] = x;
    current_normal[1] = y;
    current_normal[2] = z;
}

void PShape::getNormal(int index, float& x, float& y, float& z) const {
    // A bad index leaves x, y and z as the caller had them; getNormalX, getNormalY and getNormalZ
    // return 0 instead.
    if (!in_range(index, vertices.size())) return;
    const float* n = vertices[static_cast<size_t>(index)].normal;
    x              = n[0];
    y              = n[1];
    z              = n[2];
}

float PShape::getNormalX(int index) const {
    return in_range(index, vertices.size()) ? vertices[static_cast<size_t>(index)].normal[0] : 0.0f;
}
float PShape::getNormalY(int index) const {
    return in_range(index, vertices.size()) ? vertices[static_cast<size_t>(index)].normal[1] : 0.0f;
}
float PShape::getNormalZ(int index) const {
    return in_range(index, vertices.size()) ? vertices[static_cast<size_t>(index)].normal[2] : 0.0f;
}

void PShape::setNormal(int index, float x, float y, float z) {
    if (!in_range(index, vertices.size())) return;
    float* n = vertices[static_cast<size_t>(index)].normal;
    n[0]     = x;
    n[1]     = y;
    n[2]     = z;
    n[3]     = 0.0f;
}

float PShape::getTextureU(int index) const {
    return in_range(index, vertices.size()) ? vertices[static_cast<size_t>(index)].tex_coord[0] : 0.0f;
}
float PShape::getTextureV(int index) const {
    return in_range(index, vertices.size()) ? vertices[static_cast<size_t>(index)].tex_coord[1] : 0.0f;
}

void PShape::setTextureUV(int index, float u, float v) {
    if (!in_range(index, vertices.size())) return;
    float* t = vertices[static_cast<size_t>(index)].tex_coord;
    t[0]     = u;
    t[1]     = v;
    t[2]     = 0.0f;
}

// ---- hit test ------------------------------------------------------------------------

bool PShape::contains(float x, float y) const {
    // Children are not searched, so a group answers false even over one of them. For other shapes
    // the point is compared with the stored vertex positions; no transform is applied here and z
    // plays no part.
    if (kind == GROUP || vertices.empty()) return false;
    std::vector<ContourRange> rings;
    if (contour_ranges.empty()) {
        rings.push_back({0, static_cast<int32_t>(vertices.size())});
    } else {
        for (const ContourRange& range : contour_ranges) {
            if (contour_range_fits(range, vertices.size())) rings.push_back(range);
        }
    }
    // Toggling at each edge crossed to the right of the point makes holes work: with a square
    // outline from 0 to 10 and a hole from 3 to 7, point (5, 5) crosses at 7 and 10 and ends
    // outside, while (1, 5) crosses at 3, 7 and 10 and ends inside.
    bool inside = false; // one parity over every ring
    for (const ContourRange& ring : rings) {
        const size_t first = static_cast<size_t>(ring.first);
        const size_t count = static_cast<size_t>(ring.count);
        // j trails i by one and starts at the last vertex, so the edge that closes the ring is
        // tested too, whatever the closed flag says.
        for (size_t i = 0, j = count - 1; i < count; j = i++) {
            const float xi = vertices[first + i].position[0];
            const float yi = vertices[first + i].position[1];
            const float xj = vertices[first + j].position[0];
            const float yj = vertices[first + j].position[1];
            // Both ends use the same strict comparison, so a line passing through a vertex is not
            // counted twice. Horizontal edges fail the test, which keeps the divisor yj - yi below
            // from being 0.
            if ((y < yi) != (y < yj)) {
                const float crossing = (xj - xi) * (y - yi) / (yj - yi) + xi;
                if (x < crossing) inside = !inside;
            }
        }
    }
    return inside;
}

} // namespace velumo
