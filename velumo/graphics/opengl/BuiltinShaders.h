#pragma once
// The eleven shader roles of the OpenGL shape renderer and their built-in
// GLSL sources, plus the present program.
//
// Sources are GLSL 330 core bodies without the "#version 330 core" line:
// with_glsl_header adds it, and loadShader adds nothing. Programs fed from
// the vertex stream read the 64-byte Vertex at locations 0 to 5 and pick
// their model matrix per vertex: u_model_matrix for transform id 0, else
// entry id - 1 of the std140 block `Transforms` (mat4 uModel[256]) at uniform
// binding point 0. Every uniform a role's set-up looks up is used by its
// source, so no location is optimised away.
#include <string>

namespace velumo {

enum ShaderRole : int {
    SHADER_ROLE_COLOR             = 0,
    SHADER_ROLE_TEXTURE           = 1,
    SHADER_ROLE_COLOR_LIGHTS      = 2,
    SHADER_ROLE_TEXTURE_LIGHTS    = 3,
    SHADER_ROLE_POINT             = 4,
    SHADER_ROLE_LINE              = 5,
    SHADER_ROLE_LINE_BARYCENTRIC  = 6,
    SHADER_ROLE_LINE_GEOMETRY     = 7,
    SHADER_ROLE_POINT_GEOMETRY    = 8,
    SHADER_ROLE_INSTANCED_COLOR   = 9,
    SHADER_ROLE_INSTANCED_TEXTURE = 10,
};
inline constexpr int SHADER_ROLE_COUNT = 11;

inline constexpr int TRANSFORMS_BINDING_POINT = 0;
inline constexpr int TRANSFORMS_PER_BLOCK     = 256;
inline constexpr int TRANSFORMS_BLOCK_BYTES   = 16384; // 256 mat4

struct ShaderSources {
    const char* vertex;
    const char* fragment;
    const char* geometry; // "" when the role has no geometry stage
};

const char*   shader_role_name(int role); // "color" ... "instanced_texture"; "" out of range
ShaderSources builtin_shader_sources(int role);
// the stroked outline of an instanced rect or ellipse (closed, bevel or no joins), drawn from the unit meshes
// of the outline and the instance records; uniforms u_view_projection_matrix and u_viewport
ShaderSources outline_shader_sources();
ShaderSources present_shader_sources(); // samples u_texture_unit over the whole target; u_flip_y
std::string   with_glsl_header(const char* body); // "#version 330 core\n" + body; "" stays ""

} // namespace velumo
