// UShapeRendererOpenGL_3 (see the header): its set-up (role programs, the
// vertex array, the unit meshes of instanced shapes), taking shapes in with a
// copy of their vertices in a list of the pool's, and the frame statistics.
// The flush and its items are in UShapeRendererOpenGL_3Batching.cpp, boxes
// and layers in ...Layers.cpp, stroke groups in ...StrokeGroups.cpp,
// instanced shapes in ...Instanced.cpp, GL state and draw calls in
// ...Drawing.cpp.
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

#include <glad/gl.h>

#include <cmath>
#include <string>
#include <utility>

#include "velumo/core/Logging.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3Kinds.h"

namespace velumo {

namespace {

bool warned_null_shader = false;

// a submitted record's box is the converter's to set: what a caller left there is not trusted
void forget_canvas_box(UShape& shape) {
    shape.canvas_box[0] = shape.canvas_box[1] = 0.0f;
    shape.canvas_box[2] = shape.canvas_box[3] = -1.0f;
}

} // namespace

UShapeRendererOpenGL_3::UShapeRendererOpenGL_3()
    : current_program(no_program()), last_frame_time(now_nanoseconds()), texture_reads([this] { flush_keeping_bindings(); }),
      program_reads([this] { flush_keeping_bindings(); }) {
    for (UniformLocationTable& table : roles.role_uniforms) table.program = 0;
}

// Called from inside whatever is about to change a texture (an image upload, another canvas's draw, a pixel
// operation halfway through its own bindings) or from a shape that comes under another render state. The batch
// is drawn into its own target, and the caller gets back the target, framebuffers, viewport and program it had
// bound, so its next GL call lands where it meant.
void UShapeRendererOpenGL_3::flush_keeping_bindings() {
    if (graphics == nullptr) return;
    PGraphicsOpenGL* target = OGL_current_target;
    GLint            read_framebuffer = 0;
    GLint            draw_framebuffer = 0;
    GLint            program          = 0;
    GLint            viewport[4]      = {0, 0, 0, 0};
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VIEWPORT, viewport);
    graphics->flush();
    OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, static_cast<uint32_t>(read_framebuffer));
    OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, static_cast<uint32_t>(draw_framebuffer));
    OGL_set_viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    OGL_use_program(static_cast<uint32_t>(program));
    OGL_current_target = target;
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
    if (graphics != nullptr) {
        const RenderState now = RenderState::of(*graphics);
        if (!shapes.empty() && now != batch_state) draw_waiting_before(*shape);
        batch_state = now;
    }
    if (lists_hold_last_flush) recycle_flush_lists();
    count_shape(counters, *shape);
    if (shape->texture_id > 0) texture_reads.note(static_cast<uint32_t>(shape->texture_id));
    if (shape->shader != nullptr) program_reads.note(shape->shader->program());
    if (shape->instance_kind != INSTANCE_NONE) {
        shapes.push_back(*shape);
        forget_canvas_box(shapes.back());
        return;
    }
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

void UShapeRendererOpenGL_3::count_shape(Counters& into, const UShape& shape) {
    into.total += 1;
    if (shape.instance_kind != INSTANCE_NONE) {
        into.opaque += 1;
        into.instanced += 1;
        if (shape.texture_id != 0) into.textured += 1;
        return;
    }
    if (shape.transparent) {
        into.transparent += 1;
    } else {
        into.opaque += 1;
    }
    if (shape.lights_enabled) {
        into.lit += 1;
    } else {
        into.flat += 1;
    }
    if (shape.texture_id != 0) into.textured += 1;
    if (shape.kind == POINTS) into.points += 1;
    if (is_line_kind(shape.kind)) into.lines += 1;
    into.vertices += shape.vertices.size();
}

void UShapeRendererOpenGL_3::Counters::take_away(const Counters& shapes) {
    total -= shapes.total, flat -= shapes.flat, lit -= shapes.lit, transparent -= shapes.transparent;
    opaque -= shapes.opaque, instanced -= shapes.instanced, textured -= shapes.textured;
    points -= shapes.points, lines -= shapes.lines, vertices -= shapes.vertices;
}

// The canvas's flush forgets the light states of the shapes it drew; the record that waits to be taken in keeps
// its own, as the first of the next batch's.
void UShapeRendererOpenGL_3::draw_waiting_before(UShape& shape) {
    const bool lit = shape.lights_enabled && shape.light_index >= 0 &&
                     static_cast<size_t>(shape.light_index) < graphics->light_states.size();
    LightState light;
    if (lit) light = graphics->light_states[static_cast<size_t>(shape.light_index)];
    flush_keeping_bindings();
    if (lit) {
        graphics->light_states.push_back(light);
        shape.light_index = static_cast<int32_t>(graphics->light_states.size() - 1);
    }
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
    // What an input callback drew between frames waits for this frame's first flush, which gives the programs
    // their view and projection only for the kinds the counters hold: those shapes count in the frame that draws
    // them, not in the one before.
    Counters waiting;
    for (const UShape& shape : shapes) count_shape(waiting, shape);
    counters.take_away(waiting);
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
    counters                = waiting;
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

} // namespace velumo
