// Shape building: beginShape, the vertex forms, normal, texture and
// endShape collect a shape in two vertex lists (outline and surface) and
// finish it into at most two records, fill first, then stroke; mesh() hands
// a retained vertex buffer over as one record. Lit records point into the
// per-flush list of distinct light states.
//
// The records go straight to the shape renderer's submit_shape; endShape
// and mesh flush once afterwards in the immediate render order. Without a
// shape renderer the shape is discarded, but the lists are still emptied.
#include "velumo/graphics/PGraphics.h"

#include "velumo/graphics/VertexBuffer.h"

namespace velumo {

namespace {

// A vertex as the builder makes it: w = 1, the current normal, third
// texture component as given, transform id and user data 0.
Vertex make_vertex(float x, float y, float z, const float normal[4], const ColorRGBA& color, float u, float v,
                   float w_tex) {
    Vertex out;
    out.position[0] = x;
    out.position[1] = y;
    out.position[2] = z;
    out.position[3] = 1.0f;
    for (int i = 0; i < 4; ++i) out.normal[i] = normal[i];
    for (int i = 0; i < 4; ++i) out.color[i] = color[i];
    out.tex_coord[0] = u;
    out.tex_coord[1] = v;
    out.tex_coord[2] = w_tex;
    return out;
}

bool collects_fill(int kind) { return kind != POINTS && kind != LINES && kind != LINE_STRIP; }

// The builder's list back from a submitted record, emptied: with its room when the renderer copied the
// vertices, else (the renderer kept them) a new one with room for as many.
void take_back_list(std::vector<Vertex>& builder_list, std::vector<Vertex>& record_list, size_t count) {
    builder_list.swap(record_list);
    builder_list.clear();
    if (builder_list.capacity() < count) builder_list.reserve(count);
}

} // namespace

void PGraphics::beginShape(int kind) {
    fill_vertices.clear();
    stroke_vertices.clear();
    shape_kind                   = kind;
    shape_has_transparent_vertex = false;
    curve_vertices.clear();
    last_vertex[0] = last_vertex[1] = last_vertex[2] = 0.0f;
}

void PGraphics::vertex(float x, float y, float z) {
    last_vertex[0] = x;
    last_vertex[1] = y;
    last_vertex[2] = z;
    vertex(x, y, z, 0.0f, 0.0f);
}

void PGraphics::vertex(float x, float y, float z, float u, float v) {
    if (stroke_enabled) {
        stroke_vertices.push_back(make_vertex(x, y, z, current_normal, stroke_color, u, v, 0.0f));
        if (stroke_color[3] < 1.0f) shape_has_transparent_vertex = true;
    }
    if (fill_enabled && collects_fill(shape_kind)) {
        fill_vertices.push_back(make_vertex(x, y, z, current_normal, fill_color, u, v, 0.0f));
        if (fill_color[3] < 1.0f) shape_has_transparent_vertex = true;
    }
}

void PGraphics::vertex(float x, float y, float u, float v) { vertex(x, y, 0.0f, u, v); }

void PGraphics::vertex(const Vertex& given) {
    const float* p = given.position;
    const float* t = given.tex_coord;
    if (stroke_enabled) {
        stroke_vertices.push_back(make_vertex(p[0], p[1], p[2], given.normal, stroke_color, t[0], t[1], t[2]));
        if (stroke_color[3] < 1.0f) shape_has_transparent_vertex = true;
    }
    if (fill_enabled && collects_fill(shape_kind)) {
        fill_vertices.push_back(make_vertex(p[0], p[1], p[2], given.normal, fill_color, t[0], t[1], t[2]));
        if (fill_color[3] < 1.0f) shape_has_transparent_vertex = true;
    }
}

void PGraphics::normal(float x, float y, float z, float w) {
    current_normal[0] = x;
    current_normal[1] = y;
    current_normal[2] = z;
    current_normal[3] = w;
}

void PGraphics::texture(PImage* image) { current_texture = image; }

void PGraphics::endShape(bool close) {
    if (shape_renderer != nullptr) {
        finish_fill_shape(close, force_transparent);
        finish_stroke_shape(close, force_transparent);
        if (shape_render_order == SHAPE_RENDER_ORDER_IMMEDIATE) flush();
    }
    fill_vertices.clear();
    stroke_vertices.clear();
    shape_kind                   = POLYGON;
    shape_has_transparent_vertex = false;
    curve_vertices.clear();
}

void PGraphics::mesh(VertexBuffer* buffer) {
    if (buffer == nullptr || shape_renderer == nullptr) return;
    submit_mesh_record(buffer, buffer->transparent);
}

// ---- finishing records --------------------------------------------------------

int32_t PGraphics::light_state_index() {
    for (size_t i = light_states.size(); i > 0; --i) {
        if (light_states[i - 1].same_bytes_as(light_state)) return static_cast<int32_t>(i - 1);
    }
    light_states.push_back(light_state);
    return static_cast<int32_t>(light_states.size() - 1);
}

void PGraphics::finish_fill_shape(bool close, bool force) {
    if (current_texture != nullptr) force = true; // a textured fill is always drawn in the transparent pass
    if (shape_renderer == nullptr || fill_vertices.empty()) return;
    UShape shape;
    shape.kind     = shape_kind;
    shape.filled   = true;
    // the record lends the builder's list: a renderer that copies it hands it back with its room
    const size_t count = fill_vertices.size();
    shape.vertices.swap(fill_vertices);
    shape.model_matrix = model_matrix;
    shape.transparent  = (fill_enabled && fill_color[3] < 1.0f) || force || shape_has_transparent_vertex;
    shape.closed              = close;
    shape.closed_primitive_3d = closed_primitive_3d;
    shape.texture_id          = current_texture != nullptr ? current_texture->texture_id : 0;
    shape.lights_enabled      = lights_enabled;
    shape.light_index         = lights_enabled ? light_state_index() : 0;
    shape.shader              = custom_shader;
    shape_renderer->submit_shape(&shape);
    take_back_list(fill_vertices, shape.vertices, count);
}

void PGraphics::finish_stroke_shape(bool close, bool force) {
    if (shape_renderer == nullptr || stroke_vertices.empty()) return;
    UShape shape;
    shape.kind                         = shape_kind;
    shape.point_size                   = point_size;
    shape.stroke_weight                = stroke_weight;
    shape.stroke_join                  = stroke_join;
    shape.stroke_cap                   = stroke_cap;
    shape.stroke_join_round_resolution = stroke_join_round_resolution;
    shape.stroke_cap_round_resolution  = stroke_cap_round_resolution;
    shape.stroke_miter_limit_angle     = stroke_miter_limit_angle;
    shape.filled                       = false;
    const size_t count = stroke_vertices.size();
    shape.vertices.swap(stroke_vertices); // lent, as for fills
    shape.model_matrix = model_matrix;
    shape.transparent  = (stroke_enabled && stroke_color[3] < 1.0f) || force ||
                        stroke_render_mode == STROKE_RENDER_MODE_TRIANGULATE_2D || shape_has_transparent_vertex;
    shape.closed              = close;
    shape.closed_primitive_3d = false;
    shape.texture_id          = current_texture != nullptr ? current_texture->texture_id : 0;
    shape.lights_enabled      = false; // strokes are never lit
    shape.light_index         = 0;
    shape.shader              = custom_shader;
    shape_renderer->submit_shape(&shape);
    take_back_list(stroke_vertices, shape.vertices, count);
}

void PGraphics::submit_mesh_record(VertexBuffer* buffer, bool transparent) {
    if (buffer == nullptr || shape_renderer == nullptr) return;
    UShape shape;
    shape.kind                = POLYGON;
    shape.filled              = true;
    shape.vertex_buffer       = buffer;
    shape.model_matrix        = model_matrix;
    shape.transparent         = transparent;
    shape.closed              = false;
    shape.closed_primitive_3d = false;
    shape.texture_id          = current_texture != nullptr ? current_texture->texture_id : 0;
    shape.lights_enabled      = lights_enabled;
    shape.light_index         = lights_enabled ? light_state_index() : 0;
    shape.shader              = custom_shader;
    shape_renderer->submit_shape(&shape);
    if (shape_render_order == SHAPE_RENDER_ORDER_IMMEDIATE) flush();
}

} // namespace velumo
