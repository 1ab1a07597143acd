// The retained fill of a PShape on renderers that keep vertex buffers: the
// fill's triangles are built once, kept in a VertexBuffer until the geometry
// changes, and drawn from there (see PShape.h).
//
// A rebuild that yields no triangles empties the
// buffer rather than keeping the old triangles, so a shape whose new
// geometry has no fill never shows its old one.
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/VertexBuffer.h"
#include "velumo/graphics/tessellation/Tessellator.h"
#include "velumo/shapes/PShape.h"

namespace velumo {

PShape::FillTriangles PShape::build_fill_triangles() const {
    FillTriangles out;
    if (mode == POLYGON || !contour_ranges.empty()) {
        out.vertices = tessellate_contours(TessellatorUse::VertexBuffer, vertices, contour_ranges, WINDING_ODD);
        out.usable   = true;
    } else if (mode == TRIANGLES) {
        out.vertices = vertices;
        out.usable   = true;
    }
    return out;
}


void VertexBufferDeleter::operator()(VertexBuffer* buffer) const { delete buffer; }

bool PShape::update_vertex_buffer() {
    if (!geometry_changed && vertex_buffer != nullptr) return true;
    FillTriangles triangles = build_fill_triangles();
    if (!triangles.usable || triangles.vertices.empty()) {
        // Emptied rather than deleted: a record submitted earlier in this
        // frame may still point at it. Left marked changed so that the
        // next draw tries again instead of drawing the empty buffer.
        if (vertex_buffer != nullptr) vertex_buffer->clear();
        return false;
    }
    geometry_changed = false;
    if (vertex_buffer == nullptr) vertex_buffer.reset(new VertexBuffer());
    vertex_buffer->clear();
    vertex_buffer->set_draw_mode(TRIANGLES, true);
    vertex_buffer->add_vertices(triangles.vertices);
    bool translucent = false;
    for (const Vertex& v : triangles.vertices) translucent = translucent || v.color[3] < 1.0f;
    vertex_buffer->transparent = translucent;
    return true;
}

bool PShape::submit_fill_from_vertex_buffer(PGraphics* graphics, const Mat4& model) {
    if (!update_vertex_buffer()) return false;
    UShape fill;
    fill.kind          = POLYGON;
    fill.filled        = true;
    fill.vertex_buffer = vertex_buffer.get();
    fill.model_matrix  = model;
    fill.closed        = false;
    fill.texture_id    = 0;
    fill.transparent   = vertex_buffer->transparent;
    graphics->submit_shape(&fill);
    return true;
}


} // namespace velumo
