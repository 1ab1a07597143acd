// What the built-in role programs draw, read back from a framebuffer: the
// geometry-shader points and lines, the screen-space line offset, a lit
// triangle, and the present program's row order.
#include <glad/gl.h>

#include <memory>

#include "GLTestContext.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/LightState.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/VertexBuffer.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/ShaderRoles.h"

namespace velumo_test {
namespace {

using namespace velumo;

constexpr int SIZE = 32;

class RoleProgramsDrawingTest : public GLTest {
protected:
    ShaderRoles                           roles;
    std::vector<std::unique_ptr<PShader>> owned;

    void SetUp() override {
        GLTest::SetUp();
        for (int role = 0; role < SHADER_ROLE_COUNT; ++role) {
            owned.push_back(create_builtin_program(role));
            ASSERT_NE(owned.back(), nullptr) << shader_role_name(role);
            roles.programs[role] = owned.back().get();
        }
        setup_roles(roles);
        make_framebuffer(SIZE, SIZE);
        make_identity_transforms();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        OGL_use_program(0);
        destroy_white_texture(roles);
        owned.clear();
        GLTest::TearDown();
    }

    // makes the role current with identity view and projection and the model matrix set
    const UniformLocationTable& use_role(int role) {
        roles.programs[role]->use();
        const UniformLocationTable& table = roles.role_uniforms[role];
        upload_frame_uniforms(role, table, mat4_identity(), mat4_identity(), SIZE, SIZE);
        if (table.usable(UNIFORM_MODEL_MATRIX)) {
            glUniformMatrix4fv(table.location(UNIFORM_MODEL_MATRIX), 1, GL_FALSE, mat4_identity().data());
        }
        return table;
    }

    void draw(const std::vector<Vertex>& vertices, int shape_kind) {
        VertexBuffer buffer;
        buffer.set_draw_mode(shape_kind);
        buffer.add_vertices(vertices);
        buffer.draw();
    }

    int covered_pixels() {
        const std::vector<uint8_t> pixels = read_pixels(SIZE, SIZE);
        int                        count  = 0;
        for (size_t i = 3; i < pixels.size(); i += 4) count += pixels[i] != 0 ? 1 : 0;
        return count;
    }
};

TEST_F(RoleProgramsDrawingTest, GeometryPointOfSizeTenCoversTenByTenPixels) {
    use_role(SHADER_ROLE_POINT_GEOMETRY);
    Vertex point  = clip_vertex(0, 0, 1, 1, 1);
    point.normal[3] = 10.0f;
    draw({point}, POINTS);
    EXPECT_EQ(covered_pixels(), 100);
}

TEST_F(RoleProgramsDrawingTest, LineOffsetsAreInPixelsWithoutPerspective) {
    // a horizontal segment as one quad: each corner is offset by +-2 pixels from the centre line
    use_role(SHADER_ROLE_LINE);
    auto corner = [](float x, float other_x, float offset) {
        Vertex v    = clip_vertex(x, 0.03125f, 1, 0, 0); // half a pixel up: the line covers whole rows
        v.normal[0] = other_x - x;
        v.normal[3] = offset;
        return v;
    };
    const Vertex a0 = corner(-0.5f, 0.5f, 2.0f), a1 = corner(-0.5f, 0.5f, -2.0f);
    const Vertex b0 = corner(0.5f, -0.5f, -2.0f), b1 = corner(0.5f, -0.5f, 2.0f);
    draw({a0, a1, b1, a0, b1, b0}, TRIANGLES);
    // u_scale 0.99 shortens the segment slightly: 16 pixels long at most, 4 rows high
    const int covered = covered_pixels();
    EXPECT_GE(covered, 4 * 15);
    EXPECT_LE(covered, 4 * 16);
    const std::vector<uint8_t> pixels = read_pixels(SIZE, SIZE);
    EXPECT_NE(pixel_at(pixels, SIZE, 16, 14)[3], 0);
    EXPECT_NE(pixel_at(pixels, SIZE, 16, 17)[3], 0);
    EXPECT_EQ(pixel_at(pixels, SIZE, 16, 18)[3], 0);
    EXPECT_EQ(pixel_at(pixels, SIZE, 16, 13)[3], 0);
}

TEST_F(RoleProgramsDrawingTest, GeometryLineHasItsThickness) {
    use_role(SHADER_ROLE_LINE_GEOMETRY);
    Vertex a = clip_vertex(-0.5f, 0.03125f, 1, 1, 1);
    Vertex b = clip_vertex(0.5f, 0.03125f, 1, 1, 1);
    a.normal[3] = b.normal[3] = 2.0f;
    draw({a, b}, LINES);
    EXPECT_EQ(covered_pixels(), 4 * 16);
}

TEST_F(RoleProgramsDrawingTest, DirectionalLightFacingTheSurfaceShowsItsColour) {
    const UniformLocationTable& table = use_role(SHADER_ROLE_COLOR_LIGHTS);
    LightState                  light;
    light.light_count           = 12; // more than 8: eight are sent
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        light.light_position[i][3]  = 0.0f; // directional
        light.light_direction[i][2] = -1.0f;
        light.light_diffuse[i][0]   = i == 0 ? 1.0f : 0.0f;
    }
    upload_light_state(table, light);
    GLint count = 0;
    glGetUniformiv(table.program, table.location(UNIFORM_LIGHT_COUNT), &count);
    EXPECT_EQ(count, 8);
    std::vector<Vertex> rect = clip_rect(-1, -1, 1, 1, 0.5f, 1.0f, 1.0f);
    for (Vertex& v : rect) v.normal[2] = 1.0f; // towards the eye, against the light's direction
    draw(rect, TRIANGLES);
    // diffuse (1, 0, 0) x colour (0.5, 1, 1) plus the default emissive 0.1; alpha from the vertex
    const std::vector<uint8_t> p = pixel_at(read_pixels(SIZE, SIZE), SIZE, 16, 16);
    EXPECT_NEAR(p[0], 153, 1);
    EXPECT_NEAR(p[1], 26, 1);
    EXPECT_NEAR(p[2], 26, 1);
    EXPECT_EQ(p[3], 255);
}

TEST_F(RoleProgramsDrawingTest, PresentProgramFlipsRowsUploadedTopFirst) {
    std::unique_ptr<PShader> present = create_present_program();
    ASSERT_NE(present, nullptr);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    OGL_bind_texture(texture, false);
    const uint8_t rows[8] = {255, 0, 0, 255, 255, 0, 0, 255}; // row 0 red
    const uint8_t blue[8] = {0, 0, 255, 255, 0, 0, 255, 255};  // row 1 blue
    uint8_t       data[16];
    std::copy(rows, rows + 8, data);
    std::copy(blue, blue + 8, data + 8);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    present->use();
    present->set_uniform("u_texture_unit", static_cast<uint32_t>(texture), 0);
    GLuint empty_array = 0;
    glGenVertexArrays(1, &empty_array);
    OGL_bind_vertex_array(empty_array);
    for (float flip : {1.0f, 0.0f}) {
        present->set_uniform("u_flip_y", flip);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        const std::vector<uint8_t> pixels = read_pixels(SIZE, SIZE);
        // GL rows count from the bottom: with the flip, the first row of data is at the top
        EXPECT_EQ(pixel_at(pixels, SIZE, 4, SIZE - 2)[0], flip > 0 ? 255 : 0) << "flip " << flip;
        EXPECT_EQ(pixel_at(pixels, SIZE, 4, 1)[0], flip > 0 ? 0 : 255) << "flip " << flip;
    }
    OGL_bind_vertex_array(0);
    OGL_delete_vertex_array(empty_array);
    OGL_bind_texture(0, false);
    OGL_delete_texture(texture);
}

} // namespace
} // namespace velumo_test
