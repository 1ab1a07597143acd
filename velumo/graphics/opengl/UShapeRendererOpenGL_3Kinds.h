#pragma once
// The small mappings the parts of UShapeRendererOpenGL_3 share: which role
// program draws a draw kind, which kind a prepared shape's render mode or
// lighting and texture give, and the "no program yet" table that makes the
// next program switch happen. Only the renderer's own files include this.
#include <chrono>
#include <cstdint>

#include "velumo/graphics/UShape.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

namespace velumo {

inline int64_t now_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline bool is_line_kind(int kind) { return kind >= LINES && kind <= LINE_LOOP; }

// the role that draws a prepared stroke or point shape (UShape::shader_role 1-5)
inline int32_t kind_of_render_mode(uint8_t render_mode) {
    switch (render_mode) {
        case RENDER_MODE_LINE: return DRAW_KIND_LINE;
        case RENDER_MODE_POINT: return DRAW_KIND_POINT;
        case RENDER_MODE_LINE_BARYCENTRIC: return DRAW_KIND_LINE_BARYCENTRIC;
        case RENDER_MODE_LINE_GEOMETRY: return DRAW_KIND_LINE_GEOMETRY;
        case RENDER_MODE_POINT_GEOMETRY: return DRAW_KIND_POINT_GEOMETRY;
        default: return DRAW_KIND_CUSTOM;
    }
}

inline int role_of_kind(int32_t kind) {
    static constexpr int ROLES[11] = {SHADER_ROLE_INSTANCED_COLOR, SHADER_ROLE_INSTANCED_TEXTURE,
                                      SHADER_ROLE_COLOR,           SHADER_ROLE_TEXTURE,
                                      SHADER_ROLE_COLOR_LIGHTS,    SHADER_ROLE_TEXTURE_LIGHTS,
                                      SHADER_ROLE_POINT,           SHADER_ROLE_POINT_GEOMETRY,
                                      SHADER_ROLE_LINE,            SHADER_ROLE_LINE_BARYCENTRIC,
                                      SHADER_ROLE_LINE_GEOMETRY};
    return kind >= 0 && kind < 11 ? ROLES[kind] : -1;
}

inline int32_t unlit_or_lit_kind(const UShape& shape) {
    const bool textured = shape.texture_id != 0;
    if (shape.lights_enabled) return textured ? DRAW_KIND_TEXTURE_LIGHTS : DRAW_KIND_COLOR_LIGHTS;
    return textured ? DRAW_KIND_TEXTURE : DRAW_KIND_COLOR;
}

inline UniformLocationTable no_program() {
    UniformLocationTable table;
    table.program = static_cast<uint32_t>(-1);
    return table;
}

} // namespace velumo
