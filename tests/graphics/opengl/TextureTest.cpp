// Images as textures on a real context: created from their pixels with their
// filter and wrap types, sampled back with the expected colours, changed,
// released and deleted through the queue, all without a GL error.
#include <glad/gl.h>

#include <memory>
#include <thread>

#include "GLTestContext.h"
#include "TestCanvas.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/VertexBuffer.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"
#include "velumo/graphics/opengl/ShaderRoles.h"

namespace velumo_test {
namespace {

using namespace velumo;

// Queries whatever texture is bound to GL_TEXTURE_2D on the active unit, so a caller must have
// left the image's texture bound. A failed query leaves the value at 0, which matches none of the
// filter or wrap constants expected below.
GLint texture_parameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// a 2 x 2 image: red, green on the top row; blue, white below
std::unique_ptr<PImage> quadrant_image() {
    auto image = std::make_unique<PImage>(2, 2);
    // Alpha sits in the top byte and red in the lowest: 0xff0000ff is opaque red and reads back as
    // 255, 0, 0, 255.
    const PackedColor colours[4] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu};
    for (int i = 0; i < 4; ++i) image->pixels[i] = colours[i];
    return image;
}

// Adds nothing to GLTest; it only gives these tests a suite name of their own.
class TextureTest : public GLTest {};

TEST_F(TextureTest, CreatedTextureSamplesTheImagePixels) {
    TestCanvas canvas(16, 16);
    auto       image = quadrant_image();
    // Set before the first bind and different from the LINEAR default, so the GL_NEAREST check
    // below proves that the image's own choice reached the texture.
    image->texture_filter_mode = NEAREST;
    canvas.beginDraw();
    make_identity_transforms();
    const int id = canvas.texture_update_and_bind(image.get());
    ASSERT_GT(id, 0);
    EXPECT_EQ(image->texture_id, id);
    // The bind consumes both pending flags once filter and wrap are applied.
    EXPECT_FALSE(image->texture_filter_changed);
    EXPECT_FALSE(image->texture_wrap_changed);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    std::unique_ptr<PShader> shader = create_builtin_program(SHADER_ROLE_TEXTURE);
    ASSERT_NE(shader, nullptr);
    shader->use();
    shader->set_uniform("u_view_projection_matrix", mat4_identity());
    shader->set_uniform("u_model_matrix", mat4_identity());
    shader->set_uniform("u_texture_unit", static_cast<uint32_t>(id), 0);
    VertexBuffer quad;
    std::vector<Vertex> vertices = clip_rect(-1, -1, 1, 1, 1, 1, 1);
    for (Vertex& v : vertices) { // texture row 0 (the image's top row) at the bottom of GL's framebuffer
        // Maps the corners from -1..1 to 0..1: the corner at (1, -1) gets (1, 0), the image's top
        // right, green.
        v.tex_coord[0] = v.position[0] > 0 ? 1.0f : 0.0f;
        v.tex_coord[1] = v.position[1] > 0 ? 1.0f : 0.0f;
    }
    quad.add_vertices(vertices);
    quad.draw();
    const std::vector<uint8_t> pixels = read_pixels(16, 16);
    // Pixel centres decide the texel: 3.5 / 16 is about 0.22 and picks column or row 0, 12.5 / 16
    // is about 0.78 and picks 1.
    EXPECT_EQ(pixel_at(pixels, 16, 3, 3), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(pixels, 16, 12, 3), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(pixel_at(pixels, 16, 3, 12), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(pixel_at(pixels, 16, 12, 12), (std::vector<uint8_t>{255, 255, 255, 255}));
    shader->unbind();
    canvas.endDraw();
    // Released on the thread that owns the context, the texture is gone at once, with no frame
    // needed in between.
    canvas.release_texture(image.get());
    EXPECT_EQ(image->texture_id, -1);
    EXPECT_EQ(glIsTexture(static_cast<GLuint>(id)), GL_FALSE);
}

TEST_F(TextureTest, FilterAndWrapChangesReachTheTexture) {
    TestCanvas canvas(8, 8);
    auto       image = quadrant_image();
    image->use_mipmaps = true;
    canvas.beginDraw();
    // Makes the image current, so that the filter and wrap setters after it act on this image.
    canvas.texture(image.get());
    canvas.texture_filter(MIPMAP);
    EXPECT_GT(image->texture_id, 0);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    canvas.texture_wrap(CLAMP_TO_BORDER, {0.0f, 0.5f, 1.0f, 1.0f});
    EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_BORDER);
    GLfloat border[4] = {};
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    // 0.5 has an exact float form, so plain equality holds.
    EXPECT_EQ(border[1], 0.5f);
    EXPECT_EQ(image->texture_wrap_mode, CLAMP_TO_BORDER);

    // a pending change set on the image is applied at the next bind, even when the texture is bound
    image->texture_wrap_mode    = MIRRORED_REPEAT;
    // The mode was assigned directly instead of through texture_wrap, so the flag is raised by
    // hand to mark it as pending.
    image->texture_wrap_changed = true;
    canvas.texture_update_and_bind(image.get());
    EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
    // Lets go of the image before its texture is released and before the image, declared after the
    // canvas, is destroyed.
    canvas.texture(nullptr);
    canvas.endDraw();
    canvas.release_texture(image.get());
}

TEST_F(TextureTest, MipmappedImageWithTheDefaultFilterSamplesLinearly) {
    TestCanvas canvas(8, 8);
    PImage     image(4, 4);
    image.use_mipmaps = true;
    canvas.texture_update_and_bind(&image);
    GLint level_one_width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level_one_width);
    // Level 1 halves the 4-pixel width to 2; a level that was never made would report 0.
    EXPECT_EQ(level_one_width, 2); // the mipmaps were made at creation
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR); // the pending default type won
    canvas.release_texture(&image);
}

TEST_F(TextureTest, ImageWithoutPixelsGetsNoTextureAndBindsNone) {
    TestCanvas canvas(8, 8);
    PImage     empty;
    // Given a size, the image lacks nothing but its pixels, and that is the failure being tested.
    empty.width  = 4;
    empty.height = 4;
    LogCapture log;
    EXPECT_EQ(canvas.texture_update_and_bind(&empty), 0);
    EXPECT_EQ(canvas.texture_update_and_bind(&empty), 0);
    // Each failed bind logs two lines, first the upload and then the bind. The id stays -1, so the
    // second call tries again and makes it four.
    ASSERT_EQ(log.errors().size(), 4u);
    EXPECT_NE(log.errors()[0].find("'OGL_generate_and_upload_image_as_texture' :: pixel data is nullptr"),
              std::string::npos);
    EXPECT_NE(log.errors()[1].find("'texture_update_and_bind' :: cannot create texture from image."),
              std::string::npos);
    EXPECT_EQ(empty.texture_id, -1);
    EXPECT_EQ(OGL_state_cache.texture_2d[0].value, 0u);

    // filter and wrap setters stop when there is no texture to bind
    canvas.texture(&empty);
    log.clear();
    canvas.texture_filter(NEAREST);
    canvas.texture_wrap(REPEAT);
    // Both modes still hold their defaults: the setters return before storing the new type.
    EXPECT_EQ(empty.texture_filter_mode, LINEAR);
    EXPECT_EQ(empty.texture_wrap_mode, CLAMP_TO_EDGE);
    canvas.texture(nullptr);
}

TEST_F(TextureTest, UnknownFilterAndWrapTypesLogAndSetNothing) {
    TestCanvas canvas(8, 8);
    auto       image = quadrant_image();
    const auto texture = static_cast<uint32_t>(canvas.texture_update_and_bind(image.get()));
    LogCapture log;
    // 300 is neither a filter nor a wrap type, so each call logs one error and leaves the texture
    // as it was created.
    OGL_texture_filter(texture, 300);
    OGL_texture_wrap(texture, 300, {0, 0, 0, 0});
    EXPECT_EQ(log.errors().size(), 2u);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    canvas.release_texture(image.get());
}

TEST_F(TextureTest, ImageDroppedOnAWorkerThreadIsDeletedByTheNextFlush) {
    auto canvas = std::make_unique<TestCanvas>(8, 8);
    g           = canvas.get();
    auto image  = quadrant_image();
    const int id = canvas->texture_update_and_bind(image.get());
    ASSERT_GT(id, 0);
    // The image's destructor runs on a thread without the GL context, so the texture can only be
    // queued for deletion there. The id was copied beforehand because the image no longer exists
    // afterwards.
    std::thread worker([&image] { image.reset(); });
    worker.join();
    EXPECT_EQ(glIsTexture(static_cast<GLuint>(id)), GL_TRUE); // not deleted off the main thread
    // An empty frame is enough to flush the queue on the main thread.
    canvas->beginDraw();
    canvas->endDraw();
    EXPECT_EQ(glIsTexture(static_cast<GLuint>(id)), GL_FALSE);
    // GL may hand out a deleted name again; a cache still holding it would take the new texture
    // for one already bound.
    EXPECT_EQ(OGL_state_cache.texture_2d[0].value, 0u);
    // The canvas belongs to the unique_ptr, so the global is cleared before the canvas is
    // destroyed at the end of the test.
    g = nullptr;
}

} // namespace
} // namespace velumo_test
