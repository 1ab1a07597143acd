// UShapeRendererOpenGL_3's instanced shapes: a filled rect, ellipse or
// glyph is one instance record over a unit mesh (a quad or a 36-step fan),
// and the stroked outline of a rect or 36-step ellipse one instance of an
// outline mesh that the outline program turns into the stroker's own
// triangles on the GPU, so thousands of them cost one draw call a kind.
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

#include <glad/gl.h>

#include <cmath>

#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3Kinds.h"

namespace velumo {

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

} // namespace velumo
