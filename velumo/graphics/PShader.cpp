// PShader: compile, link, make current and feed a program through the
// installed GpuBackend. Redundant uploads are skipped two ways: program,
// texture-unit and texture binds by the back end's state cache, matrices and
// the texture unit by the copies kept here (matrices_cached).
#include "velumo/graphics/PShader.h"

#include <utility>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/ProgramReads.h"

namespace velumo {

namespace {

void warn_missing(const std::string& uniform) {
    warning("shader uniform '", uniform,
            "' was not found or is not used. this might be intentional or maybe the uniform name is misspelled.");
}

// elements compared as floats: a NaN always differs
bool same_matrix(const Mat4& a, const Mat4& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        // 0.0 and -0.0 count as equal here, so a change of zero's sign alone causes no upload.
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

} // namespace

// Stores the name and makes no GPU object; load creates the program.
PShader::PShader(std::string shader_name) : name(std::move(shader_name)) {}

// The back end may already be gone when a shader is destroyed, and the program is then left alone.
PShader::~PShader() {
    GpuBackend* gpu = gpu_backend();
    if (gpu != nullptr && uniforms.program != 0) gpu->delete_program(uniforms.program);
}

// Expects a back end, which load has checked. The handle is written to shader even when compiling
// fails, so that load can delete it. If no shader could be created, the logged text is empty.
bool PShader::compile_stage(uint32_t stage, const std::string& source, uint32_t& shader) {
    GpuBackend* gpu = gpu_backend();
    shader          = gpu->create_shader(stage);
    std::string log;
    if (shader != 0 && gpu->compile_shader(shader, source, log)) return true;
    error("Shader Compilation Error (Type: ", stage, ")\n", log);
    return false;
}

// Compiles the stages, links them and looks up the built-in uniform locations. On failure the
// program is 0, the state in which the other methods do nothing or return -1 or false. A previous
// program is deleted before the new sources are tried, so a failed reload does not keep the old
// one.
bool PShader::load(const std::string& vertex_source, const std::string& fragment_source,
                   const std::string& geometry_source) {
    // A new program holds none of the values sent to the old one, so the next update_matrices must
    // send everything again.
    matrices_cached = false;
    GpuBackend* gpu = gpu_backend();
    if (gpu == nullptr) {
        error("'", "PShader::load", "' :: ", "no GPU context: shader '", name, "' not compiled");
        return false;
    }
    if (uniforms.program != 0) { // loading again replaces the program and forgets its locations
        gpu->delete_program(uniforms.program);
        uniforms = UniformLocationTable{};
        uniform_cache.clear();
    }
    std::vector<uint32_t> shaders;
    bool                  compiled = true;
    uint32_t              shader   = 0;
    // The &= does not short-circuit, so later stages are still compiled after a failure and their
    // errors are logged in the same run.
    compiled &= compile_stage(SHADER_STAGE_VERTEX, vertex_source, shader);
    shaders.push_back(shader);
    compiled &= compile_stage(SHADER_STAGE_FRAGMENT, fragment_source, shader);
    shaders.push_back(shader);
    if (!geometry_source.empty()) {
        compiled &= compile_stage(SHADER_STAGE_GEOMETRY, geometry_source, shader);
        shaders.push_back(shader);
    }
    // linking takes place even when a stage failed, so the linker's view is logged too
    uniforms.program = gpu->create_program();
    for (uint32_t s : shaders) {
        if (s != 0 && uniforms.program != 0) gpu->attach_shader(uniforms.program, s);
    }
    std::string log;
    bool        linked = uniforms.program != 0 && gpu->link_program(uniforms.program, log);
    if (!linked) error("Shader Linking Error\n", log);
    // Done before the result is examined, so the stage objects are released on success and on
    // failure alike.
    for (uint32_t s : shaders) {
        if (s != 0) gpu->delete_shader(s);
    }
    // Both flags are needed: a link that succeeds without a failed stage still counts as a failed
    // load.
    if (compiled && linked) {
        update_uniform_locations();
        return true;
    }
    if (uniforms.program != 0) gpu->delete_program(uniforms.program);
    uniforms.program = 0;
    return false;
}

// Fills the table that update_matrices reads. It has to run again after each link, because
// locations belong to one linked program.
void PShader::update_uniform_locations() {
    GpuBackend* gpu = gpu_backend();
    if (gpu == nullptr || uniforms.program == 0) return;
    for (int entry : {UNIFORM_MODEL_MATRIX, UNIFORM_VIEW_MATRIX, UNIFORM_PROJECTION_MATRIX, UNIFORM_TEXTURE_UNIT}) {
        uniforms.location(entry) = gpu->uniform_location(uniforms.program, uniforms.entries[entry].name);
    }
}

// in_use is set only if there is a program to bind; without one, the program bound before stays.
void PShader::use() {
    GpuBackend* gpu = gpu_backend();
    if (gpu == nullptr || uniforms.program == 0) return;
    gpu->use_program(uniforms.program);
    in_use = true;
}

void PShader::unbind() {
    GpuBackend* gpu = gpu_backend();
    if (gpu != nullptr) gpu->use_program(0);
    in_use = false;
}

// Looks the name up once and remembers the answer, -1 included, so a missing name is warned about
// once here until load clears the cache.
int32_t PShader::uniform_location(const std::string& uniform) {
    GpuBackend* gpu = gpu_backend();
    if (gpu == nullptr || uniforms.program == 0) return -1;
    auto found = uniform_cache.find(uniform);
    if (found != uniform_cache.end()) return found->second;
    const int32_t location = gpu->uniform_location(uniforms.program, uniform.c_str());
    if (location < 0) warn_missing(uniform); // first lookup only, whatever warn_missing_uniforms says
    uniform_cache.emplace(uniform, location);
    return location;
}

// Asks the back end on each call and leaves uniform_cache alone. With warn_missing_uniforms on, a
// missing name is warned about every time.
bool PShader::has_uniform(const std::string& uniform) {
    GpuBackend* gpu = gpu_backend();
    if (gpu == nullptr || uniforms.program == 0) return false;
    if (gpu->uniform_location(uniforms.program, uniform.c_str()) != -1) return true;
    if (warn_missing_uniforms) warn_missing(uniform);
    return false;
}

bool PShader::check_uniform_locations() const { return velumo::check_uniform_locations(name, uniforms); }

// The common first half of the setters: lets waiting shapes be handled, makes the program current,
// then finds the location. A result of 0 or more also proves that a back end exists, which is why
// the setters use gpu_backend() without a test. The program stays current afterwards, though
// in_use is not touched.
int32_t PShader::location_for_set(const std::string& uniform, bool invalidates_matrices) {
    GpuBackend* gpu = gpu_backend();
    if (gpu == nullptr || uniforms.program == 0) return -1;
    // shapes waiting to be drawn with this program keep the uniforms it had when they were drawn; the value is
    // then sent to this program, whichever the drawing left in use
    program_will_change(uniforms.program);
    gpu->use_program(uniforms.program);
    // The name may be one of the built-in uniforms. Its value would then differ from the copy kept
    // here, and update_matrices could skip an upload that is needed.
    if (invalidates_matrices) matrices_cached = false;
    // Checked before uniform_location, whose own warning ignores warn_missing_uniforms. With that
    // flag off, a missing name therefore stays silent.
    if (gpu->uniform_location(uniforms.program, uniform.c_str()) == -1) {
        if (warn_missing_uniforms) warn_missing(uniform);
        return -1;
    }
    return uniform_location(uniform);
}

// A single int may set the built-in texture unit, so the cached copies are dropped. The two-int
// form cannot, and keeps them.
void PShader::set_uniform(const std::string& uniform, int value) {
    const int32_t location = location_for_set(uniform, true);
    if (location < 0) return;
    const int32_t values[1] = {value};
    gpu_backend()->uniform_ints(location, 1, values);
}

void PShader::set_uniform(const std::string& uniform, int v0, int v1) {
    const int32_t location = location_for_set(uniform, false);
    if (location < 0) return;
    const int32_t values[2] = {v0, v1};
    gpu_backend()->uniform_ints(location, 2, values);
}

void PShader::set_uniform(const std::string& uniform, float value) {
    const int32_t location = location_for_set(uniform, false);
    if (location >= 0) gpu_backend()->uniform_floats(location, 1, &value);
}

void PShader::set_uniform(const std::string& uniform, float v0, float v1) {
    set_uniform(uniform, std::array<float, 2>{v0, v1});
}

void PShader::set_uniform(const std::string& uniform, const std::array<float, 2>& value) {
    const int32_t location = location_for_set(uniform, false);
    if (location >= 0) gpu_backend()->uniform_floats(location, 2, value.data());
}

void PShader::set_uniform(const std::string& uniform, const std::array<float, 3>& value) {
    const int32_t location = location_for_set(uniform, false);
    if (location >= 0) gpu_backend()->uniform_floats(location, 3, value.data());
}

void PShader::set_uniform(const std::string& uniform, const std::array<float, 4>& value) {
    const int32_t location = location_for_set(uniform, false);
    if (location >= 0) gpu_backend()->uniform_floats(location, 4, value.data());
}

void PShader::set_uniform(const std::string& uniform, const Mat3& value) {
    const int32_t location = location_for_set(uniform, false);
    if (location >= 0) gpu_backend()->uniform_matrix3(location, value.data());
}

// May overwrite the model, view or projection matrix by name, so it drops the cached copies as
// well.
void PShader::set_uniform(const std::string& uniform, const Mat4& value) {
    const int32_t location = location_for_set(uniform, true);
    if (location >= 0) gpu_backend()->uniform_matrix4(location, value.data());
}

// Binds the texture to the unit and sends the unit's number, not the texture id, to the uniform:
// texture 12 on unit 3 sends 3. An unsigned first value selects this overload; two plain ints
// select the one that sends a pair.
void PShader::set_uniform(const std::string& uniform, uint32_t texture_id, int unit) {
    GpuBackend* gpu = gpu_backend();
    if (gpu == nullptr || uniforms.program == 0) return;
    // Must come before the bind, because location_for_set makes the same call only after the
    // unit's texture has been replaced.
    program_will_change(uniforms.program); // the unit's texture is read by the shapes that wait with it
    gpu->bind_texture_on_unit(unit, texture_id); // bound whether or not the uniform exists
    const int32_t location = location_for_set(uniform, true);
    if (location < 0) return;
    const int32_t values[1] = {unit};
    gpu->uniform_ints(location, 1, values);
}

// Sends just the built-in values that differ from the last call. It does not bind the program, so
// the caller must have made it current, or the values would reach another one. With
// auto_upload_matrices off, the cached copies stay as they were.
void PShader::update_matrices(const Mat4& model, const Mat4& view, const Mat4& projection, int texture_unit) {
    if (!auto_upload_matrices) return;
    GpuBackend* gpu = gpu_backend();
    if (gpu != nullptr && uniforms.program != 0) {
        const std::pair<int, const Mat4*> uploads[3] = {{UNIFORM_MODEL_MATRIX, &model},
                                                        {UNIFORM_VIEW_MATRIX, &view},
                                                        {UNIFORM_PROJECTION_MATRIX, &projection}};
        // Must keep the same order as uploads, since one index walks both arrays.
        const Mat4* cached[3] = {&cached_model_matrix, &cached_view_matrix, &cached_projection_matrix};
        for (int i = 0; i < 3; ++i) {
            if (!uniforms.usable(uploads[i].first)) continue;
            // If the camera stands still and one object moves, the model matrix alone is sent.
            // With matrices_cached false, each usable matrix is sent without comparing.
            if (!matrices_cached || !same_matrix(*uploads[i].second, *cached[i])) {
                gpu->uniform_matrix4(uniforms.location(uploads[i].first), uploads[i].second->data());
            }
        }
        if (uniforms.usable(UNIFORM_TEXTURE_UNIT) && (!matrices_cached || texture_unit != cached_texture_unit)) {
            const int32_t values[1] = {texture_unit};
            gpu->uniform_ints(uniforms.location(UNIFORM_TEXTURE_UNIT), 1, values);
        }
    }
    // Stored even when there was no program to send to. That does no harm to a program loaded
    // later, because load clears matrices_cached.
    cached_model_matrix      = model;
    cached_view_matrix       = view;
    cached_projection_matrix = projection;
    cached_texture_unit      = texture_unit;
    matrices_cached          = true;
}

} // namespace velumo
