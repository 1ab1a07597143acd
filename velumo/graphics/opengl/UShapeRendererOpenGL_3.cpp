#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

#include <glad/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "velumo/core/Logging.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/VertexBuffer.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"

namespace velumo {

namespace {

bool warned_render_shape_mode  = false;
bool warned_custom_lights      = false;
bool warned_null_shader        = false;
bool logged_point_size_range   = false;
bool logged_line_width_range   = false;
float point_size_range[2]      = {1.0f, 1.0f};
float line_width_range[2]      = {1.0f, 1.0f};

int64_t now_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool is_line_kind(int kind) { return kind >= LINES && kind <= LINE_LOOP; }

float clamp_size(float value, const float range[2]) {
    if (value < range[0]) return range[0];
    return std::min(value, range[1]);
}

// the role that draws a prepared stroke or point shape (UShape::shader_role 1-5)
int32_t kind_of_render_mode(uint8_t render_mode) {
    switch (render_mode) {
        case RENDER_MODE_LINE: return DRAW_KIND_LINE;
        case RENDER_MODE_POINT: return DRAW_KIND_POINT;
        case RENDER_MODE_LINE_BARYCENTRIC: return DRAW_KIND_LINE_BARYCENTRIC;
        case RENDER_MODE_LINE_GEOMETRY: return DRAW_KIND_LINE_GEOMETRY;
        case RENDER_MODE_POINT_GEOMETRY: return DRAW_KIND_POINT_GEOMETRY;
        default: return DRAW_KIND_CUSTOM;
    }
}

int role_of_kind(int32_t kind) {
    static constexpr int ROLES[11] = {SHADER_ROLE_INSTANCED_COLOR, SHADER_ROLE_INSTANCED_TEXTURE,
                                      SHADER_ROLE_COLOR,           SHADER_ROLE_TEXTURE,
                                      SHADER_ROLE_COLOR_LIGHTS,    SHADER_ROLE_TEXTURE_LIGHTS,
                                      SHADER_ROLE_POINT,           SHADER_ROLE_POINT_GEOMETRY,
                                      SHADER_ROLE_LINE,            SHADER_ROLE_LINE_BARYCENTRIC,
                                      SHADER_ROLE_LINE_GEOMETRY};
    return kind >= 0 && kind < 11 ? ROLES[kind] : -1;
}

int32_t unlit_or_lit_kind(const UShape& shape) {
    const bool textured = shape.texture_id != 0;
    if (shape.lights_enabled) return textured ? DRAW_KIND_TEXTURE_LIGHTS : DRAW_KIND_COLOR_LIGHTS;
    return textured ? DRAW_KIND_TEXTURE : DRAW_KIND_COLOR;
}

// a submitted record's box is the converter's to set: what a caller left there is not trusted
void forget_canvas_box(UShape& shape) {
    shape.canvas_box[0] = shape.canvas_box[1] = 0.0f;
    shape.canvas_box[2] = shape.canvas_box[3] = -1.0f;
}

bool is_box(const float box[4]) { return box[0] <= box[2] && box[1] <= box[3]; }

// grows `box` (x0, y0, x1, y1) to hold the point (x, y)
void grow_box(float box[4], float x, float y) {
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
}

// Grows `box` (canvas pixels, y down) by the point (x, y, z, w) that `m` takes to clip space; false when it
// lies on or behind the eye.
bool add_projected_point(const Mat4& m, float x, float y, float z, float w, float width, float height,
                         float box[4]) {
    float clip[4];
    transform_point_mat4(m, x, y, z, w, clip);
    if (!(clip[3] > 0.0f)) return false;
    grow_box(box, (clip[0] / clip[3] * 0.5f + 0.5f) * width, (0.5f - clip[1] / clip[3] * 0.5f) * height);
    return true;
}

// Grows `box` by the box (lo, hi) that `m` takes to clip space: the projections of its corners bound those of
// every point inside, as long as none lies on or behind the eye (false then).
bool add_projected_box(const Mat4& m, const float lo[3], const float hi[3], float width, float height, float box[4]) {
    for (int corner = 0; corner < 8; ++corner) {
        if (!add_projected_point(m, (corner & 1) != 0 ? hi[0] : lo[0], (corner & 2) != 0 ? hi[1] : lo[1],
                                 (corner & 4) != 0 ? hi[2] : lo[2], 1.0f, width, height, box))
            return false;
    }
    return true;
}

// Grows a box of projected points by a pixel and a little more far from the origin, for the rounding of the
// program's own arithmetic; false when it is not a finite box.
bool pad_box(float box[4]) {
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(box[i])) return false;
    }
    const float pad = 1.0f + 1e-4f * std::max({std::fabs(box[0]), std::fabs(box[1]), std::fabs(box[2]),
                                                std::fabs(box[3])});
    box[0] -= pad;
    box[1] -= pad;
    box[2] += pad;
    box[3] += pad;
    return true;
}

UniformLocationTable no_program() {
    UniformLocationTable table;
    table.program = static_cast<uint32_t>(-1);
    return table;
}

} // namespace

UShapeRendererOpenGL_3::UShapeRendererOpenGL_3() : current_program(no_program()), last_frame_time(now_nanoseconds()) {
    for (UniformLocationTable& table : roles.role_uniforms) table.program = 0;
}

UShapeRendererOpenGL_3::~UShapeRendererOpenGL_3() {
    for (auto& program : programs) program.reset();
    outline_program.reset();
    delete_unit_mesh(ellipse_outline_mesh);
    delete_unit_mesh(rect_outline_mesh);
    delete_unit_mesh(circle_mesh);
    delete_unit_mesh(quad_mesh);
    if (roles.white_texture != 0) destroy_white_texture(roles);
    if (vao != 0) OGL_delete_vertex_array(vao);
    vao = 0;
    if (streams.vertex_stream.buffer != 0 || streams.instance_stream.buffer != 0 ||
        streams.transform_stream.buffer != 0) {
        streams.destroy();
    }
}

// ---- set-up -------------------------------------------------------------------------------

void UShapeRendererOpenGL_3::init(PGraphics* canvas) {
    std::array<std::unique_ptr<PShader>, SHADER_ROLE_COUNT> builtin;
    for (int role = 0; role < SHADER_ROLE_COUNT; ++role) builtin[static_cast<size_t>(role)] = create_builtin_program(role);
    init(canvas, std::move(builtin));
}

void UShapeRendererOpenGL_3::init(PGraphics* canvas, std::array<std::unique_ptr<PShader>, SHADER_ROLE_COUNT> role_programs) {
    graphics              = canvas;
    converter.graphics    = canvas;
    converter.spare_lists = &vertex_lists;
    builtin_color_program = true; // until set_shader_program replaces it: the outline program draws as it does
    programs           = std::move(role_programs);
    for (int i = 0; i < SHADER_ROLE_COUNT; ++i) roles.programs[static_cast<size_t>(i)] = programs[static_cast<size_t>(i)].get();
    setup_roles(roles);
    create_gl_objects();
}

void UShapeRendererOpenGL_3::create_gl_objects() {
    glFrontFace(GL_CW);
    if (vao != 0) OGL_delete_vertex_array(vao);
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    vao = id;
    OGL_bind_vertex_array(vao);
    streams.create();
    OGL_bind_buffer(GL_ARRAY_BUFFER, streams.vertex_stream.buffer, true);
    constexpr GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(32));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(48));
    glEnableVertexAttribArray(4);
    glVertexAttribIPointer(4, 1, GL_UNSIGNED_SHORT, stride, reinterpret_cast<const void*>(60));
    glEnableVertexAttribArray(5);
    glVertexAttribIPointer(5, 1, GL_UNSIGNED_SHORT, stride, reinterpret_cast<const void*>(62));
    OGL_bind_vertex_array(0);

    create_unit_mesh(quad_mesh, {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1}, GL_TRIANGLE_STRIP);
    std::vector<float> circle = {0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.5f};
    for (int i = 1; i <= 36; ++i) {
        const float a = static_cast<float>(i) * 0.17453294f;
        const float c = std::cos(a), s = std::sin(a);
        circle.insert(circle.end(), {c, s, (1.0f + c) * 0.5f, (1.0f + s) * 0.5f});
    }
    create_unit_mesh(circle_mesh, circle, GL_TRIANGLE_FAN);

    create_outline_mesh(rect_outline_mesh, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
    std::vector<std::array<float, 2>> rim;
    for (const auto& [c, s] : unit_circle_36()) rim.push_back({c, s});
    create_outline_mesh(ellipse_outline_mesh, rim);
    outline_program = create_outline_program();
}

// The stroker's emission order for a closed outline with bevel joins: the quad
// of segment k, then the bevel where segment k - 1 meets it, and last the
// bevel at the first point.
void UShapeRendererOpenGL_3::create_outline_mesh(UnitMesh& mesh, const std::vector<std::array<float, 2>>& points) {
    std::vector<float> data;
    const size_t       n      = points.size();
    auto               corner = [&](size_t joint, float which) {
        const auto& a = points[(joint + n - 1) % n];
        const auto& b = points[joint];
        const auto& c = points[(joint + 1) % n];
        data.insert(data.end(), {a[0], a[1], b[0], b[1], c[0], c[1], which, 0.0f});
    };
    for (size_t k = 0; k < n; ++k) {
        for (int q = 0; q < 6; ++q) corner(k, static_cast<float>(q));
        if (k > 0) {
            for (int q = 6; q < 9; ++q) corner(k, static_cast<float>(q));
        }
    }
    for (int q = 6; q < 9; ++q) corner(0, static_cast<float>(q));

    create_unit_mesh(mesh, data, GL_TRIANGLES, 4);
}

void UShapeRendererOpenGL_3::create_unit_mesh(UnitMesh& mesh, const std::vector<float>& data, uint32_t mode,
                                              int components) {
    delete_unit_mesh(mesh);
    const auto stride = static_cast<GLsizei>(2 * components * sizeof(float));
    GLuint array = 0, buffer = 0;
    glGenVertexArrays(1, &array);
    glGenBuffers(1, &buffer);
    mesh.vao          = array;
    mesh.vbo          = buffer;
    mesh.vertex_count = static_cast<uint32_t>(data.size() / static_cast<size_t>(2 * components));
    mesh.mode         = mode;
    OGL_bind_vertex_array(array);
    OGL_bind_buffer(GL_ARRAY_BUFFER, buffer, true);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, components, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(components * sizeof(float)));
    for (GLuint attribute = 2; attribute <= 7; ++attribute) {
        glEnableVertexAttribArray(attribute);
        glVertexAttribDivisor(attribute, 1);
    }
    OGL_bind_vertex_array(0);
}

void UShapeRendererOpenGL_3::delete_unit_mesh(UnitMesh& mesh) {
    if (mesh.vbo != 0) OGL_delete_buffer(mesh.vbo);
    if (mesh.vao != 0) OGL_delete_vertex_array(mesh.vao);
    mesh = UnitMesh{};
}

void UShapeRendererOpenGL_3::set_shader_program(int role, PShader* shader) {
    set_shader_program(role, std::unique_ptr<PShader>(shader));
}

void UShapeRendererOpenGL_3::set_shader_program(int role, std::unique_ptr<PShader> shader) {
    if (role < 0 || role >= SHADER_ROLE_COUNT) {
        error("'", "set_shader_program", "' :: ", "invalid shader role");
        return; // the given program was handed over: it goes with the unique_ptr
    }
    if (shader == nullptr) {
        if (!warned_null_shader) {
            warned_null_shader = true;
            warning("'", "set_shader_program", "' :: ", "cannot set shader program, shader is nullptr");
        }
        return;
    }
    const auto index = static_cast<size_t>(role);
    if (programs[index].get() == shader.get()) {
        (void)shader.release(); // the same program again: already ours
        return;
    }
    if (role == SHADER_ROLE_COLOR) builtin_color_program = false;
    replaced_roles |= 1u << static_cast<unsigned>(role);
    programs[index]       = std::move(shader);
    roles.programs[index] = programs[index].get();
    setup_roles(roles);
    current_program = no_program();
}

// ---- submission and statistics ---------------------------------------------------------------

void UShapeRendererOpenGL_3::submit_shape(UShape* shape) {
    if (shape == nullptr) return;
    if (lists_hold_last_flush) recycle_flush_lists();
    counters.total += 1;
    if (shape->instance_kind != INSTANCE_NONE) {
        counters.opaque += 1;
        counters.instanced += 1;
        if (shape->texture_id != 0) counters.textured += 1;
        shapes.push_back(*shape);
        forget_canvas_box(shapes.back());
        return;
    }
    if (shape->transparent) {
        counters.transparent += 1;
    } else {
        counters.opaque += 1;
    }
    if (shape->lights_enabled) {
        counters.lit += 1;
    } else {
        counters.flat += 1;
    }
    if (shape->texture_id != 0) counters.textured += 1;
    if (shape->kind == POINTS) counters.points += 1;
    if (is_line_kind(shape->kind)) counters.lines += 1;
    counters.vertices += shape->vertices.size();
    // the record is kept with a copy of its vertices in a list of the pool's; the builder's own list, with its
    // room, goes back to it in the record it submitted
    std::vector<Vertex> list;
    if (!shape->vertices.empty()) {
        list = vertex_lists.take(shape->vertices.size());
        list.assign(shape->vertices.begin(), shape->vertices.end());
    }
    list.swap(shape->vertices);
    shapes.push_back(std::move(*shape));
    shape->vertices = std::move(list);
    shapes.back().instance_kind = INSTANCE_NONE;
    forget_canvas_box(shapes.back());
}

void UShapeRendererOpenGL_3::recycle_flush_lists() {
    lists_hold_last_flush = false;
    for (std::vector<UShape>* list : {&point_list, &line_list, &other_list}) {
        for (UShape& shape : *list) vertex_lists.give_back(shape.vertices);
        list->clear();
    }
}

void UShapeRendererOpenGL_3::begin_frame_statistics() {
    vertex_lists.settle(); // a frame ends here: keep the lists it took, free older spares
    const int64_t now = now_nanoseconds();
    const double  dt  = static_cast<double>(now - last_frame_time) / 1e9;
    last_frame_time   = now;
    OpenGLFrameStats s;
    s.frames_per_second     = dt > 0.0 ? static_cast<float>(1.0 / dt) : 0.0f;
    s.total_shapes          = counters.total;
    s.opaque_shapes         = counters.opaque;
    s.transparent_shapes    = counters.transparent;
    s.instanced_shapes      = counters.instanced;
    s.lit_shapes            = counters.lit;
    s.point_and_line_shapes = counters.points + counters.lines;
    s.line_shapes           = counters.lines;
    s.textured_shapes       = counters.textured;
    s.draw_calls            = counters.draw_calls;
    s.flush_microseconds    = static_cast<float>(counters.flush_microseconds);
    s.bytes_uploaded        = streams.bytes_uploaded;
    s.stream_bytes          = streams.vertex_stream.size_bytes + streams.instance_stream.size_bytes;
    last_stats              = s;
    last_vertices           = counters.vertices;
    last_flushes            = counters.flushes;
    counters                = Counters{};
    streams.bytes_uploaded  = 0;
}

FrameStats UShapeRendererOpenGL_3::get_frame_stats() const {
    FrameStats stats;
    stats.frame_rate = last_stats.frames_per_second;
    stats.shapes     = last_stats.total_shapes;
    stats.vertices   = last_vertices;
    stats.draw_calls = last_stats.draw_calls;
    stats.flushes    = last_flushes;
    stats.instanced  = last_stats.instanced_shapes;
    return stats;
}

void UShapeRendererOpenGL_3::print_frame_info(const std::vector<UShape>& points, const std::vector<UShape>& lines,
                                              const std::vector<UShape>& triangles) const {
    const std::string equals(46, '='), dashes(46, '-');
    auto value = [](const char* label, uint64_t n) { console(format_label(label, 39), n); };
    console(equals);
    console("FRAME_INFO");
    console(equals);
    console("SHAPES SUBMITTED");
    console(dashes);
    value("total_shapes", counters.total);
    console(dashes);
    value("opaque_shapes", counters.opaque);
    value("transparent_shapes", counters.transparent);
    console(dashes);
    value("flat_shapes", counters.flat);
    value("light_shapes", counters.lit);
    console(dashes);
    value("textured_shapes", counters.textured);
    value("point_shapes", counters.points);
    value("line_shapes", counters.lines);
    console(dashes);
    console("SHAPES PROCESSED");
    console(dashes);
    value("point_shapes", points.size());
    value("line_shapes", lines.size());
    value("triangle_shapes", triangles.size());
    console(dashes);
    value("draw_calls_per_frame", draw_calls);
    console("( excl. custom vertex buffer )");
    console(equals);
}

// ---- flush -----------------------------------------------------------------------------------

void UShapeRendererOpenGL_3::reset_flush_state() {
    OGL_forget_bindings();
    current_program     = no_program();
    transparent_state   = false;
    streams.bound_block = -1;
    last_light_index[0] = last_light_index[1] = -1;
    outline_uniforms_set = false;
}

void UShapeRendererOpenGL_3::flush(const Mat4& view, const Mat4& projection) {
    const int64_t start = now_nanoseconds();
    const size_t  count = shapes.size();
    counters.flushes += 1;
    if (lists_hold_last_flush) recycle_flush_lists();
    if (!shapes.empty() && graphics != nullptr) {
        reset_flush_state();
        stroke_stencil.begin_flush();
        next_stroke_group = 0;
        flush_view       = view;
        flush_projection = projection;
        Mat4 view_projection{};
        multiply_mat4(view_projection, projection, view);
        const int order = graphics->shape_render_order;
        // Only a depth sort asked for draws out of submission order: without it the sorted order is drawn as
        // the submission order is, its items grouped by kind only within layers of items that cannot meet, so
        // that a picture does not depend on where its flushes fall.
        const bool depth_sorted = order == SHAPE_RENDER_ORDER_SORTED && graphics->depth_sort_enabled;
        // split transparent triangles are sorted one by one: outlines drawn whole would change that order
        converter.instanced_outlines = builtin_color_program && outline_program != nullptr &&
                                       outline_program->program() != 0 && !depth_sorted;
        // strokes are converted part by part as they are drawn; split transparent ones need theirs to be sorted
        converter.defer_strokes               = true;
        converter.defer_transparent_triangles = !depth_sorted;
        if (depth_sorted) {
            point_list.clear();
            line_list.clear();
            other_list.clear();
            point_list.reserve(count);
            line_list.reserve(count);
            other_list.reserve(count);
            converter.process_shapes_sorted(shapes, point_list, line_list, other_list);
            draw_sorted(view_projection);
        } else if (order == SHAPE_RENDER_ORDER_SORTED || order == SHAPE_RENDER_ORDER_SUBMISSION ||
                   order == SHAPE_RENDER_ORDER_IMMEDIATE) {
            other_list.clear();
            other_list.reserve(count);
            converter.process_shapes_submission_order(shapes, other_list);
            draw_submission_order(view_projection);
        }
    }
    if (draw_calls != 0) {
        ++OGL_change_counter;
        counters.draw_calls += draw_calls;
        draw_calls = 0;
    }
    shapes.clear();
    shapes.reserve(count);
    // the lists stay readable until the next record or flush, which gives them back
    lists_hold_last_flush = true;
    counters.flush_microseconds += static_cast<double>(now_nanoseconds() - start) / 1000.0;
}

// ---- draw items --------------------------------------------------------------------------------

UShapeRendererOpenGL_3::DrawItem UShapeRendererOpenGL_3::new_item(uint8_t bucket, const UShape& shape) const {
    DrawItem item;
    item.bucket       = bucket;
    item.shape        = &shape;
    item.vertex_count = shape.vertex_buffer != nullptr ? 0 : static_cast<uint32_t>(shape.vertices.size());
    item.stroke_once  = shape.shader_role == RENDER_MODE_STROKE_ONCE;
    return item;
}

UShapeRendererOpenGL_3::DrawItem UShapeRendererOpenGL_3::instanced_item(uint8_t bucket, const UShape& shape) const {
    DrawItem item     = new_item(bucket, shape);
    item.kind         = shape.texture_id != 0 ? DRAW_KIND_INSTANCED_TEXTURE : DRAW_KIND_INSTANCED_COLOR;
    item.texture      = static_cast<uint32_t>(shape.texture_id);
    item.primitive    = shape.instance_kind == INSTANCE_UNIT_ELLIPSE ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP;
    item.transparent  = shape.instance_kind == INSTANCE_BUILTIN_GLYPH;
    item.vertex_count = 1;
    item.builtin      = true;
    return item;
}

UShapeRendererOpenGL_3::DrawItem UShapeRendererOpenGL_3::outline_item(uint8_t bucket, const UShape& shape) const {
    DrawItem item     = new_item(bucket, shape);
    item.kind         = shape.instance_kind == INSTANCE_UNIT_ELLIPSE ? DRAW_KIND_OUTLINE_ELLIPSE : DRAW_KIND_OUTLINE_RECT;
    item.primitive    = GL_TRIANGLES;
    item.transparent  = shape.transparent;
    item.vertex_count = 1;
    item.depth        = shape.instance_uv_rect[1];
    item.builtin      = true;
    return item;
}

bool UShapeRendererOpenGL_3::classify(DrawItem& item) const {
    const UShape& shape = *item.shape;
    const int32_t role_kind = kind_of_render_mode(shape.shader_role);
    if (role_kind != DRAW_KIND_CUSTOM) {
        item.kind = role_kind;
        if (role_kind == DRAW_KIND_LINE_GEOMETRY) {
            item.primitive    = GL_LINES;
            item.vertex_count = item.vertex_count / 2 * 2;
        } else if (role_kind == DRAW_KIND_POINT_GEOMETRY) {
            item.primitive = GL_POINTS;
        } else {
            item.primitive    = GL_TRIANGLES;
            item.vertex_count = item.vertex_count / 3 * 3;
        }
    } else {
        if (shape.effective_kind() != TRIANGLES) return false;
        item.primitive    = GL_TRIANGLES;
        item.vertex_count = item.vertex_count / 3 * 3;
        item.kind         = unlit_or_lit_kind(shape);
        if (shape.lights_enabled) item.light_index = shape.light_index;
    }
    item.texture = (item.kind == DRAW_KIND_COLOR || item.kind == DRAW_KIND_COLOR_LIGHTS)
                       ? 0
                       : static_cast<uint32_t>(shape.texture_id);
    if (shape.transparent) {
        item.transparent = true;
        item.builtin     = !shape.closed_primitive_3d;
    } else {
        item.builtin = true;
    }
    return true;
}

float UShapeRendererOpenGL_3::clip_depth(const Mat4& view_projection, const Mat4& model, float x, float y,
                                         float z) const {
    Mat4 m{};
    multiply_mat4(m, view_projection, model);
    float p[4];
    transform_point_mat4(m, x, y, z, 1.0f, p);
    return p[2] / p[3];
}

void UShapeRendererOpenGL_3::add_other_items(const UShape& shape, const Mat4& vp, bool split) {
    if (shape.instance_kind != INSTANCE_NONE && !shape.filled) {
        items.push_back(outline_item(shape.transparent ? 3 : 0, shape));
    } else if (shape.instance_kind != INSTANCE_NONE) {
        const bool glyph = shape.instance_kind == INSTANCE_BUILTIN_GLYPH;
        DrawItem   item  = instanced_item(glyph ? 3 : 0, shape);
        if (glyph) item.depth = clip_depth(vp, shape.instance_transform, 0.5f, 0.5f, 0.0f);
        items.push_back(item);
    } else if (shape.transparent) {
        const auto  c     = compute_shape_center(shape.vertices, centre_mode);
        const float depth = clip_depth(vp, shape.model_matrix, c[0], c[1], c[2]);
        DrawItem    item  = new_item(3, shape);
        item.depth        = depth;
        if (shape.shader != nullptr || shape.vertex_buffer != nullptr) {
            items.push_back(item);
            return;
        }
        const bool classified = classify(item);
        if (classified && item.primitive == GL_TRIANGLES && split) {
            // its triangles are sorted one by one among others: one group for all of them
            if (item.stroke_once) item.stroke_group = ++next_stroke_group;
            for (uint32_t i = 2; i < item.vertex_count; i += 3) {
                DrawItem triangle_item       = item;
                triangle_item.vertex_count   = 3;
                triangle_item.first_in_shape = i - 2;
                triangle_item.builtin        = true;
                float centroid[3]            = {0.0f, 0.0f, 0.0f};
                for (uint32_t k = i - 2; k <= i; ++k) {
                    for (int a = 0; a < 3; ++a) centroid[a] += shape.vertices[k].position[a];
                }
                triangle_item.depth = clip_depth(vp, shape.model_matrix, centroid[0] / 3.0f, centroid[1] / 3.0f,
                                                 centroid[2] / 3.0f);
                items.push_back(triangle_item);
            }
        } else {
            items.push_back(item);
        }
    } else if (shape.shader != nullptr || shape.vertex_buffer != nullptr) {
        items.push_back(new_item(0, shape));
    } else {
        DrawItem item     = new_item(0, shape);
        item.primitive    = GL_TRIANGLES;
        item.kind         = unlit_or_lit_kind(shape);
        item.light_index  = shape.lights_enabled ? shape.light_index : -1;
        item.texture      = (item.kind == DRAW_KIND_COLOR || item.kind == DRAW_KIND_COLOR_LIGHTS)
                                ? 0
                                : static_cast<uint32_t>(shape.texture_id);
        item.vertex_count = item.vertex_count / 3 * 3;
        item.builtin      = true;
        items.push_back(item);
    }
}

void UShapeRendererOpenGL_3::add_pending_other_item(const UShape& stroke, const Mat4& vp) {
    const size_t first = items.size();
    if (stroke.transparent) {
        // the depth it is sorted by is that of its triangles: converted here once for it, and again to be drawn
        UShape copy = stroke;
        pending_results.clear();
        converter.convert_pending_stroke(pending_results, copy);
        for (const UShape& result : pending_results) add_other_items(result, vp, false);
    } else {
        // an opaque stroke's triangles take their place by their style alone
        UShape style;
        style.kind   = TRIANGLES;
        style.filled = true;
        add_other_items(style, vp, false);
    }
    for (size_t i = first; i < items.size(); ++i) {
        items[i].shape        = &stroke;
        items[i].vertex_count = 0;
        items[i].pending      = PENDING_SORTED_OTHER;
    }
}

UShapeRendererOpenGL_3::DrawItem UShapeRendererOpenGL_3::point_item(const UShape& shape) const {
    DrawItem  item       = new_item(1, shape);
    const int point_mode = graphics->point_render_mode;
    if (point_mode == POINT_RENDER_MODE_POINT_SHADER) {
        item.kind         = DRAW_KIND_POINT;
        item.primitive    = GL_TRIANGLES;
        item.texture      = static_cast<uint32_t>(shape.texture_id);
        item.vertex_count = item.vertex_count / 3 * 3;
        item.builtin      = true;
    } else if (point_mode == POINT_RENDER_MODE_GEOMETRY_SHADER) {
        item.kind      = DRAW_KIND_POINT_GEOMETRY;
        item.primitive = GL_POINTS;
        item.builtin   = true;
    }
    return item;
}

UShapeRendererOpenGL_3::DrawItem UShapeRendererOpenGL_3::line_item(const UShape& shape) const {
    DrawItem  item        = new_item(2, shape);
    const int stroke_mode = graphics->stroke_render_mode;
    if (stroke_mode == STROKE_RENDER_MODE_GEOMETRY_SHADER) {
        item.kind         = DRAW_KIND_LINE_GEOMETRY;
        item.primitive    = GL_LINES;
        item.vertex_count = item.vertex_count / 2 * 2;
        item.builtin      = true;
    } else if (stroke_mode == STROKE_RENDER_MODE_LINE_SHADER || stroke_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER) {
        item.kind         = stroke_mode == STROKE_RENDER_MODE_LINE_SHADER ? DRAW_KIND_LINE : DRAW_KIND_LINE_BARYCENTRIC;
        item.primitive    = GL_TRIANGLES;
        item.vertex_count = item.vertex_count / 3 * 3;
        item.builtin      = true;
    }
    return item;
}

UShapeRendererOpenGL_3::DrawItem UShapeRendererOpenGL_3::submission_item(const UShape& shape) const {
    if (shape.instance_kind != INSTANCE_NONE) return shape.filled ? instanced_item(0, shape) : outline_item(0, shape);
    DrawItem item = new_item(0, shape);
    if (shape.vertex_buffer == nullptr && shape.shader == nullptr) classify(item);
    return item;
}

void UShapeRendererOpenGL_3::draw_sorted(const Mat4& vp) {
    if (other_list.empty() && point_list.empty() && line_list.empty()) return;
    items.clear();
    const bool split = graphics->depth_sort_enabled;
    for (const UShape& shape : other_list) {
        if (shape.shader_role == RENDER_MODE_STROKE_PENDING) {
            add_pending_other_item(shape, vp);
        } else {
            add_other_items(shape, vp, split);
        }
    }
    for (const UShape& shape : point_list) items.push_back(point_item(shape));
    for (const UShape& shape : line_list) {
        DrawItem item = line_item(shape);
        if (shape.shader_role == RENDER_MODE_STROKE_PENDING) {
            item.vertex_count = 0;
            item.pending      = PENDING_SORTED_LINE;
        }
        items.push_back(item);
    }

    // a stable order by index: std::stable_sort would allocate a large scratch buffer every flush
    for (size_t i = 0; i < items.size(); ++i) items[i].order = static_cast<uint32_t>(i);
    flush_view_projection = vp;
    // where an opaque colour combines with what is under it, the order of the items of a bucket that meet shows
    // (in depth too: of a far item and a near one, the one drawn first adds where they meet): each bucket is
    // grouped by kind only within the layers of its items' boxes
    const bool layered = OGL_opaque_colour_combines(graphics->get_blend_mode());
    if (layered) layer_sorted_items();
    std::sort(items.begin(), items.end(), [this, layered](const DrawItem& a, const DrawItem& b) {
        if (a.bucket != b.bucket) return a.bucket < b.bucket;
        if (a.bucket == 3) {
            if (a.depth != b.depth) return a.depth > b.depth;
            return a.order < b.order;
        }
        if (layered && item_layers[a.order] != item_layers[b.order]) {
            return item_layers[a.order] < item_layers[b.order];
        }
        const auto key = [](const DrawItem& i) {
            return std::make_tuple(static_cast<uint32_t>(i.kind), i.texture, static_cast<uint32_t>(i.light_index),
                                   i.primitive, i.transparent, i.order);
        };
        return key(a) < key(b);
    });

    flush_items.swap(items);
    upload_flush_uniforms(vp);
    for (size_t begin = 0; begin < flush_items.size();) {
        const size_t end = gather_chunk(begin);
        assign_stroke_groups();
        upload_items();
        build_batches();
        OGL_bind_vertex_array(vao);
        size_t next = 0;
        for (int bucket = 0; bucket < 4; ++bucket) {
            size_t run_end = next;
            while (run_end < batches.size() && items[batches[run_end].first_item].bucket == bucket) ++run_end;
            const bool empty = run_end == next;
            apply_bucket_state(bucket, empty);
            depth_test_forced = bucket == 3 && !empty;
            for (size_t b = next; b < run_end; ++b) draw_batch(batches[b], false);
            depth_test_forced = false;
            if (bucket == 2 && graphics->stroke_render_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER) {
                apply_opaque_blend_state();
            }
            next = run_end;
        }
        streams.fence_streams();
        begin = end;
    }
    stroke_stencil.end();
    release_chunk();
    OGL_bind_vertex_array(0);
}

size_t UShapeRendererOpenGL_3::gather_chunk(size_t begin) {
    const uint64_t max_vertices  = chunk_bytes / sizeof(Vertex);
    const uint64_t max_instances = chunk_bytes / sizeof(InstanceRecord);
    release_chunk();
    items.clear();
    uint64_t vertices = 0, instances = 0;
    size_t   counted  = 0; // items already in the two sums
    size_t   end      = begin;
    while (end < flush_items.size()) {
        const DrawItem& item = flush_items[end];
        if (item.pending != PENDING_NONE) {
            // converted only once it is sure to be drawn in this chunk: the conversion uses the record up
            if (end > begin && vertices >= max_vertices) break;
            // the record lives in this flush's own lists, which are not const
            auto& stroke = const_cast<UShape&>(*item.shape);
            // a result may carry on the record's own list, which came from the pool
            const Vertex* pooled = stroke.vertices.data();
            pending_results.clear();
            converter.convert_pending_stroke(pending_results, stroke);
            for (UShape& result : pending_results) {
                chunk_from_pool.push_back(pooled != nullptr && result.vertices.data() == pooled ? 1 : 0);
                chunk_shapes.push_back(std::move(result));
                const UShape& shape = chunk_shapes.back();
                switch (item.pending) {
                    case PENDING_SORTED_OTHER: add_other_items(shape, flush_view_projection, false); break;
                    case PENDING_SORTED_LINE: items.push_back(line_item(shape)); break;
                    default: items.push_back(submission_item(shape)); break;
                }
            }
            pending_results.clear();
        } else {
            const bool     instanced = is_instanced_kind(item.kind);
            const uint64_t v         = instanced ? 0 : item.vertex_count;
            const uint64_t i         = instanced ? 1 : 0;
            if (end > begin && (vertices + v > max_vertices || instances + i > max_instances)) break;
            items.push_back(item);
        }
        for (; counted < items.size(); ++counted) {
            if (is_instanced_kind(items[counted].kind)) {
                instances += 1;
            } else {
                vertices += items[counted].vertex_count;
            }
        }
        ++end;
    }
    return end;
}

void UShapeRendererOpenGL_3::release_chunk() {
    // the records' own lists go back to the pool; what the conversion made is freed here, so a frame holds
    // one part's converted vertices at a time, not all of them until the next frame
    for (size_t i = 0; i < chunk_shapes.size(); ++i) {
        if (chunk_from_pool[i] != 0) vertex_lists.give_back(chunk_shapes[i].vertices);
    }
    chunk_shapes.clear();
    chunk_from_pool.clear();
}

namespace {

// whether b may join a's run of stroke_once items: both still without a group, drawn by the same call
bool shares_stroke_run(const UShapeRendererOpenGL_3::DrawItem& a, const UShapeRendererOpenGL_3::DrawItem& b) {
    return b.stroke_once && b.stroke_group == 0 && b.builtin && a.bucket == b.bucket && a.kind == b.kind &&
           a.texture == b.texture && a.light_index == b.light_index && a.primitive == b.primitive &&
           a.transparent == b.transparent;
}

} // namespace

void UShapeRendererOpenGL_3::assign_stroke_groups() {
    for (size_t i = 0; i < items.size();) {
        const DrawItem& first = items[i];
        if (!first.stroke_once || first.stroke_group != 0) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (first.builtin) {
            while (end < items.size() && shares_stroke_run(first, items[end])) ++end;
        }
        layer_run(i, end);
        i = end;
    }
}

void UShapeRendererOpenGL_3::layer_run(size_t begin, size_t end) {
    // a stroke's items follow each other (a stroke split into parts): they take its layer
    overlap_layers.begin_run(graphics->width, graphics->height);
    item_layers.resize(end - begin);
    const UShape* previous = nullptr;
    uint32_t      layer    = 0;
    for (size_t i = begin; i < end; ++i) {
        const UShape* shape = items[i].shape;
        if (shape != previous) {
            layer    = overlap_layers.place(shape->canvas_box);
            previous = shape;
        }
        item_layers[i - begin] = layer;
    }
    sort_by_layer(begin, end);
    std::copy(layered_items.begin(), layered_items.end(), items.begin() + static_cast<std::ptrdiff_t>(begin));
}

uint32_t UShapeRendererOpenGL_3::sort_by_layer(size_t begin, size_t end) {
    const uint32_t layers = overlap_layers.layers();
    // a stable counting sort
    std::vector<uint32_t>& starts = stroke_layer_starts;
    starts.assign(static_cast<size_t>(layers) + 2, 0);
    for (const uint32_t l : item_layers) ++starts[l + 1];
    for (size_t l = 1; l < starts.size(); ++l) starts[l] += starts[l - 1];
    layered_items.resize(end - begin);
    for (size_t i = begin; i < end; ++i) {
        DrawItem& placed    = layered_items[starts[item_layers[i - begin]]++];
        placed              = items[i];
        placed.stroke_group = next_stroke_group + item_layers[i - begin];
    }
    next_stroke_group += layers;
    return layers;
}

namespace {

// how an item is drawn, as far as sharing a draw call goes
auto drawn_alike_key(const UShapeRendererOpenGL_3::DrawItem& item) {
    return std::make_tuple(item.builtin, static_cast<uint32_t>(item.kind), item.texture,
                           static_cast<uint32_t>(item.light_index), item.primitive, item.transparent,
                           item.stroke_once);
}

using DrawnAlike = decltype(drawn_alike_key(UShapeRendererOpenGL_3::DrawItem{}));

} // namespace

bool UShapeRendererOpenGL_3::item_box(const DrawItem& item, float box[4]) const {
    const UShape& shape = *item.shape;
    if (is_box(shape.canvas_box)) {
        std::copy(shape.canvas_box, shape.canvas_box + 4, box);
        return true;
    }
    if (!item.builtin) return false;
    const float width = graphics->width, height = graphics->height;
    box[0] = box[1] = std::numeric_limits<float>::infinity();
    box[2] = box[3] = -std::numeric_limits<float>::infinity();
    Mat4 m{};
    switch (item.kind) {
        case DRAW_KIND_INSTANCED_COLOR:
        case DRAW_KIND_INSTANCED_TEXTURE: {
            // the unit circle spans -1 to 1, the unit quad (rects, glyphs) 0 to 1
            const float low = shape.instance_kind == INSTANCE_UNIT_ELLIPSE ? -1.0f : 0.0f;
            const float lo[3] = {low, low, 0.0f}, hi[3] = {1.0f, 1.0f, 0.0f};
            multiply_mat4(m, flush_view_projection, shape.instance_transform);
            if (!add_projected_box(m, lo, hi, width, height, box)) return false;
            return pad_box(box);
        }
        case DRAW_KIND_LINE:
        case DRAW_KIND_LINE_BARYCENTRIC:
        case DRAW_KIND_POINT: return offset_item_box(item, box);
        case DRAW_KIND_COLOR:
        case DRAW_KIND_TEXTURE:
        case DRAW_KIND_COLOR_LIGHTS:
        case DRAW_KIND_TEXTURE_LIGHTS: break;
        default: return false; // drawn by programs that make their own vertices
    }
    if (item.first_in_shape + item.vertex_count > shape.vertices.size()) return false;
    multiply_mat4(m, flush_view_projection, shape.model_matrix);
    float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    float hi[3] = {-lo[0], -lo[1], -lo[2]};
    const Vertex* v   = shape.vertices.data() + item.first_in_shape;
    const Vertex* end = v + item.vertex_count;
    for (; v != end; ++v) {
        if (v->position[3] != 1.0f) {
            // a point of its own weight: projected one by one
            if (!add_projected_point(m, v->position[0], v->position[1], v->position[2], v->position[3], width,
                                     height, box))
                return false;
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v->position[a]);
            hi[a] = std::max(hi[a], v->position[a]);
        }
    }
    if (lo[0] <= hi[0]) {
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(lo[a]) || !std::isfinite(hi[a])) return false;
        }
        if (!add_projected_box(m, lo, hi, width, height, box)) return false;
    }
    return pad_box(box);
}

bool UShapeRendererOpenGL_3::offset_item_box(const DrawItem& item, float box[4]) const {
    const UShape& shape = *item.shape;
    if (item.first_in_shape + item.vertex_count > shape.vertices.size()) return false;
    // a replaced line or point program may put its vertices anywhere
    const int role = role_of_kind(item.kind);
    if (role < 0 || (replaced_roles & (1u << static_cast<unsigned>(role))) != 0) return false;
    // The built-in programs project each vertex's point (a line's with its view-space coordinates scaled by
    // 0.99, as they do) and move it in screen space by at most its offset in pixels: the normal's w for a
    // line, its x and y for a point. A pixel of the framebuffer is no larger than one of the canvas.
    const bool line = item.kind != DRAW_KIND_POINT;
    Mat4       model_view{}, m{};
    multiply_mat4(model_view, flush_view, shape.model_matrix);
    if (line) {
        Mat4 scale = mat4_identity();
        scale[0] = scale[5] = scale[10] = 0.99f;
        Mat4 scaled{};
        multiply_mat4(scaled, scale, model_view);
        model_view = scaled;
    }
    multiply_mat4(m, flush_projection, model_view);
    const float width = graphics->width, height = graphics->height;
    float       reach = 0.0f;
    const Vertex* v   = shape.vertices.data() + item.first_in_shape;
    const Vertex* end = v + item.vertex_count;
    for (; v != end; ++v) {
        if (!add_projected_point(m, v->position[0], v->position[1], v->position[2], v->position[3], width, height,
                                 box))
            return false;
        reach = std::max(reach, line ? std::fabs(v->normal[3]) : std::max(std::fabs(v->normal[0]),
                                                                            std::fabs(v->normal[1])));
    }
    if (!std::isfinite(reach)) return false;
    box[0] -= reach;
    box[1] -= reach;
    box[2] += reach;
    box[3] += reach;
    return pad_box(box);
}

bool UShapeRendererOpenGL_3::items_box(size_t begin, size_t end, bool converted_only, float box[4]) const {
    for (size_t k = begin; k < end; ++k) {
        float one[4];
        if (converted_only && items[k].pending != PENDING_NONE) return false;
        if (!item_box(items[k], one)) return false;
        if (k == begin) {
            std::copy(one, one + 4, box);
            continue;
        }
        grow_box(box, one[0], one[1]);
        grow_box(box, one[2], one[3]);
    }
    return end > begin;
}

void UShapeRendererOpenGL_3::layer_submission_items() {
    overlap_layers.begin_run(graphics->width, graphics->height);
    item_layers.resize(items.size());
    for (size_t i = 0; i < items.size();) {
        // a shape's items (a stroke split into parts) follow each other and take the layer of all of them
        size_t end = i + 1;
        while (end < items.size() && items[end].shape == items[i].shape) ++end;
        float          box[4];
        const bool     bounded = items_box(i, end, false, box);
        const uint32_t layer   = bounded ? overlap_layers.place(box) : overlap_layers.place_everywhere();
        for (; i < end; ++i) item_layers[i] = layer;
    }
    for (size_t i = 0; i < items.size(); ++i) items[i].order = static_cast<uint32_t>(i);
    const uint32_t layers = sort_by_layer(0, items.size());
    // only strokes drawn once per sample keep to their layer's group; other items may share a call across layers
    for (DrawItem& item : layered_items) {
        if (!item.stroke_once) item.stroke_group = 0;
    }
    const std::vector<uint32_t>& starts = stroke_layer_starts;
    // within a layer, items drawn alike next to each other, and first those drawn like the last item below, so
    // that a call may go on across layers; starts[l] is now where layer l + 1 begins
    size_t begin = 0;
    for (uint32_t l = 1; l <= layers; ++l) {
        const size_t end = starts[l];
        if (end - begin > 1) {
            const bool has_last = begin > 0;
            DrawnAlike last{};
            if (has_last) last = drawn_alike_key(layered_items[begin - 1]);
            std::sort(layered_items.begin() + static_cast<std::ptrdiff_t>(begin),
                      layered_items.begin() + static_cast<std::ptrdiff_t>(end),
                      [&](const DrawItem& a, const DrawItem& b) {
                          const auto ka = drawn_alike_key(a), kb = drawn_alike_key(b);
                          const bool a_goes_on = has_last && ka == last, b_goes_on = has_last && kb == last;
                          if (a_goes_on != b_goes_on) return a_goes_on;
                          if (ka != kb) return ka < kb;
                          return a.order < b.order;
                      });
        }
        begin = end;
    }
    items.swap(layered_items);
}

void UShapeRendererOpenGL_3::layer_sorted_items() {
    item_layers.assign(items.size(), 0);
    for (uint8_t bucket = 0; bucket < 3; ++bucket) {
        overlap_layers.begin_run(graphics->width, graphics->height);
        for (size_t i = 0; i < items.size();) {
            if (items[i].bucket != bucket) {
                ++i;
                continue;
            }
            // a shape's items follow each other and take the layer of all of them; a stroke not yet converted
            // has no box to go by
            size_t end = i + 1;
            while (end < items.size() && items[end].shape == items[i].shape && items[end].bucket == bucket) ++end;
            float          box[4];
            const bool     bounded = items_box(i, end, true, box);
            const uint32_t layer   = bounded ? overlap_layers.place(box) : overlap_layers.place_everywhere();
            for (; i < end; ++i) item_layers[i] = layer;
        }
    }
}

void UShapeRendererOpenGL_3::draw_submission_order(const Mat4& vp) {
    if (other_list.empty()) return;
    items.clear();
    for (const UShape& shape : other_list) {
        if (shape.shader_role == RENDER_MODE_STROKE_PENDING) {
            DrawItem item = new_item(0, shape);
            item.vertex_count = 0;
            item.pending      = PENDING_SUBMISSION;
            items.push_back(item);
            continue;
        }
        items.push_back(submission_item(shape));
    }
    flush_items.swap(items);
    flush_view_projection = vp;
    // the state of the first opaque items, which draw without switching it, whatever depth test and blending
    // other drawing or the last flush left on: an item's state is that of its kind and the canvas's alone, so
    // its pixels do not depend on what came before it or on where the flushes fall, and items that cannot meet
    // may share a layer with the depth test on as well as off
    transparent_state = true;
    apply_transparency_state(false);
    upload_flush_uniforms(vp);
    for (size_t begin = 0; begin < flush_items.size();) {
        const size_t end = gather_chunk(begin);
        layer_submission_items();
        upload_items();
        build_batches();
        OGL_bind_vertex_array(vao);
        for (const DrawBatch& batch : batches) draw_batch(batch, true);
        streams.fence_streams();
        begin = end;
    }
    stroke_stencil.end();
    release_chunk();
    OGL_bind_vertex_array(0);
}

void UShapeRendererOpenGL_3::upload_items() {
    stream_items.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        StreamItem& s    = stream_items[i];
        s.kind           = is_instanced_kind(items[i].kind) ? DRAW_KIND_INSTANCED_COLOR : items[i].kind;
        s.shape          = items[i].shape;
        s.first_in_shape = items[i].first_in_shape;
        s.vertex_count   = items[i].vertex_count;
    }
    streams.upload_flush_data(stream_items);
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].first = stream_items[i].first;
        items[i].block = stream_items[i].block;
    }
}

void UShapeRendererOpenGL_3::build_batches() {
    batches.clear();
    for (uint32_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (!batches.empty() && item.builtin) {
            DrawBatch&      last = batches.back();
            const DrawItem& tail = items[last.first_item + last.item_count - 1];
            if (tail.builtin && tail.bucket == item.bucket && tail.kind == item.kind && tail.texture == item.texture &&
                tail.light_index == item.light_index && tail.primitive == item.primitive &&
                tail.transparent == item.transparent && tail.block == item.block &&
                item.first == last.first + last.count && tail.stroke_group == item.stroke_group) {
                last.item_count += 1;
                last.count += item.vertex_count;
                continue;
            }
        }
        batches.push_back({i, 1, item.first, item.vertex_count});
    }
}

// ---- GL state ------------------------------------------------------------------------------------

bool UShapeRendererOpenGL_3::canvas_depth_test() const {
    return depth_test_forced || (graphics != nullptr && graphics->depth_test_enabled);
}

void UShapeRendererOpenGL_3::apply_transparency_state(bool transparent) {
    if (transparent == transparent_state) return;
    transparent_state = transparent;
    if (canvas_depth_test()) {
        OGL_enable_depth_test();
    } else {
        OGL_disable_depth_test();
    }
    if (transparent) {
        OGL_disable_depth_write();
        OGL_apply_blend_mode(graphics->get_blend_mode());
    } else {
        OGL_enable_depth_write();
        apply_opaque_blend_state();
    }
}

void UShapeRendererOpenGL_3::apply_opaque_blend_state() {
    const int mode = graphics->get_blend_mode();
    if (OGL_opaque_colour_combines(mode)) {
        OGL_apply_blend_mode(mode);
    } else {
        OGL_set_capability(GL_BLEND, false);
    }
}

bool UShapeRendererOpenGL_3::switch_program(int role) {
    const UniformLocationTable& table = roles.role_uniforms[static_cast<size_t>(role)];
    if (table.program == current_program.program) return false;
    current_program = table;
    OGL_use_program(table.program);
    return true;
}

void UShapeRendererOpenGL_3::upload_role_frame_uniforms(int role) {
    const float w = graphics->framebuffer_width > 0 ? static_cast<float>(graphics->framebuffer_width)
                                                    : graphics->width * static_cast<float>(graphics->pixel_density);
    const float h = graphics->framebuffer_height > 0 ? static_cast<float>(graphics->framebuffer_height)
                                                     : graphics->height * static_cast<float>(graphics->pixel_density);
    upload_frame_uniforms(role, roles.role_uniforms[static_cast<size_t>(role)], flush_view, graphics->projection_matrix,
                          w, h);
}

void UShapeRendererOpenGL_3::make_current(int role) {
    if (switch_program(role)) upload_role_frame_uniforms(role);
}

void UShapeRendererOpenGL_3::upload_flush_uniforms(const Mat4& vp) {
    auto use = [](const UniformLocationTable& t) { OGL_use_program(t.program); };
    auto matrix = [](const UniformLocationTable& t, int entry, const Mat4& m) {
        if (t.usable(entry)) glUniformMatrix4fv(t.location(entry), 1, GL_FALSE, m.data());
    };
    auto unit = [](const UniformLocationTable& t) {
        if (t.usable(UNIFORM_TEXTURE_UNIT)) glUniform1i(t.location(UNIFORM_TEXTURE_UNIT), 0);
    };
    const auto& r = roles.role_uniforms;
    if (counters.lit > 0) {
        for (int role : {SHADER_ROLE_COLOR_LIGHTS, SHADER_ROLE_TEXTURE_LIGHTS}) {
            use(r[role]);
            matrix(r[role], UNIFORM_VIEW_PROJECTION_MATRIX, vp);
            matrix(r[role], UNIFORM_VIEW_MATRIX, flush_view);
            if (role == SHADER_ROLE_TEXTURE_LIGHTS) unit(r[role]);
        }
    }
    if (counters.flat > 0) {
        use(r[SHADER_ROLE_COLOR]);
        matrix(r[SHADER_ROLE_COLOR], UNIFORM_VIEW_PROJECTION_MATRIX, vp);
        use(r[SHADER_ROLE_TEXTURE]);
        matrix(r[SHADER_ROLE_TEXTURE], UNIFORM_VIEW_PROJECTION_MATRIX, vp);
        unit(r[SHADER_ROLE_TEXTURE]);
    }
    if (counters.instanced > 0) {
        // instanced roles take their frame uniforms when they become current
    }
    const int stroke_mode = graphics->stroke_render_mode;
    if (stroke_mode == STROKE_RENDER_MODE_LINE_SHADER && counters.lines >= 1) {
        use(r[SHADER_ROLE_LINE]);
        upload_role_frame_uniforms(SHADER_ROLE_LINE);
    } else if (stroke_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER && counters.lines > 0) {
        use(r[SHADER_ROLE_LINE_BARYCENTRIC]);
        upload_role_frame_uniforms(SHADER_ROLE_LINE_BARYCENTRIC);
    }
    if (graphics->point_render_mode == POINT_RENDER_MODE_POINT_SHADER && counters.points > 0) {
        use(r[SHADER_ROLE_POINT]);
        upload_role_frame_uniforms(SHADER_ROLE_POINT);
    }
}

void UShapeRendererOpenGL_3::apply_bucket_state(int bucket, bool run_empty) {
    const int point_mode  = graphics->point_render_mode;
    const int stroke_mode = graphics->stroke_render_mode;
    switch (bucket) {
        case 0:
            if (run_empty) return;
            OGL_enable_depth_test();
            OGL_enable_depth_write();
            apply_opaque_blend_state();
            return;
        case 1: {
            const bool shader_points = point_mode == POINT_RENDER_MODE_POINT_SHADER ||
                                       point_mode == POINT_RENDER_MODE_GEOMETRY_SHADER;
            if (shader_points || point_mode == POINT_RENDER_MODE_NATIVE || stroke_mode == STROKE_RENDER_MODE_NATIVE ||
                stroke_mode == STROKE_RENDER_MODE_LINE_SHADER || stroke_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER ||
                stroke_mode == STROKE_RENDER_MODE_GEOMETRY_SHADER) {
                OGL_enable_depth_test();
                OGL_enable_depth_write();
                apply_opaque_blend_state();
                if (shader_points) {
                    const int role = point_mode == POINT_RENDER_MODE_POINT_SHADER ? SHADER_ROLE_POINT
                                                                                  : SHADER_ROLE_POINT_GEOMETRY;
                    switch_program(role);
                    upload_role_frame_uniforms(role);
                    OGL_apply_blend_mode(graphics->get_blend_mode());
                }
            }
            return;
        }
        case 2: {
            int role = -1;
            if (stroke_mode == STROKE_RENDER_MODE_LINE_SHADER) role = SHADER_ROLE_LINE;
            if (stroke_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER) role = SHADER_ROLE_LINE_BARYCENTRIC;
            if (stroke_mode == STROKE_RENDER_MODE_GEOMETRY_SHADER) role = SHADER_ROLE_LINE_GEOMETRY;
            if (role < 0) return;
            switch_program(role);
            upload_role_frame_uniforms(role);
            OGL_apply_blend_mode(graphics->get_blend_mode());
            return;
        }
        default:
            OGL_enable_depth_test();
            OGL_disable_depth_write();
            OGL_apply_blend_mode(graphics->get_blend_mode());
            return;
    }
}

void UShapeRendererOpenGL_3::upload_lights(int role, int32_t light_index) {
    if (light_index < 0 || static_cast<size_t>(light_index) >= graphics->light_states.size()) return;
    upload_light_state(roles.role_uniforms[static_cast<size_t>(role)],
                       graphics->light_states[static_cast<size_t>(light_index)]);
}

// ---- drawing ------------------------------------------------------------------------------------------

void UShapeRendererOpenGL_3::draw_batch(const DrawBatch& batch, bool apply_transparency) {
    const DrawItem& item = items[batch.first_item];
    if (item.block != -1) streams.bind_block(item.block);
    stroke_stencil.select(item.stroke_group);
    if (!item.builtin) {
        draw_custom(item);
        return;
    }
    if (batch.count == 0) return;
    if (apply_transparency || item.bucket == 3) apply_transparency_state(item.transparent);
    switch (item.kind) {
        case DRAW_KIND_INSTANCED_COLOR:
        case DRAW_KIND_INSTANCED_TEXTURE: {
            make_current(role_of_kind(item.kind));
            if (item.texture != 0) OGL_bind_texture(item.texture, false);
            const UnitMesh& mesh = item.primitive == GL_TRIANGLE_FAN ? circle_mesh : quad_mesh;
            OGL_bind_vertex_array(mesh.vao);
            streams.bind_instance_attributes(batch.first);
            glDrawArraysInstanced(mesh.mode, 0, static_cast<GLsizei>(mesh.vertex_count),
                                  static_cast<GLsizei>(batch.count));
            ++draw_calls;
            OGL_bind_vertex_array(vao);
            return;
        }
        case DRAW_KIND_OUTLINE_RECT:
        case DRAW_KIND_OUTLINE_ELLIPSE: draw_outlines(item, batch); return;
        case DRAW_KIND_COLOR:
        case DRAW_KIND_TEXTURE:
            switch_program(item.texture != 0 ? SHADER_ROLE_TEXTURE : SHADER_ROLE_COLOR);
            if (item.texture != 0) OGL_bind_texture(item.texture, false);
            break;
        case DRAW_KIND_COLOR_LIGHTS:
        case DRAW_KIND_TEXTURE_LIGHTS: {
            const bool textured = item.texture != 0;
            const int  role     = textured ? SHADER_ROLE_TEXTURE_LIGHTS : SHADER_ROLE_COLOR_LIGHTS;
            switch_program(role);
            if (textured) OGL_bind_texture(item.texture, false);
            int32_t& last = last_light_index[textured ? 1 : 0];
            if (item.light_index != last) {
                upload_lights(role, item.light_index);
                last = item.light_index;
            }
            break;
        }
        case DRAW_KIND_POINT: {
            make_current(SHADER_ROLE_POINT);
            const UniformLocationTable& t = roles.role_uniforms[SHADER_ROLE_POINT];
            if (t.usable(UNIFORM_USE_TEXTURE)) glUniform1i(t.location(UNIFORM_USE_TEXTURE), item.texture != 0 ? 1 : 0);
            OGL_bind_texture(item.texture != 0 ? item.texture : roles.white_texture, false);
            break;
        }
        default: make_current(role_of_kind(item.kind)); break;
    }
    glDrawArrays(item.primitive, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
    ++draw_calls;
}

void UShapeRendererOpenGL_3::draw_outlines(const DrawItem& item, const DrawBatch& batch) {
    const auto program = static_cast<uint32_t>(outline_program->program());
    if (current_program.program != program) {
        current_program         = no_program();
        current_program.program = program;
        OGL_use_program(program);
    }
    if (!outline_uniforms_set) {
        outline_uniforms_set = true;
        // the stroker projects with the canvas's own matrices and size
        Mat4 view_projection{};
        multiply_mat4(view_projection, graphics->projection_matrix, graphics->view_matrix);
        glUniformMatrix4fv(glGetUniformLocation(program, "u_view_projection_matrix"), 1, GL_FALSE,
                           view_projection.data());
        glUniform4f(glGetUniformLocation(program, "u_viewport"), std::trunc(graphics->width),
                    std::trunc(graphics->height), graphics->width, graphics->height);
    }
    const UnitMesh& mesh = item.kind == DRAW_KIND_OUTLINE_ELLIPSE ? ellipse_outline_mesh : rect_outline_mesh;
    OGL_bind_vertex_array(mesh.vao);
    streams.bind_instance_attributes(batch.first);
    glDrawArraysInstanced(GL_TRIANGLES, 0, static_cast<GLsizei>(mesh.vertex_count), static_cast<GLsizei>(batch.count));
    ++draw_calls;
    OGL_bind_vertex_array(vao);
}

void UShapeRendererOpenGL_3::apply_native_size(const UShape& shape) {
    if (shape.kind == POINTS) {
        if (!logged_point_size_range) {
            logged_point_size_range = true;
            glGetFloatv(GL_POINT_SIZE_RANGE, point_size_range);
            console(format_label("native point size range", 39), nf(point_size_range[0], 1), "px :: ",
                    nf(point_size_range[1], 1), "px");
        }
        if (graphics->point_render_mode == POINT_RENDER_MODE_NATIVE) {
            glPointSize(clamp_size(static_cast<float>(graphics->pixel_density) * shape.point_size, point_size_range));
        }
    } else if (is_line_kind(shape.kind) && graphics->stroke_render_mode == STROKE_RENDER_MODE_NATIVE) {
        if (!logged_line_width_range) {
            logged_line_width_range = true;
            glGetFloatv(GL_LINE_WIDTH_RANGE, line_width_range);
            console(format_label("native line width range", 39), nf(line_width_range[0], 1), "px :: ",
                    nf(line_width_range[1], 1), "px");
        }
        glLineWidth(clamp_size(static_cast<float>(graphics->pixel_density) * shape.stroke_weight, line_width_range));
    }
}

void UShapeRendererOpenGL_3::draw_custom(const DrawItem& item) {
    if (graphics == nullptr) return;
    const UShape& shape = *item.shape;
    const bool    uses_block = item.block != -1;
    const int     kind       = shape.kind;
    bool          transparent =
        shape.vertex_buffer != nullptr ? shape.vertex_buffer->transparent : shape.transparent;
    const bool drawable = (kind >= TRIANGLES && kind <= TRIANGLE_FAN) || (kind >= POINTS && kind <= LINE_LOOP);
    if (!drawable && shape.vertex_buffer == nullptr && !warned_render_shape_mode) {
        warned_render_shape_mode = true;
        warning("'", "render_shape", "' :: ",
                "shape mode not supported at this point ... this should never happen ... undefined behavior: ", kind);
    }
    const bool native = kind >= POINTS && kind <= LINE_LOOP;
    if (native) apply_native_size(shape);
    apply_transparency_state(transparent);

    if (shape.shader != nullptr) {
        UniformLocationTable table;
        table.program = shape.shader->program();
        if (table.program != current_program.program) OGL_use_program(table.program);
        current_program = table;
        shape.shader->update_matrices(shape.model_matrix, graphics->view_matrix, graphics->projection_matrix, 0);
        if (shape.lights_enabled && !warned_custom_lights) {
            warned_custom_lights = true;
            warning("'", "render_shape", "' :: ", "custom_shader: lighting currently not supported");
        }
    } else {
        int32_t kind_of_item = kind_of_render_mode(shape.shader_role);
        if (kind_of_item == DRAW_KIND_CUSTOM) kind_of_item = unlit_or_lit_kind(shape);
        const int role = role_of_kind(kind_of_item);
        make_current(role);
        const UniformLocationTable& t = roles.role_uniforms[static_cast<size_t>(role)];
        if (kind_of_item == DRAW_KIND_POINT && t.usable(UNIFORM_USE_TEXTURE)) {
            glUniform1i(t.location(UNIFORM_USE_TEXTURE), shape.texture_id != 0 ? 1 : 0);
        }
        if (!uses_block && t.usable(UNIFORM_MODEL_MATRIX)) {
            glUniformMatrix4fv(t.location(UNIFORM_MODEL_MATRIX), 1, GL_FALSE, shape.model_matrix.data());
        }
        if (shape.lights_enabled) {
            const bool textured = shape.texture_id != 0;
            upload_lights(textured ? SHADER_ROLE_TEXTURE_LIGHTS : SHADER_ROLE_COLOR_LIGHTS, shape.light_index);
            last_light_index[textured ? 1 : 0] = -1;
        }
    }
    if (shape.texture_id != 0) {
        OGL_bind_texture(static_cast<uint32_t>(shape.texture_id), false);
    } else if (shape.shader_role == RENDER_MODE_POINT) {
        OGL_bind_texture(roles.white_texture, false);
    }
    if (shape.vertex_buffer != nullptr) {
        OGL_bind_vertex_array(0);
        shape.vertex_buffer->draw();
        ++draw_calls;
        OGL_bind_vertex_array(vao);
        return;
    }
    if (native) apply_native_size(shape);
    const uint32_t primitive = OGL_get_draw_mode(shape.effective_kind());
    const auto     count     = static_cast<GLsizei>(shape.vertices.size());
    if (transparent && shape.closed_primitive_3d) {
        OGL_set_capability(GL_CULL_FACE, true);
        OGL_set_cull_face_mode(GL_FRONT);
        glDrawArrays(primitive, static_cast<GLint>(item.first), count);
        OGL_set_cull_face_mode(GL_BACK);
        glDrawArrays(primitive, static_cast<GLint>(item.first), count);
        OGL_set_capability(GL_CULL_FACE, false);
        draw_calls += 2;
        return;
    }
    glDrawArrays(primitive, static_cast<GLint>(item.first), count);
    ++draw_calls;
}

} // namespace velumo
