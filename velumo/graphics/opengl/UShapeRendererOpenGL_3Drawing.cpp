// UShapeRendererOpenGL_3's draw calls and the GL state around them. Each
// item draws with the state of its kind and the canvas's alone (depth test,
// depth writes, blending), whatever the items before it left, so a picture
// does not depend on where flushes fall. A batch of built-in items is one
// draw call of its role program; a custom-shader, mesh or native item is
// drawn alone (draw_custom), a translucent closed solid twice, back faces
// first.
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

#include <glad/gl.h>

#include <algorithm>

#include "velumo/core/Logging.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/VertexBuffer.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3Kinds.h"

namespace velumo {

namespace {

// These flags belong to the process, not to a renderer: each warning or range report comes out
// once however many flushes or renderers there are. The two range flags also guard the GL query
// itself.
bool warned_render_shape_mode  = false;
bool warned_custom_lights      = false;
bool logged_point_size_range   = false;
bool logged_line_width_range   = false;
// Both ranges hold 1 to 1 until apply_native_size has asked GL for the real limits, which it does
// before its first clamp with either of them.
float point_size_range[2]      = {1.0f, 1.0f};
float line_width_range[2]      = {1.0f, 1.0f};

// Holds value within range[0] to range[1]: with a range of 1 to 64, 0.5 becomes 1, 100 becomes 64
// and 7 stays 7.
float clamp_size(float value, const float range[2]) {
    if (value < range[0]) return range[0];
    return std::min(value, range[1]);
}

} // namespace

// ---- GL state ------------------------------------------------------------------------------------

bool UShapeRendererOpenGL_3::canvas_depth_test() const {
    // draw_sorted sets depth_test_forced while it draws a non-empty bucket 3, whose items are
    // depth tested even if the canvas has the test off. Without the force, the first
    // apply_transparency_state that changes state there would go back to the canvas's setting.
    return depth_test_forced || (graphics != nullptr && graphics->depth_test_enabled);
}

// Sets depth test, depth writes and blending together, but only when the flag changes. GL state
// set elsewhere, as apply_bucket_state does, goes unnoticed here. To force the state, store the
// opposite flag first: draw_submission_order sets transparent_state to true and then asks for
// false.
void UShapeRendererOpenGL_3::apply_transparency_state(bool transparent) {
    if (transparent == transparent_state) return;
    transparent_state = transparent;
    if (canvas_depth_test()) {
        OGL_enable_depth_test();
    } else {
        OGL_disable_depth_test();
    }
    // A transparent item leaves no depth behind, so an item drawn later and lying farther away
    // still shows through it.
    if (transparent) {
        OGL_disable_depth_write();
        OGL_apply_blend_mode(graphics->get_blend_mode());
    } else {
        OGL_enable_depth_write();
        apply_opaque_blend_state();
    }
}

// An opaque item needs blending only when the blend mode combines even opaque colours with what is
// under them; in the other modes the colour simply replaces it, so blending is switched off.
void UShapeRendererOpenGL_3::apply_opaque_blend_state() {
    const int mode = graphics->get_blend_mode();
    if (OGL_opaque_colour_combines(mode)) {
        OGL_apply_blend_mode(mode);
    } else {
        OGL_set_capability(GL_BLEND, false);
    }
}

// Returns true only when another program was bound. The whole table is kept in current_program,
// but the comparison is by program alone, so whoever binds a program without recording it here
// leaves this check out of step with GL.
bool UShapeRendererOpenGL_3::switch_program(int role) {
    const UniformLocationTable& table = roles.role_uniforms[static_cast<size_t>(role)];
    if (table.program == current_program.program) return false;
    current_program = table;
    OGL_use_program(table.program);
    return true;
}

// The framebuffer's own size in pixels is preferred; while it is 0 the canvas size times the pixel
// density stands in, so an 800 wide canvas at density 2 gives 1600. The role's program must
// already be current, since plain glUniform calls write to the program in use.
void UShapeRendererOpenGL_3::upload_role_frame_uniforms(int role) {
    const float w = graphics->framebuffer_width > 0 ? static_cast<float>(graphics->framebuffer_width)
                                                    : graphics->width * static_cast<float>(graphics->pixel_density);
    const float h = graphics->framebuffer_height > 0 ? static_cast<float>(graphics->framebuffer_height)
                                                     : graphics->height * static_cast<float>(graphics->pixel_density);
    upload_frame_uniforms(role, roles.role_uniforms[static_cast<size_t>(role)], flush_view, graphics->projection_matrix,
                          w, h);
}

// Frame uniforms go up only on a change of program, so a run of batches of one role uploads them
// once. A role that comes back after another one gets them again.
void UShapeRendererOpenGL_3::make_current(int role) {
    if (switch_program(role)) upload_role_frame_uniforms(role);
}

// Runs once per flush, before the first part is drawn. The flat and lit programs get their
// matrices here and nowhere else in the built-in path: draw_batch uses plain switch_program for
// them, and relies on uniform values staying with a program while others are in use. The programs
// are bound without touching current_program, which still holds no program after
// reset_flush_state, so the first switch_program binds again.
void UShapeRendererOpenGL_3::upload_flush_uniforms(const Mat4& vp) {
    auto use = [](const UniformLocationTable& t) { OGL_use_program(t.program); };
    auto matrix = [](const UniformLocationTable& t, int entry, const Mat4& m) {
        if (t.usable(entry)) glUniformMatrix4fv(t.location(entry), 1, GL_FALSE, m.data());
    };
    // A sampler uniform takes the index of a texture unit, not a texture name, so 0 means the
    // first unit whatever texture is bound later.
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

// draw_sorted calls this for buckets 0 to 3 in turn, for empty ones too, and the order matters:
// bucket 2 sets no depth state of its own and goes on with what bucket 1's turn left.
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
            // The stroke modes are tested along with the point modes because the lines of bucket 2
            // depend on the depth state set here, even when there are no points to draw.
            if (shader_points || point_mode == POINT_RENDER_MODE_NATIVE || stroke_mode == STROKE_RENDER_MODE_NATIVE ||
                stroke_mode == STROKE_RENDER_MODE_LINE_SHADER || stroke_mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER ||
                stroke_mode == STROKE_RENDER_MODE_GEOMETRY_SHADER) {
                OGL_enable_depth_test();
                OGL_enable_depth_write();
                apply_opaque_blend_state();
                if (shader_points) {
                    const int role = point_mode == POINT_RENDER_MODE_POINT_SHADER ? SHADER_ROLE_POINT
                                                                                  : SHADER_ROLE_POINT_GEOMETRY;
                    // The uniforms are uploaded whether or not the program changed. The
                    // make_current in draw_batch then finds the program in place and uploads
                    // nothing more.
                    switch_program(role);
                    upload_role_frame_uniforms(role);
                    // Replaces the opaque blending set just above: points drawn by a shader use
                    // the canvas's blend mode even when they are opaque.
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
            // Native lines have no role here; they keep the opaque state of bucket 1's turn, and
            // draw_custom picks their program item by item.
            if (role < 0) return;
            switch_program(role);
            upload_role_frame_uniforms(role);
            OGL_apply_blend_mode(graphics->get_blend_mode());
            return;
        }
        // Bucket 3 is sorted far to near. Its items are tested against the depth of the opaque
        // ones but write none, so they cannot hide each other.
        default:
            OGL_enable_depth_test();
            OGL_disable_depth_write();
            OGL_apply_blend_mode(graphics->get_blend_mode());
            return;
    }
}

void UShapeRendererOpenGL_3::upload_lights(int role, int32_t light_index) {
    // An index of -1 (no lights) or one past the end of the list uploads nothing, and the program
    // keeps the lights it had.
    if (light_index < 0 || static_cast<size_t>(light_index) >= graphics->light_states.size()) return;
    upload_light_state(roles.role_uniforms[static_cast<size_t>(role)],
                       graphics->light_states[static_cast<size_t>(light_index)]);
}

// ---- drawing ------------------------------------------------------------------------------------------

void UShapeRendererOpenGL_3::draw_batch(const DrawBatch& batch, bool apply_transparency) {
    // The first item speaks for the whole batch, because build_batches joins only built-in items
    // that agree in kind, texture, light, primitive, block, bucket, transparency and stroke group.
    const DrawItem& item = items[batch.first_item];
    if (item.block != -1) streams.bind_block(item.block);
    stroke_stencil.select(item.stroke_group);
    if (!item.builtin) {
        draw_custom(item);
        return;
    }
    // This test must stay below the custom branch: new_item gives a mesh shape a vertex count of
    // 0, and it still has to be drawn. A built-in item gets here with 0 when, say, 2 vertices are
    // rounded down to whole triangles.
    if (batch.count == 0) return;
    // In a sorted flush, buckets 0 to 2 keep the state apply_bucket_state gave them; only bucket 3
    // switches batch by batch.
    if (apply_transparency || item.bucket == 3) apply_transparency_state(item.transparent);
    switch (item.kind) {
        case DRAW_KIND_INSTANCED_COLOR:
        case DRAW_KIND_INSTANCED_TEXTURE: {
            make_current(role_of_kind(item.kind));
            if (item.texture != 0) OGL_bind_texture(item.texture, false);
            const UnitMesh& mesh = item.primitive == GL_TRIANGLE_FAN ? circle_mesh : quad_mesh;
            // The mesh's vertex array must be bound before the instance attributes are set,
            // because GL stores attribute pointers in the array bound at the time.
            OGL_bind_vertex_array(mesh.vao);
            streams.bind_instance_attributes(batch.first);
            // For this kind batch.count is the number of instances; the vertices of each one come
            // from the unit mesh.
            glDrawArraysInstanced(mesh.mode, 0, static_cast<GLsizei>(mesh.vertex_count),
                                  static_cast<GLsizei>(batch.count));
            ++draw_calls;
            // The flush loops bind vao once per part, so a branch that binds another array has to
            // put it back for the batches that follow.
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
            // One slot per lit program, 0 for plain colour and 1 for textured, since each program
            // keeps its own light uniforms. Batches with lights 2, 2 and 3 in one program upload
            // twice.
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
            // An untextured point gets the white texture, so that the texture of an earlier batch
            // does not stay bound for it.
            OGL_bind_texture(item.texture != 0 ? item.texture : roles.white_texture, false);
            break;
        }
        default: make_current(role_of_kind(item.kind)); break;
    }
    // Joined items lie end to end in the stream: two triangles at 30 and 33 become one call from
    // 30 with a count of 6.
    glDrawArrays(item.primitive, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
    ++draw_calls;
}

// Sizes are scaled to pixels and then clamped: a weight of 3 at density 2 asks for 6 pixels. The
// clamp also matters for tiny values, as GL rejects a width or size of 0 or less.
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

// Takes the items that are not built-in and sets everything up from the shape itself, in an order
// that has to hold: transparency state, program, uniforms, texture, then the draw.
void UShapeRendererOpenGL_3::draw_custom(const DrawItem& item) {
    if (graphics == nullptr) return;
    const UShape& shape = *item.shape;
    const bool    uses_block = item.block != -1;
    const int     kind       = shape.kind;
    bool          transparent =
        shape.vertex_buffer != nullptr ? shape.vertex_buffer->transparent : shape.transparent;
    // Relies on the order of the kind constants: the triangle kinds and the point and line kinds
    // must each stay one unbroken range.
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
        // This table carries the program number and no uniform locations. Recording it as current
        // makes the next built-in role see a different program, bind its own and, through
        // make_current, upload its frame uniforms again.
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
        // The render mode decides the role first; only a shape without a built-in mode is sorted
        // into flat or lit, textured or not.
        int32_t kind_of_item = kind_of_render_mode(shape.shader_role);
        if (kind_of_item == DRAW_KIND_CUSTOM) kind_of_item = unlit_or_lit_kind(shape);
        const int role = role_of_kind(kind_of_item);
        make_current(role);
        const UniformLocationTable& t = roles.role_uniforms[static_cast<size_t>(role)];
        if (kind_of_item == DRAW_KIND_POINT && t.usable(UNIFORM_USE_TEXTURE)) {
            glUniform1i(t.location(UNIFORM_USE_TEXTURE), shape.texture_id != 0 ? 1 : 0);
        }
        // The model matrix goes up as a uniform only for an item that has no block bound by
        // draw_batch.
        if (!uses_block && t.usable(UNIFORM_MODEL_MATRIX)) {
            glUniformMatrix4fv(t.location(UNIFORM_MODEL_MATRIX), 1, GL_FALSE, shape.model_matrix.data());
        }
        if (shape.lights_enabled) {
            const bool textured = shape.texture_id != 0;
            upload_lights(textured ? SHADER_ROLE_TEXTURE_LIGHTS : SHADER_ROLE_COLOR_LIGHTS, shape.light_index);
            // Forgets the recorded light, because this upload bypassed the check in draw_batch.
            // After a batch with light 2 and a custom item with light 5, another batch with light
            // 2 would otherwise skip its upload and be lit by 5.
            last_light_index[textured ? 1 : 0] = -1;
        }
    }
    if (shape.texture_id != 0) {
        OGL_bind_texture(static_cast<uint32_t>(shape.texture_id), false);
    } else if (shape.shader_role == RENDER_MODE_POINT) {
        OGL_bind_texture(roles.white_texture, false);
    }
    if (shape.vertex_buffer != nullptr) {
        // With no array bound, attribute calls made during the mesh's draw cannot alter vao, which
        // the following items need intact and bound again.
        OGL_bind_vertex_array(0);
        shape.vertex_buffer->draw();
        ++draw_calls;
        OGL_bind_vertex_array(vao);
        return;
    }
    if (native) apply_native_size(shape);
    const uint32_t primitive = OGL_get_draw_mode(shape.effective_kind());
    const auto     count     = static_cast<GLsizei>(shape.vertices.size());
    // Depth writes are off for a transparent item, so the drawing order alone decides how its
    // faces blend: culling the front faces first puts the far side down, and the second call lays
    // the near side over it. Culling is switched off again so that later items show both faces.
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
