#pragma once
// PShader: a linked GLSL program (OpenGL 3.3 core) with what the framework
// keeps about it: the table of standard and lighting uniform locations the
// renderers feed, a map of every other looked-up name, and copies of the
// matrices and texture unit last uploaded, so unchanged values are not sent
// again.
//
// All GPU work goes through the installed GpuBackend (GpuBackend.h); with
// none installed (no usable context) a shader makes no call, and one that is
// destroyed after shutdown releases nothing. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/UniformLocationTable.h"

namespace velumo {

using Mat3 = std::array<float, 9>; // column-major

class PShader {
public:
    bool                                     warn_missing_uniforms = true;
    std::unordered_map<std::string, int32_t> uniform_cache; // -1 included; only grows
    bool                                     in_use  = false;
    UniformLocationTable                     uniforms; // program id and the 22 locations
    bool                                     auto_upload_matrices = true;
    bool                                     matrices_cached      = false;
    Mat4                                     cached_model_matrix      = mat4_identity();
    Mat4                                     cached_view_matrix       = mat4_identity();
    Mat4                                     cached_projection_matrix = mat4_identity();
    int32_t                                  cached_texture_unit      = 0;
    std::string                              name;

    explicit PShader(std::string shader_name);
    PShader(const PShader&)            = delete;
    PShader& operator=(const PShader&) = delete;

    // slots 0, 1: deletes the program when a back end is installed
    virtual ~PShader();
    // slot 2: looks up u_model_matrix, u_view_matrix, u_projection_matrix, u_texture_unit afresh
    virtual void update_uniform_locations();
    // slot 3: uploads what differs from the last upload (nothing while auto_upload_matrices is false)
    virtual void update_matrices(const Mat4& model, const Mat4& view, const Mat4& projection, int texture_unit);

    uint32_t program() const { return uniforms.program; } // 0: none

    // compiles the stages (geometry only when not empty), links; true on success
    bool load(const std::string& vertex_source, const std::string& fragment_source,
              const std::string& geometry_source = "");
    void use();
    void unbind();
    // the cached lookup; -1 without a program
    int32_t uniform_location(const std::string& uniform);
    bool    has_uniform(const std::string& uniform);
    bool    check_uniform_locations() const;

    void set_uniform(const std::string& uniform, int value);
    void set_uniform(const std::string& uniform, int v0, int v1);
    void set_uniform(const std::string& uniform, float value);
    void set_uniform(const std::string& uniform, float v0, float v1);
    void set_uniform(const std::string& uniform, const std::array<float, 2>& value);
    void set_uniform(const std::string& uniform, const std::array<float, 3>& value);
    void set_uniform(const std::string& uniform, const std::array<float, 4>& value);
    void set_uniform(const std::string& uniform, const Mat3& value);
    void set_uniform(const std::string& uniform, const Mat4& value);
    // binds the texture on the unit (also when the uniform is missing), then sets the sampler to the unit
    void set_uniform(const std::string& uniform, uint32_t texture_id, int unit);

private:
    bool    compile_stage(uint32_t stage, const std::string& source, uint32_t& shader);
    // the location a set_uniform form sends to; -1 without a program or for a missing
    // uniform (warned about while warn_missing_uniforms); the int, matrix and texture
    // forms pass invalidates_matrices, so the next update_matrices sends everything
    int32_t location_for_set(const std::string& uniform, bool invalidates_matrices);
};

} // namespace velumo
