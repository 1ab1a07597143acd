// The built-in role programs and the present program on a real GL 3.3 core
// context, the role set-up that finds their uniforms and Transforms blocks,
// and PShader's own uniform handling against a real program.
#include <glad/gl.h>

#include <memory>
#include <vector>

#include "GLTestContext.h"
#include "support/LogCapture.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/opengl/BuiltinShaders.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/ShaderRoles.h"

namespace velumo_test {
namespace {

using namespace velumo;

// ShaderRoles holds plain pointers, so the fixture keeps the programs alive in owned for as long
// as a test uses the roles it was given.
class ShaderProgramsTest : public GLTest {
protected:
    std::vector<std::unique_ptr<PShader>> owned;

    ShaderRoles built_roles() {
        ShaderRoles roles;
        for (int role = 0; role < SHADER_ROLE_COUNT; ++role) {
            // A failed creation is stored as null in both places, so index and role stay in step
            // and the tests can name the role that failed.
            owned.push_back(create_builtin_program(role));
            roles.programs[role] = owned.back().get();
        }
        return roles;
    }

    void TearDown() override {
        // Deleting GL programs needs the context, which the base teardown may take away. Left to
        // the member's own destructor, this would happen after that teardown.
        owned.clear();
        GLTest::TearDown();
    }
};

TEST_F(ShaderProgramsTest, EveryRoleCompilesLinksAndFindsItsUniformsAndBlock) {
    LogCapture  log;
    ShaderRoles roles = built_roles();
    for (int role = 0; role < SHADER_ROLE_COUNT; ++role) {
        ASSERT_NE(roles.programs[role], nullptr) << shader_role_name(role);
        EXPECT_NE(roles.programs[role]->program(), 0u) << shader_role_name(role);
    }
    setup_roles(roles);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.problems().empty()) << log.problems().front();
    EXPECT_NE(roles.white_texture, 0u);

    for (int role = 0; role < SHADER_ROLE_COUNT; ++role) {
        const UniformLocationTable& table = roles.role_uniforms[role];
        EXPECT_EQ(table.program, roles.programs[role]->program());
        int looked_up = 0;
        for (int entry = 0; entry < UNIFORM_TABLE_SIZE; ++entry) {
            // Two different values mean absent. UNIFORM_NOT_LOOKED_UP marks an entry this role
            // does not ask for and is skipped, while -1 means the role asked and the program has
            // no such uniform, which fails the check below.
            if (table.location(entry) == UNIFORM_NOT_LOOKED_UP) continue;
            ++looked_up;
            EXPECT_GE(table.location(entry), 0) << shader_role_name(role) << ": " << table.entries[entry].name;
        }
        // Without this, a table in which nothing was looked up would pass the loop above without a
        // single check.
        EXPECT_GT(looked_up, 0) << shader_role_name(role);
        // The two instanced programs must not contain the Transforms block at all; for the other
        // roles its binding and size have to match the constants the renderer uses.
        const bool instanced = role == SHADER_ROLE_INSTANCED_COLOR || role == SHADER_ROLE_INSTANCED_TEXTURE;
        const GLuint block   = glGetUniformBlockIndex(table.program, "Transforms");
        if (instanced) {
            EXPECT_EQ(block, GL_INVALID_INDEX) << shader_role_name(role);
        } else {
            ASSERT_NE(block, GL_INVALID_INDEX) << shader_role_name(role);
            // Starts at a value no binding point can have, so a query that writes nothing cannot
            // pass by accident.
            GLint binding = -1;
            glGetActiveUniformBlockiv(table.program, block, GL_UNIFORM_BLOCK_BINDING, &binding);
            EXPECT_EQ(binding, TRANSFORMS_BINDING_POINT) << shader_role_name(role);
            GLint size = 0;
            glGetActiveUniformBlockiv(table.program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            EXPECT_EQ(size, TRANSFORMS_BLOCK_BYTES) << shader_role_name(role);
        }
    }
    // the lit roles look up the whole lighting table
    EXPECT_GE(roles.role_uniforms[SHADER_ROLE_TEXTURE_LIGHTS].location(UNIFORM_LIGHT_SPOT), 0);
    // setup_roles created this texture, and clearing owned frees programs alone, so it has to be
    // released here.
    destroy_white_texture(roles);
}

TEST_F(ShaderProgramsTest, PresentProgramCompilesWithItsUniforms) {
    std::unique_ptr<PShader> present = create_present_program();
    ASSERT_NE(present, nullptr);
    // The linker drops uniforms that do not affect the output, so a valid location shows that the
    // program really uses the uniform as well as declaring it.
    EXPECT_GE(present->uniform_location("u_texture_unit"), 0);
    EXPECT_GE(present->uniform_location("u_flip_y"), 0);
}

TEST_F(ShaderProgramsTest, NullProgramStopsTheSetUpWithItsIndex) {
    ShaderRoles roles = built_roles();
    // The other roles stay valid, so whatever is missing after set-up is due to this one entry.
    roles.programs[10] = nullptr;
    LogCapture log;
    setup_roles(roles);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("shader_programms[10] is 'nullptr' shaders are not configured ... abort"),
              std::string::npos);
    EXPECT_EQ(roles.white_texture, 0u);
    // Role 0 has a good program and comes before index 10, yet its table is untouched: the null
    // check covers the roles before any of them is set up. No texture exists either, so nothing
    // needs releasing.
    EXPECT_EQ(roles.role_uniforms[0].location(UNIFORM_MODEL_MATRIX), UNIFORM_NOT_LOOKED_UP);
}

TEST_F(ShaderProgramsTest, ReplacementWithoutACheckedUniformWarnsOnlyForCheckedRoles) {
    ShaderRoles roles = built_roles();
    // a line program without u_view_matrix, and the same gap in a line_geometry replacement
    const char* vertex = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 4) in uint a_transform_id;
uniform mat4 u_model_matrix;
uniform mat4 u_projection_matrix;
uniform vec4 u_viewport;
uniform int u_perspective;
uniform vec3 u_scale;
layout(std140) uniform Transforms { mat4 uModel[256]; };
void main() {
    mat4 m = a_transform_id == 0u ? u_model_matrix : uModel[a_transform_id - 1u];
    gl_Position = u_projection_matrix * m * a_position * vec4(u_scale, 1.0) + u_viewport * float(u_perspective);
})";
    // The vertex source above works each declared uniform into gl_Position, so the linker keeps
    // them and u_view_matrix is the one gap. Transform id 0 selects u_model_matrix and id n
    // selects uModel[n - 1], so id 256 reaches the last element, uModel[255].
    const char* fragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    std::unique_ptr<PShader> line(OGL_load_shader(vertex, fragment));
    std::unique_ptr<PShader> line_geometry(OGL_load_shader(vertex, fragment));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line_geometry, nullptr);
    // The roles only borrow these programs. The built-in ones they replace remain in owned, and
    // the two locals are freed at the end of the test, while the context is still up.
    roles.programs[SHADER_ROLE_LINE]          = line.get();
    roles.programs[SHADER_ROLE_LINE_GEOMETRY] = line_geometry.get();
    LogCapture log;
    setup_roles(roles);
    // Both warnings come from the line role: one names the uniform, the other sums up. The
    // line_geometry program has the same gap and adds none.
    ASSERT_EQ(log.warnings().size(), 2u) << testing::PrintToString(log.warnings());
    EXPECT_NE(log.warnings()[0].find("line: uniform 'u_view_matrix' not found"), std::string::npos);
    EXPECT_NE(log.warnings()[1].find("shader_line: some uniforms not found"), std::string::npos);
    destroy_white_texture(roles);
}

TEST_F(ShaderProgramsTest, LoadShaderFailureLogsTheStageAndTheSources) {
    LogCapture log;
    // The vertex stage is valid and the fragment stage is broken, so the type in the first error,
    // 35632 (GL_FRAGMENT_SHADER), shows that the failing stage is the one reported.
    PShader*   shader = OGL_load_shader("#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n",
                                        "#version 330 core\nthis does not compile\n", "");
    EXPECT_EQ(shader, nullptr);
    ASSERT_GE(log.errors().size(), 2u);
    EXPECT_NE(log.errors()[0].find("Shader Compilation Error (Type: 35632)"), std::string::npos);
    const std::string last = log.errors().back();
    // Line breaks in the sources are logged as the four visible characters \x0A, which keeps the
    // whole message on one line. The doubled backslashes here match that text, not real newlines.
    EXPECT_NE(last.find("'loadShader' :: failed to load shader: \\x0A\\x0A#version 330 core\\x0Avoid main()"),
              std::string::npos);
    EXPECT_NE(last.find("this does not compile"), std::string::npos);
}

TEST_F(ShaderProgramsTest, PShaderFindsItsCoreLocationsAndCachesLookups) {
    std::unique_ptr<PShader> shader = create_builtin_program(SHADER_ROLE_TEXTURE_LIGHTS);
    ASSERT_NE(shader, nullptr);
    // load fills exactly the four core entries; the renderer fills the rest
    EXPECT_GE(shader->uniforms.location(UNIFORM_MODEL_MATRIX), 0);
    EXPECT_GE(shader->uniforms.location(UNIFORM_VIEW_MATRIX), 0);
    EXPECT_GE(shader->uniforms.location(UNIFORM_TEXTURE_UNIT), 0);
    EXPECT_EQ(shader->uniforms.location(UNIFORM_PROJECTION_MATRIX), -1); // the lit program has none
    // Stays at the sentinel because loading did not ask for it, unlike the projection matrix
    // above, which was looked up and found missing.
    EXPECT_EQ(shader->uniforms.location(UNIFORM_LIGHT_COUNT), UNIFORM_NOT_LOOKED_UP);
    LogCapture log;
    EXPECT_FALSE(shader->check_uniform_locations());
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("<shader name>: uniform 'u_projection_matrix' not found"), std::string::npos);
    log.clear();
    EXPECT_EQ(shader->uniform_location("no_such_uniform"), -1);
    // The second call must give -1 from the cache, so a failed lookup is remembered just like a
    // successful one.
    EXPECT_EQ(shader->uniform_location("no_such_uniform"), -1);
    EXPECT_EQ(log.warnings().size(), 1u); // the cached lookup warns once
    EXPECT_TRUE(shader->has_uniform("lightCount"));
    // glUniform calls write to the program in use, so the shader is bound before any value is set.
    shader->use();
    shader->set_uniform("lightCount", 3);
    GLint value = 0;
    // Reads the value back from the program object through GL, so the check does not depend on
    // anything PShader remembers.
    glGetUniformiv(shader->program(), shader->uniform_location("lightCount"), &value);
    EXPECT_EQ(value, 3);
    shader->set_uniform("shininess", 2.5f);
    GLfloat shininess = 0.0f;
    glGetUniformfv(shader->program(), shader->uniform_location("shininess"), &shininess);
    // 2.5 has an exact float representation, so plain equality is enough.
    EXPECT_EQ(shininess, 2.5f);
    shader->unbind();
    EXPECT_FALSE(shader->in_use);
}

} // namespace
} // namespace velumo_test
