// VertexBuffer on a real context: drawn into a framebuffer it gives the
// expected pixels, refilled it draws the new vertices, its GPU storage keeps
// 16,384 spare vertices, and without a back end it makes no GL call.
#include <glad/gl.h>

#include <memory>

#include "GLTestContext.h"
#include "support/LogCapture.h"
#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/VertexBuffer.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GpuBackendOpenGL.h"
#include "velumo/graphics/opengl/ShaderRoles.h"

namespace velumo_test {
namespace {

using namespace velumo;

// Clip space from -1 to 1 spans these 16 pixels, so the centre of column x lies at (x + 0.5) / 8 -
// 1: column 2 is at -0.6875 and column 13 at 0.6875, well inside the left and right halves.
constexpr int SIZE = 16;

// With the view, model and block matrices all identity, vertex positions are clip coordinates, and
// each test can name the pixels it expects.
class VertexBufferTest : public GLTest {
protected:
    std::unique_ptr<PShader> shader;

    void SetUp() override {
        // The base comes first because everything after it issues GL calls and needs the context.
        GLTest::SetUp();
        make_framebuffer(SIZE, SIZE);
        make_identity_transforms();
        shader = create_builtin_program(SHADER_ROLE_COLOR);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null
        // shader.
        ASSERT_NE(shader, nullptr);
        shader->use();
        shader->set_uniform("u_view_projection_matrix", mat4_identity());
        shader->set_uniform("u_model_matrix", mat4_identity());
        // Transparent black, so an untouched pixel reads 0, 0, 0, 0 and differs from a drawn one
        // even in alpha.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        // The program goes before the base takes down the context it belongs to. A test that has
        // already reset the shader is fine, as resetting an empty pointer does nothing.
        shader.reset();
        GLTest::TearDown();
    }
};

TEST_F(VertexBufferTest, DrawsItsTrianglesIntoTheFramebuffer) {
    VertexBuffer buffer;
    buffer.add_vertices(clip_rect(-1, -1, 0, 1, 1, 0, 0)); // left half red
    const uint64_t counter = OGL_change_counter;
    buffer.draw();
    EXPECT_EQ(OGL_change_counter, counter + 1);
    EXPECT_TRUE(buffer.created);
    EXPECT_TRUE(buffer.use_vao); // a 3.3 context has vertex array objects
    std::vector<uint8_t> pixels = read_pixels(SIZE, SIZE);
    EXPECT_EQ(pixel_at(pixels, SIZE, 2, 8), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(pixels, SIZE, 13, 8), (std::vector<uint8_t>{0, 0, 0, 0}));

    // refilled: the new vertices replace the old ones
    buffer.clear();
    buffer.add_vertices(clip_rect(0, -1, 1, 1, 0, 0, 1)); // right half blue
    // Without this the red of the first draw would still stand in the left half, and the zero
    // expected there could not show that the old vertices are gone.
    glClear(GL_COLOR_BUFFER_BIT);
    buffer.draw();
    pixels = read_pixels(SIZE, SIZE);
    EXPECT_EQ(pixel_at(pixels, SIZE, 2, 8), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(pixel_at(pixels, SIZE, 13, 8), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(VertexBufferTest, TransformIdSelectsTheBlockMatrix) {
    // transform id 1 reads matrix 0 of the bound block: the identity, whatever u_model_matrix says
    Mat4 far_away = mat4_identity();
    // Element 12 is the x translation in column-major order. A shift of 10 lies far outside the
    // clip range, so a draw that used this matrix would leave the centre pixel empty.
    far_away[12]  = 10.0f;
    shader->set_uniform("u_model_matrix", far_away);
    VertexBuffer buffer;
    std::vector<Vertex> rect = clip_rect(-1, -1, 1, 1, 0, 1, 0);
    for (Vertex& v : rect) v.transform_id = 1;
    buffer.add_vertices(rect);
    buffer.draw();
    EXPECT_EQ(pixel_at(read_pixels(SIZE, SIZE), SIZE, 8, 8), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(VertexBufferTest, StorageKeepsHeadroomAndShrinksWhenFarTooLarge) {
    VertexBuffer buffer;
    buffer.add_vertices(std::vector<Vertex>(10, clip_vertex(0, 0, 1, 1, 1)));
    buffer.draw();
    // Capacity counts vertices, not bytes: 10 used plus 16,384 spare.
    EXPECT_EQ(buffer.gpu_capacity, 16394);
    GLint bytes = 0;
    // glGetBufferParameteriv reads whatever is bound to the target. Binding through
    // OGL_bind_buffer keeps the state cache in step with GL.
    OGL_bind_buffer(GL_ARRAY_BUFFER, buffer.vbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    // 16,394 vertices of 64 bytes each; a change to the size of Vertex changes this number.
    EXPECT_EQ(bytes, 1049216);

    buffer.add_vertices(std::vector<Vertex>(16384, clip_vertex(0, 0, 1, 1, 1))); // 16,394: still fits
    buffer.draw();
    EXPECT_EQ(buffer.gpu_capacity, 16394);
    buffer.add_vertex(clip_vertex(0, 0, 1, 1, 1)); // 16,395: reallocated
    buffer.draw();
    EXPECT_EQ(buffer.gpu_capacity, 16395 + 16384);

    buffer.clear();
    buffer.add_vertices(std::vector<Vertex>(20000, clip_vertex(0, 0, 1, 1, 1)));
    buffer.draw();
    EXPECT_EQ(buffer.gpu_capacity, 16395 + 16384); // 20,000 fits within the headroom
    buffer.clear();
    // The capacity of 32,779 was kept for 20,000 vertices, with 12,779 to spare, but for 10
    // vertices it would leave 32,769 spare, so the storage is made anew at 10 + 16,384.
    buffer.add_vertices(std::vector<Vertex>(10, clip_vertex(0, 0, 1, 1, 1)));
    buffer.draw();
    EXPECT_EQ(buffer.gpu_capacity, 16394); // far too large: shrunk
}

TEST_F(VertexBufferTest, EmptyBufferCreatesObjectsButDrawsNothing) {
    VertexBuffer   buffer;
    const uint64_t counter = OGL_change_counter;
    buffer.draw();
    EXPECT_TRUE(buffer.created);
    // A draw with vertices raises this counter by one; an empty one must leave it alone, and it
    // allocates no storage either.
    EXPECT_EQ(OGL_change_counter, counter);
    EXPECT_EQ(buffer.gpu_capacity, 0);
}

TEST_F(VertexBufferTest, DeletingTheBoundBufferKeepsTheCacheKnownAtZero) {
    auto buffer = std::make_unique<VertexBuffer>();
    buffer->add_vertices(clip_rect(-1, -1, 1, 1, 1, 1, 1));
    buffer->draw();
    const uint32_t vbo = buffer->vbo;
    // Bound to two targets, so that deletion has to correct both cache entries. GL itself returns
    // the bindings of a deleted buffer to zero, and may hand out the same name again, which a
    // stale entry would take for already bound.
    OGL_bind_buffer(GL_ARRAY_BUFFER, vbo);
    OGL_bind_buffer(GL_UNIFORM_BUFFER, vbo);
    buffer.reset();
    EXPECT_TRUE(OGL_state_cache.array_buffer.known);
    EXPECT_EQ(OGL_state_cache.array_buffer.value, 0u);
    EXPECT_TRUE(OGL_state_cache.uniform_buffer.known);
    EXPECT_EQ(OGL_state_cache.uniform_buffer.value, 0u);
    EXPECT_EQ(glIsBuffer(vbo), GL_FALSE);
}

TEST_F(VertexBufferTest, MovedBufferDrawsAndTheSourceIsEmpty) {
    VertexBuffer source;
    source.add_vertices(clip_rect(-1, -1, 1, 1, 1, 1, 0));
    // Drawn before the move so that there are real GL objects to hand over.
    source.draw();
    VertexBuffer target(std::move(source));
    // The source must give up the name, or both destructors would delete the same buffer.
    EXPECT_EQ(source.vbo, 0u);
    EXPECT_TRUE(source.vertices.empty());
    EXPECT_FALSE(source.created);
    // Wipes what the source drew, so the yellow pixel can only come from the target.
    glClear(GL_COLOR_BUFFER_BIT);
    target.draw();
    EXPECT_EQ(pixel_at(read_pixels(SIZE, SIZE), SIZE, 8, 8), (std::vector<uint8_t>{255, 255, 0, 255}));
}

TEST_F(VertexBufferTest, WithoutABackEndNothingReachesGL) {
    auto buffer = std::make_unique<VertexBuffer>();
    buffer->add_vertices(clip_rect(-1, -1, 1, 1, 1, 1, 1));
    // Drawn while the back end is still installed, so the buffer owns a GL name by the time it is
    // destroyed without one.
    buffer->draw();
    const uint32_t vbo = buffer->vbo;
    remove_opengl_gpu_backend();
    // Comes after the removal, so the count covers only what the buffers and shaders do without a
    // back end.
    reset_counts();
    VertexBuffer waiting;
    waiting.add_vertices(clip_rect(-1, -1, 1, 1, 1, 1, 1));
    waiting.draw();
    EXPECT_FALSE(waiting.created);
    buffer.reset(); // after "shutdown": nothing is released, nothing crashes
    std::unique_ptr<PShader> late = std::make_unique<PShader>("late");
    {
        LogCapture log;
        EXPECT_FALSE(late->load("x", "y"));
        EXPECT_EQ(log.errors().size(), 1u);
    }
    late.reset();
    shader.reset(); // its program is left to the context
    if (counting()) {
        EXPECT_EQ(total_calls(), 0) << counts_text();
    }
    // Asked after the count is checked, because this query is a GL call itself. The name was saved
    // earlier, since its owner is gone.
    EXPECT_EQ(glIsBuffer(vbo), GL_TRUE);
    // Undoes the test's changes: the back end returns, and the buffer that outlived its owner is
    // deleted by its saved name.
    install_opengl_gpu_backend();
    OGL_delete_buffer(vbo);
}

} // namespace
} // namespace velumo_test
