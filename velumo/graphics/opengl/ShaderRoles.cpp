/*
 * Compiles the built-in shader programs and prepares the role table that the shape renderer draws
 * with. The create functions hand out owned programs. Once raw pointers to them fill
 * roles.programs, setup_roles looks up each role's uniform locations from the static list in
 * role_setups and attaches its uniform block. The two upload functions then write light and frame
 * values through those cached tables, skipping entries that are not usable. Calls to glUniform act
 * on the current program, so a role's program has to be current before either upload runs.
 */
#include "velumo/graphics/opengl/ShaderRoles.h"

#include <glad/gl.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"

namespace velumo {

namespace {

// One row of the set-up list: which table entries a role needs and how strictly setup_roles treats
// it.
struct RoleSetup {
    int              role;
    std::vector<int> uniforms; // looked up in this order
    // True if the program's "Transforms" block is to be attached to TRANSFORMS_BINDING_POINT. The
    // instanced roles leave it false.
    bool             binds_block;
    // True if locations that were not found lead to a warning. The geometry and instanced roles
    // leave it false, so a uniform missing there passes silently.
    bool             checked;
};

// Builds the list on the first call and returns the same one afterwards. setup_roles indexes the
// tables by each row's role, so the order of rows need not match the role numbers.
const std::vector<RoleSetup>& role_setups() {
    static const std::vector<int> LIGHTS = {UNIFORM_AMBIENT,        UNIFORM_SPECULAR,       UNIFORM_EMISSIVE,
                                            UNIFORM_SHININESS,      UNIFORM_LIGHT_COUNT,    UNIFORM_LIGHT_POSITION,
                                            UNIFORM_LIGHT_NORMAL,   UNIFORM_LIGHT_AMBIENT,  UNIFORM_LIGHT_DIFFUSE,
                                            UNIFORM_LIGHT_SPECULAR, UNIFORM_LIGHT_FALLOFF,  UNIFORM_LIGHT_SPOT};
    // Takes its argument by value and appends the 12 light entries, so a lit role's own entries
    // are looked up first. LIGHTS is static, which lets the lambda use it without a capture.
    auto with_lights = [](std::vector<int> first) {
        first.insert(first.end(), LIGHTS.begin(), LIGHTS.end());
        return first;
    };
    const std::vector<int> line = {UNIFORM_MODEL_MATRIX, UNIFORM_PROJECTION_MATRIX, UNIFORM_VIEW_MATRIX,
                                   UNIFORM_VIEWPORT,     UNIFORM_PERSPECTIVE,       UNIFORM_SCALE};
    const std::vector<int> geometry = {UNIFORM_MODEL_MATRIX, UNIFORM_PROJECTION_MATRIX, UNIFORM_VIEW_MATRIX,
                                       UNIFORM_VIEWPORT};
    static const std::vector<RoleSetup> SETUPS = {
        {SHADER_ROLE_POINT,
         {UNIFORM_MODEL_MATRIX, UNIFORM_PROJECTION_MATRIX, UNIFORM_VIEW_MATRIX, UNIFORM_VIEWPORT,
          UNIFORM_PERSPECTIVE, UNIFORM_TEXTURE_UNIT, UNIFORM_USE_TEXTURE},
         true, true},
        {SHADER_ROLE_LINE, line, true, true},
        {SHADER_ROLE_LINE_BARYCENTRIC, line, true, true},
        {SHADER_ROLE_LINE_GEOMETRY, geometry, true, false},
        {SHADER_ROLE_POINT_GEOMETRY, geometry, true, false},
        {SHADER_ROLE_COLOR, {UNIFORM_MODEL_MATRIX, UNIFORM_VIEW_PROJECTION_MATRIX}, true, true},
        {SHADER_ROLE_TEXTURE, {UNIFORM_MODEL_MATRIX, UNIFORM_VIEW_PROJECTION_MATRIX, UNIFORM_TEXTURE_UNIT}, true,
         true},
        {SHADER_ROLE_COLOR_LIGHTS,
         with_lights({UNIFORM_MODEL_MATRIX, UNIFORM_VIEW_PROJECTION_MATRIX, UNIFORM_VIEW_MATRIX}), true, true},
        {SHADER_ROLE_TEXTURE_LIGHTS,
         with_lights({UNIFORM_MODEL_MATRIX, UNIFORM_TEXTURE_UNIT, UNIFORM_VIEW_PROJECTION_MATRIX,
                      UNIFORM_VIEW_MATRIX}),
         true, true},
        {SHADER_ROLE_INSTANCED_COLOR, {UNIFORM_VIEW_PROJECTION_MATRIX}, false, false},
        {SHADER_ROLE_INSTANCED_TEXTURE, {UNIFORM_VIEW_PROJECTION_MATRIX, UNIFORM_TEXTURE_UNIT}, false, false},
    };
    return SETUPS;
}

// GL_FALSE means no transpose: GL reads the 16 floats as column-major, so Mat4 has to store its
// columns one after another.
void set_matrix(const UniformLocationTable& table, int entry, const Mat4& value) {
    if (table.usable(entry)) glUniformMatrix4fv(table.location(entry), 1, GL_FALSE, value.data());
}

void set_int(const UniformLocationTable& table, int entry, int value) {
    if (table.usable(entry)) glUniform1i(table.location(entry), value);
}

} // namespace

// The raw pointer passes ownership to the caller. On failure the shader object is deleted here,
// after its sources are logged, so null leaves nothing to clean up.
PShader* OGL_load_shader(const std::string& vertex_source, const std::string& fragment_source,
                         const std::string& geometry_source) {
    auto* shader = new PShader("<shader name>");
    if (shader->load(vertex_source, fragment_source, geometry_source)) return shader;
    error("'", "loadShader", "' :: ", "failed to load shader: \n\n", vertex_source, "\n\n", fragment_source, "\n\n",
          geometry_source);
    delete shader;
    return nullptr;
}

// A failed load gives an empty pointer. ShaderRoles keeps raw pointers only, so the returned owner
// has to outlive its entry in roles.programs.
std::unique_ptr<PShader> create_builtin_program(int role) {
    const ShaderSources sources = builtin_shader_sources(role);
    return std::unique_ptr<PShader>(OGL_load_shader(with_glsl_header(sources.vertex),
                                                    with_glsl_header(sources.fragment),
                                                    with_glsl_header(sources.geometry)));
}

std::unique_ptr<PShader> create_outline_program() {
    const ShaderSources sources = outline_shader_sources();
    return std::unique_ptr<PShader>(
        OGL_load_shader(with_glsl_header(sources.vertex), with_glsl_header(sources.fragment), ""));
}

std::unique_ptr<PShader> create_present_program() {
    const ShaderSources sources = present_shader_sources();
    return std::unique_ptr<PShader>(
        OGL_load_shader(with_glsl_header(sources.vertex), with_glsl_header(sources.fragment), ""));
}

// Runs again whenever a program is replaced. All programs are checked before anything is changed,
// so an early return leaves the old tables and the texture as they were.
void setup_roles(ShaderRoles& roles) {
    for (int i = 0; i < SHADER_ROLE_COUNT; ++i) {
        if (roles.programs[i] == nullptr) {
            error("shader_programms[", i, "] is 'nullptr' shaders are not configured ... abort");
            return;
        }
    }
    // An id of 0 means no texture exists yet, so later set-ups keep the first one. It is a single
    // opaque white texel, and multiplying a colour by it leaves that colour unchanged.
    if (roles.white_texture == 0) {
        GLuint id = 0;
        glGenTextures(1, &id);
        roles.white_texture = id;
        OGL_bind_texture(id, false);
        const unsigned char white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // GL's default minification filter expects mipmaps. Only level 0 is uploaded, so without
        // this line the texture would be incomplete and would not sample as white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        OGL_bind_texture(0, false);
    }
    for (int i = 0; i < SHADER_ROLE_COUNT; ++i) {
        // A fresh table drops locations that belonged to a replaced program, since locations are
        // valid only for the program they were queried from.
        roles.role_uniforms[i]         = UniformLocationTable{};
        roles.role_uniforms[i].program = roles.programs[i]->program();
    }
    for (const RoleSetup& setup : role_setups()) {
        UniformLocationTable& table = roles.role_uniforms[setup.role];
        const char*           name  = shader_role_name(setup.role);
        for (int entry : setup.uniforms) {
            // Only listed entries are looked up. The others keep the default of the fresh table.
            table.location(entry) = get_uniform_location(table, table.entries[entry].name);
        }
        if (setup.binds_block) {
            // The block binding is stored in the program object, so doing it once per set-up is
            // enough. A missing block only warns, and the role stays in use.
            const GLuint index = glGetUniformBlockIndex(table.program, "Transforms");
            if (index == GL_INVALID_INDEX) {
                warning(name, ": block uniform 'Transforms' not found");
            } else {
                glUniformBlockBinding(table.program, index, TRANSFORMS_BINDING_POINT);
            }
        }
        if (setup.checked && !check_uniform_locations(name, table)) {
            warning("shader_", name, ": some uniforms not found");
        }
    }
}

// Resetting the id to 0 lets a later setup_roles create the texture again instead of using a
// deleted name.
void destroy_white_texture(ShaderRoles& roles) {
    OGL_delete_texture(roles.white_texture);
    roles.white_texture = 0;
}

// Material values are written even when there are no lights.
void upload_light_state(const UniformLocationTable& t, const LightState& s) {
    if (t.usable(UNIFORM_AMBIENT)) glUniform4fv(t.location(UNIFORM_AMBIENT), 1, s.material_ambient);
    if (t.usable(UNIFORM_SPECULAR)) glUniform4fv(t.location(UNIFORM_SPECULAR), 1, s.material_specular);
    if (t.usable(UNIFORM_EMISSIVE)) glUniform4fv(t.location(UNIFORM_EMISSIVE), 1, s.material_emissive);
    if (t.usable(UNIFORM_SHININESS)) glUniform1f(t.location(UNIFORM_SHININESS), s.material_shininess);
    // The clamp keeps the array uploads below from reading past MAX_LIGHTS entries, and the shader
    // is told the same reduced count.
    const int n = std::min(s.light_count, MAX_LIGHTS);
    set_int(t, UNIFORM_LIGHT_COUNT, n);
    // With no lights the count uniform is already 0 and the light arrays keep their earlier
    // contents in the program.
    if (n < 1) return;
    // Each array upload passes the address of its first float and reads n consecutive vectors from
    // there, so the rows of the LightState arrays have to be contiguous.
    if (t.usable(UNIFORM_LIGHT_POSITION)) glUniform4fv(t.location(UNIFORM_LIGHT_POSITION), n, &s.light_position[0][0]);
    if (t.usable(UNIFORM_LIGHT_NORMAL)) glUniform3fv(t.location(UNIFORM_LIGHT_NORMAL), n, &s.light_direction[0][0]);
    if (t.usable(UNIFORM_LIGHT_AMBIENT)) glUniform3fv(t.location(UNIFORM_LIGHT_AMBIENT), n, &s.light_ambient[0][0]);
    if (t.usable(UNIFORM_LIGHT_DIFFUSE)) glUniform3fv(t.location(UNIFORM_LIGHT_DIFFUSE), n, &s.light_diffuse[0][0]);
    if (t.usable(UNIFORM_LIGHT_SPECULAR)) {
        glUniform3fv(t.location(UNIFORM_LIGHT_SPECULAR), n, &s.light_specular[0][0]);
    }
    if (t.usable(UNIFORM_LIGHT_FALLOFF)) glUniform3fv(t.location(UNIFORM_LIGHT_FALLOFF), n, &s.light_falloff[0][0]);
    if (t.usable(UNIFORM_LIGHT_SPOT)) glUniform2fv(t.location(UNIFORM_LIGHT_SPOT), n, &s.light_spot[0][0]);
}

// Writes only what is constant over a frame. Model matrices, light values and the point role's
// use-texture flag are cached by setup_roles but not set here. A role outside the list writes
// nothing.
void upload_frame_uniforms(int role, const UniformLocationTable& t, const Mat4& view, const Mat4& projection,
                           float width, float height) {
    Mat4 view_projection{};
    // Combined once on the CPU for the colour and texture roles. The point and line roles receive
    // the two matrices separately.
    multiply_mat4(view_projection, projection, view);
    const float viewport[4] = {0.0f, 0.0f, width, height};
    switch (role) {
        case SHADER_ROLE_COLOR:
        case SHADER_ROLE_INSTANCED_COLOR: set_matrix(t, UNIFORM_VIEW_PROJECTION_MATRIX, view_projection); break;
        case SHADER_ROLE_TEXTURE:
        case SHADER_ROLE_INSTANCED_TEXTURE:
            set_matrix(t, UNIFORM_VIEW_PROJECTION_MATRIX, view_projection);
            set_int(t, UNIFORM_TEXTURE_UNIT, 0);
            break;
        case SHADER_ROLE_COLOR_LIGHTS:
        case SHADER_ROLE_TEXTURE_LIGHTS:
            set_matrix(t, UNIFORM_VIEW_PROJECTION_MATRIX, view_projection);
            // Lit roles need the view matrix on its own as well as the combined one.
            set_matrix(t, UNIFORM_VIEW_MATRIX, view);
            if (role == SHADER_ROLE_TEXTURE_LIGHTS) set_int(t, UNIFORM_TEXTURE_UNIT, 0);
            break;
        case SHADER_ROLE_POINT:
        case SHADER_ROLE_LINE:
        case SHADER_ROLE_LINE_BARYCENTRIC:
        case SHADER_ROLE_LINE_GEOMETRY:
        case SHADER_ROLE_POINT_GEOMETRY:
            set_matrix(t, UNIFORM_VIEW_MATRIX, view);
            set_matrix(t, UNIFORM_PROJECTION_MATRIX, projection);
            if (t.usable(UNIFORM_VIEWPORT)) glUniform4fv(t.location(UNIFORM_VIEWPORT), 1, viewport);
            // Perspective is set to 0 whatever projection was passed in. The geometry roles have
            // no such entry in their set-up row, so they skip this.
            if (role == SHADER_ROLE_POINT) {
                set_int(t, UNIFORM_PERSPECTIVE, 0);
                set_int(t, UNIFORM_TEXTURE_UNIT, 0);
            }
            if (role == SHADER_ROLE_LINE || role == SHADER_ROLE_LINE_BARYCENTRIC) {
                set_int(t, UNIFORM_PERSPECTIVE, 0);
                const float scale[3] = {0.99f, 0.99f, 0.99f};
                if (t.usable(UNIFORM_SCALE)) glUniform3fv(t.location(UNIFORM_SCALE), 1, scale);
            }
            break;
        default: break;
    }
}

} // namespace velumo
