#pragma once
// The shader roles of the OpenGL shape renderer: compiling the
// built-in programs, the role set-up that caches uniform locations and binds
// the Transforms block, the light upload and the per-role frame uniforms.
//
// ShaderRoles does not own its programs: the shape renderer does (one
// program per role, replaceable with set_shader_program, after which
// setup_roles runs again). The white texture, made once by the first
// set-up, is the roles' own and is deleted by destroy_white_texture.
#include <array>
#include <memory>
#include <string>

#include "velumo/graphics/LightState.h"
#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/UniformLocationTable.h"
#include "velumo/graphics/opengl/BuiltinShaders.h"

namespace velumo {

struct ShaderRoles {
    std::array<PShader*, SHADER_ROLE_COUNT>             programs{}; // not owned
    std::array<UniformLocationTable, SHADER_ROLE_COUNT> role_uniforms;
    uint32_t                                            white_texture = 0;
};

// loadShader: compiles and links one program from GLSL text; null (with the
// sources logged) on failure. The caller owns the result.
PShader* OGL_load_shader(const std::string& vertex_source, const std::string& fragment_source,
                         const std::string& geometry_source = "");
// the built-in program of a role, its sources prefixed with "#version 330 core"
std::unique_ptr<PShader> create_builtin_program(int role);
// the program of the instanced stroke outlines (not a role: the renderer owns it)
std::unique_ptr<PShader> create_outline_program();
std::unique_ptr<PShader> create_present_program();

// caches each role's uniform locations and binds its Transforms block to point 0;
// stops with an error at the first null program
void setup_roles(ShaderRoles& roles);
void destroy_white_texture(ShaderRoles& roles);

// the 12 light uniforms of a lit role (program current) from one light state
void upload_light_state(const UniformLocationTable& table, const LightState& state);

// the frame uniforms of a role (its program current): view, projection and the
// canvas size in pixels (the viewport is (0, 0, width, height))
void upload_frame_uniforms(int role, const UniformLocationTable& table, const Mat4& view, const Mat4& projection,
                           float width, float height);

} // namespace velumo
