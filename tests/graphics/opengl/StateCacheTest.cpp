// The GL state cache against a real context: a repeated state issues no GL
// call (counted through glad's debug loader), forgotten entries are set
// again, and deleting an object keeps the cache true.
#include <glad/gl.h>

#include <functional>
#include <memory>
#include <string>

#include "GLTestContext.h"
#include "TestCanvas.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/VertexBuffer.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/ShaderRoles.h"

namespace velumo_test {
namespace {

using namespace velumo;

// SetUp leaves GL calls uncounted only by skipping: with counting() false the numbers from
// calls_of would mean nothing, so no test body runs.
class StateCacheTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (!counting()) GTEST_SKIP() << "GL calls are counted only with VELUMO_GLAD_DEBUG";
    }

    // GL calls made by one run of the operation
    int calls_of(const std::function<void()>& operation) {
        // Resetting first keeps the calls made by a test's own preparation out of the result.
        reset_counts();
        operation();
        return total_calls();
    }
};

// Each row runs twice: once after the cache has forgotten everything, where first_calls is
// expected, and once more straight after, where 0 is expected.
struct CachedOperation {
    const char*           name;
    std::function<void()> apply;
    int                   first_calls; // GL calls when the cache knows nothing
};

// The rows share one texture, vertex array, framebuffer and program, made up front so that
// creating them is not counted.
TEST_F(StateCacheTest, RepeatedStateMakesNoCall) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLuint vertex_array = 0;
    glGenVertexArrays(1, &vertex_array);
    const uint32_t framebuffer = make_framebuffer(8, 8);
    std::unique_ptr<PShader> program = create_builtin_program(SHADER_ROLE_COLOR);
    ASSERT_NE(program, nullptr);
    const uint32_t id = program->program();

    // A row's number includes the calls it needs to get there: a texture bind costs 2, one to
    // select the unit and one to bind, and the depth test costs 2, one for the capability and one
    // for its function.
    const CachedOperation cases[] = {
        {"blend mode add", [] { OGL_apply_blend_mode(129); }, 3},
        {"blend mode darkest", [] { OGL_apply_blend_mode(132); }, 3},
        {"blend off", [] { OGL_set_capability(GL_BLEND, false); }, 1},
        {"cull face on", [] { OGL_set_capability(GL_CULL_FACE, true); }, 1},
        {"cull face mode", [] { OGL_set_cull_face_mode(GL_BACK); }, 1},
        {"depth test with its function", [] { OGL_enable_depth_test(); }, 2},
        {"depth test off", [] { OGL_disable_depth_test(); }, 1},
        {"depth writes off", [] { OGL_disable_depth_write(); }, 1},
        {"viewport", [] { OGL_set_viewport(1, 2, 3, 4); }, 1},
        {"framebuffer", [=] { OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer); }, 1},
        {"read framebuffer", [] { OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, 0); }, 1},
        {"program", [=] { OGL_use_program(id); }, 1},
        {"vertex array", [=] { OGL_bind_vertex_array(vertex_array); }, 1},
        {"texture on unit 0", [=] { OGL_bind_texture(texture, false); }, 2},
        {"texture on unit 5", [=] { OGL_bind_texture_on_unit(5, texture); }, 2},
    };
    for (const CachedOperation& op : cases) {
        // Without this, a row would inherit what an earlier one set, such as the blend capability
        // or the active texture unit, and its first run could make fewer calls than the table
        // says.
        OGL_forget_all_entries();
        EXPECT_EQ(calls_of(op.apply), op.first_calls) << op.name << ": " << counts_text();
        EXPECT_EQ(calls_of(op.apply), 0) << op.name << " repeated: " << counts_text();
    }
    // a forced texture bind and an uncached capability always reach GL
    OGL_bind_texture(texture, false);
    // The plain bind before this has made unit 0 and its texture known, so the single call is the
    // forced bind itself; selecting the unit is still skipped.
    EXPECT_EQ(calls_of([=] { OGL_bind_texture(texture, true); }), 1) << counts_text();
    // The same value is set twice and costs a call both times, which shows that no entry is kept
    // for the scissor test.
    EXPECT_EQ(calls_of([] { OGL_set_capability(GL_SCISSOR_TEST, false); }), 1);
    EXPECT_EQ(calls_of([] { OGL_set_capability(GL_SCISSOR_TEST, false); }), 1);
    // units from 16 on are not cached
    EXPECT_EQ(calls_of([=] { OGL_bind_texture_on_unit(20, texture); }), 2);
    // The first bind on unit 20 selects the unit and binds, 2 calls. The active unit itself is
    // cached, so the repeat only binds again.
    EXPECT_EQ(calls_of([=] { OGL_bind_texture_on_unit(20, texture); }), 1);

    // GL keeps a deleted program alive while it is current, so the program is released here,
    // before its owner goes out of scope.
    OGL_use_program(0);
    OGL_bind_vertex_array(0);
    OGL_bind_texture_on_unit(20, 0);
    OGL_bind_texture_on_unit(5, 0);
    OGL_delete_texture(texture);
    OGL_delete_vertex_array(vertex_array);
}

// GL sets every unit of the current context that held a deleted texture back to 0. The cache has
// to follow: if it kept the old name, a new texture given that same name would be taken as bound
// already and the bind skipped.
TEST_F(StateCacheTest, DeletingABoundTextureLeavesItsUnitsKnownAtZero) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    OGL_bind_texture_on_unit(0, texture);
    OGL_bind_texture_on_unit(3, texture);
    OGL_delete_texture(texture);
    for (int unit : {0, 3}) {
        // The entry must stay known with the value 0; merely forgetting it would cost an extra
        // bind later.
        EXPECT_TRUE(OGL_state_cache.texture_2d[unit].known);
        EXPECT_EQ(OGL_state_cache.texture_2d[unit].value, 0u);
    }
    // Starting on unit 0 fixes the count: binding 0 there changes nothing, and on unit 3 only the
    // unit has to be selected.
    OGL_set_active_texture_unit(0);
    EXPECT_EQ(calls_of([] {
                  OGL_bind_texture_on_unit(0, 0);
                  OGL_bind_texture_on_unit(3, 0);
              }),
              1) // only the active unit changes
        << counts_text();
}

// Covers the ids 0 and -1, an image that has no texture, and a null image pointer.
TEST_F(StateCacheTest, DeletingNoTextureMakesNoCall) {
    TestCanvas canvas(4, 4);
    PImage     image;
    EXPECT_EQ(calls_of([&] {
                  canvas.delete_texture(0);
                  canvas.delete_texture(-1);
                  canvas.release_texture(&image);
                  canvas.release_texture(nullptr);
              }),
              0);
    EXPECT_EQ(image.texture_id, -1);
}

// The three functions differ in reach, probed with one program and one framebuffer: the first
// forgets the framebuffer, the second the program, the third both.
TEST_F(StateCacheTest, InvalidationForgetsAsEachKindPromises) {
    const uint32_t framebuffer = make_framebuffer(8, 8);
    std::unique_ptr<PShader> program = create_builtin_program(SHADER_ROLE_COLOR);
    OGL_use_program(program->program());
    const uint64_t counter = OGL_change_counter;

    OGL_invalidate_framebuffer_state();
    EXPECT_EQ(calls_of([&] { OGL_use_program(program->program()); }), 0); // programs still trusted
    // This bind also makes the framebuffer known again, which the 0 expected after
    // OGL_forget_bindings() relies on.
    EXPECT_EQ(calls_of([&] { OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer); }), 1);
    EXPECT_EQ(OGL_change_counter, counter);

    OGL_forget_bindings();
    EXPECT_EQ(calls_of([&] { OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer); }), 0);
    EXPECT_EQ(calls_of([&] { OGL_use_program(program->program()); }), 1);

    OGL_invalidate_state();
    // The counter is compared with its value from the start, so OGL_forget_bindings() must not
    // have moved it either.
    EXPECT_EQ(OGL_change_counter, counter + 1);
    EXPECT_EQ(OGL_current_target, nullptr);
    EXPECT_EQ(calls_of([&] {
                  OGL_use_program(program->program());
                  OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer);
              }),
              2);
    OGL_use_program(0);
}

TEST_F(StateCacheTest, ShaderSkipsRepeatedBindsAndUnchangedMatrices) {
    std::unique_ptr<PShader> shader = create_builtin_program(SHADER_ROLE_TEXTURE_LIGHTS);
    ASSERT_NE(shader, nullptr);
    GLuint texture = 0;
    glGenTextures(1, &texture);

    shader->use();
    EXPECT_EQ(calls_of([&] { shader->use(); }), 0);

    // Setting the same texture on unit 3 twice selects and binds once; the second call finds both
    // entries current.
    reset_counts();
    shader->set_uniform("u_texture_unit", texture, 3);
    shader->set_uniform("u_texture_unit", texture, 3);
    EXPECT_EQ(count("glActiveTexture"), 1);
    EXPECT_EQ(count("glBindTexture"), 1);
    reset_counts();
    shader->set_uniform("u_texture_unit", texture, 20);
    shader->set_uniform("u_texture_unit", texture, 20);
    EXPECT_EQ(count("glBindTexture"), 2); // unit 20 is not cached

    Mat4 model = mat4_identity();
    Mat4 view  = mat4_identity();
    view[12]   = 3.0f;
    Mat4 projection = mat4_identity();
    // Two updates with equal arguments: the first sends everything, the second nothing. Without
    // the comparison there would be 4 matrix uploads instead of 2.
    reset_counts();
    shader->update_matrices(model, view, projection, 0);
    shader->update_matrices(model, view, projection, 0);
    // the lit program has a model and a view matrix and a texture unit, no projection
    EXPECT_EQ(count("glUniformMatrix4fv"), 2) << counts_text();
    EXPECT_EQ(count("glUniform1i"), 1);
    // A direct write goes past what update_matrices() remembers, so it may no longer assume the
    // program holds the old values, even when its arguments are the same as before.
    shader->set_uniform("u_model_matrix", model); // makes the next upload send everything
    reset_counts();
    shader->update_matrices(model, view, projection, 0);
    EXPECT_EQ(count("glUniformMatrix4fv"), 2);
    EXPECT_EQ(count("glUniform1i"), 1);

    shader->unbind();
    OGL_bind_texture_on_unit(3, 0);
    OGL_bind_texture_on_unit(20, 0);
    OGL_delete_texture(texture);
}

// The first draw does the upload and sets up the layout, so counting starts only after it.
TEST_F(StateCacheTest, CleanVertexBufferDrawsWithoutUploadingOrRebinding) {
    make_framebuffer(8, 8);
    make_identity_transforms();
    std::unique_ptr<PShader> shader = create_builtin_program(SHADER_ROLE_COLOR);
    shader->use();
    VertexBuffer buffer;
    buffer.add_vertices(clip_rect(-1, -1, 1, 1, 1, 0, 0));
    buffer.draw();
    reset_counts();
    buffer.draw();
    // a vertex array keeps the layout: bind it, draw, unbind
    EXPECT_EQ(total_calls(), 3) << counts_text();
    EXPECT_EQ(count("glDrawArrays"), 1);
    // One bind for the buffer's vertex array and one to release it; with the draw that makes the 3
    // calls, leaving no room for an upload.
    EXPECT_EQ(count("glBindVertexArray"), 2);
    shader->unbind();
}

} // namespace
} // namespace velumo_test
