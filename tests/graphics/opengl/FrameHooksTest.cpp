// The frame hooks of an OpenGL canvas on a real context: clears reach the
// canvas's own framebuffer, a frame starts from a fully set state, a blend
// mode is set without drawing what waits (the renderer keeps the mode of the
// shapes that wait), and a flush rebinds a canvas that another canvas
// displaced.
#include <glad/gl.h>

#include <memory>

#include "GLTestContext.h"
#include "TestCanvas.h"
#include "support/LogCapture.h"
#include "velumo/graphics/opengl/GLStateCache.h"

namespace velumo_test {
namespace {

using namespace velumo;

// Gives the tests one pixel lookup on top of GLTest. The cache entries and the current target they
// check are globals shared by every canvas, so what one test canvas does shows in the state
// another one sees.
class FrameHooksTest : public GLTest {
protected:
    // Binds the canvas's framebuffer for reading by itself, so it also works after endDraw() or
    // while another canvas is the target. It reads the whole canvas back to pick one pixel, and
    // leaves the read binding changed.
    std::vector<uint8_t> canvas_pixel(TestCanvas& canvas, int x, int y) {
        OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, canvas.framebuffer_id);
        return pixel_at(read_pixels(canvas.framebuffer_width, canvas.framebuffer_height), canvas.framebuffer_width,
                        x, y);
    }
};

// counts the flushes that reach the shape renderer
class CountingRenderer : public UShapeRenderer {
public:
    int flushes = 0;
    // Draws nothing and ignores both matrices, so the count is of calls, whether or not shapes
    // were waiting.
    void flush(const Mat4&, const Mat4&) override { ++flushes; }
    void init(PGraphics*) override {}
    void submit_shape(UShape*) override {}
    void set_shader_program(int, PShader*) override {}
};

// The pixel is read before endDraw(), so the clear must already be in the canvas's own
// framebuffer. beginDraw() leaves blending off, as the next test checks, so the 1 in blend_enabled
// comes from set_default_state(). The hook list is compared whole: a second bind or another order
// fails.
TEST_F(FrameHooksTest, DefaultStateClearsToDarkGrayAndBlends) {
    TestCanvas canvas(8, 8);
    canvas.beginDraw();
    canvas.set_default_state();
    EXPECT_EQ(canvas_pixel(canvas, 4, 4), (std::vector<uint8_t>{32, 32, 32, 255}));
    EXPECT_EQ(canvas.get_blend_mode(), 128);
    EXPECT_EQ(OGL_state_cache.blend_enabled.value, 1);
    canvas.endDraw();
    EXPECT_EQ(OGL_current_target, nullptr);
    EXPECT_EQ(canvas.hooks, (std::vector<std::string>{"bind_fbo", "restore_fbo_state", "offscreen_end_hook"}));
}

TEST_F(FrameHooksTest, BeginDrawSetsEveryEntryItTouches) {
    TestCanvas canvas(8, 8);
    // With the entries made unknown first, a known one below can only have been set by
    // beginDraw(). The counter is read after this call, so that its growth belongs to beginDraw()
    // too.
    OGL_invalidate_state();
    const uint64_t counter = OGL_change_counter;
    canvas.beginDraw();
    const OGLStateCache& c = OGL_state_cache;
    EXPECT_EQ(OGL_current_target, &canvas);
    EXPECT_GT(OGL_change_counter, counter);
    EXPECT_TRUE(c.blend_enabled.known && c.blend_enabled.value == 0);
    EXPECT_TRUE(c.depth_test_enabled.known && c.depth_test_enabled.value == 0);
    EXPECT_TRUE(c.depth_mask.known && c.depth_mask.value == 1);
    EXPECT_TRUE(c.program.known && c.program.value == 0);
    EXPECT_TRUE(c.vertex_array.known && c.vertex_array.value == 0);
    EXPECT_TRUE(c.active_texture_unit.known && c.active_texture_unit.value == 0);
    EXPECT_TRUE(c.texture_2d[0].known && c.texture_2d[0].value == 0);
    EXPECT_TRUE(c.draw_framebuffer_binding.known && c.draw_framebuffer_binding.value == canvas.framebuffer_id);
    EXPECT_TRUE(c.viewport.known && c.viewport.value[2] == 8 && c.viewport.value[3] == 8);
    EXPECT_FALSE(c.cull_face_enabled.known); // not part of a frame's start
    GLint bound = 0;
    // Asks the driver as well, since the cache could name the right framebuffer while another is
    // bound.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), canvas.framebuffer_id);
    canvas.endDraw();
}

TEST_F(FrameHooksTest, ClearKeepsKnownOffDepthWritesOffAndTurnsUnknownOnesOn) {
    TestCanvas canvas(8, 8);
    canvas.beginDraw();
    OGL_disable_depth_write();
    canvas.background_f(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(OGL_state_cache.depth_mask.value, 0);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    EXPECT_EQ(canvas_pixel(canvas, 0, 0), (std::vector<uint8_t>{0, 255, 0, 255}));

    // The cache loses its entries while the driver still has depth writes off from the first half.
    // The clear can't tell what is set, so it has to turn writes on, and the driver must answer
    // GL_TRUE where it answered GL_FALSE before.
    OGL_forget_all_entries();
    canvas.background_f(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(OGL_state_cache.depth_mask.known);
    EXPECT_EQ(OGL_state_cache.depth_mask.value, 1);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    canvas.endDraw();
}

TEST_F(FrameHooksTest, ClearOfADisplacedCanvasRebindsItsFramebufferFirst) {
    TestCanvas outer(8, 8);
    TestCanvas inner(4, 4);
    outer.beginDraw();
    outer.background_f(1.0f, 0.0f, 0.0f, 1.0f);
    inner.beginDraw();
    inner.background_f(0.0f, 0.0f, 1.0f, 1.0f);
    // Ending the inner canvas does not make the outer one the target again; its next clear has to
    // do that.
    inner.endDraw();
    outer.background_f(0.0f, 1.0f, 0.0f, 1.0f); // must not land in inner's framebuffer
    EXPECT_EQ(OGL_current_target, &outer);
    outer.endDraw();
    EXPECT_EQ(canvas_pixel(inner, 1, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
    // Pixel (7, 7) lies outside the inner canvas's 4 x 4, so the green clear covered the outer one
    // at its full size.
    EXPECT_EQ(canvas_pixel(outer, 7, 7), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(FrameHooksTest, BlendModeIsSetWithoutAFlush) {
    TestCanvas       canvas(8, 8);
    CountingRenderer renderer;
    canvas.shape_renderer = &renderer;
    canvas.beginDraw();
    const int before = renderer.flushes; // the frame's camera set-up may flush too
    canvas.blendMode(129);
    EXPECT_EQ(canvas.get_blend_mode(), 129);
    EXPECT_EQ(OGL_state_cache.blend_func.value[1], static_cast<uint32_t>(GL_ONE));
    canvas.blendMode(200); // unknown: stored as given, applied as alpha blending
    EXPECT_EQ(renderer.flushes, before);
    EXPECT_EQ(canvas.get_blend_mode(), 200);
    // Mode 129 left GL_ONE here, so this value shows that the unknown mode was really applied and
    // not just stored.
    EXPECT_EQ(OGL_state_cache.blend_func.value[1], static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    canvas.endDraw();
    // The renderer is declared after the canvas and is destroyed before it, so the canvas must not
    // keep the pointer.
    canvas.shape_renderer = nullptr;
}

TEST_F(FrameHooksTest, FlushRebindsTheCanvasThatWasDisplaced) {
    TestCanvas outer(8, 8);
    TestCanvas inner(4, 4);
    outer.beginDraw();
    inner.beginDraw();
    inner.endDraw();
    outer.flush();
    EXPECT_EQ(OGL_current_target, &outer);
    EXPECT_EQ(OGL_state_cache.draw_framebuffer_binding.value, outer.framebuffer_id);
    // The width tells the two canvases apart: 8 is the outer one's, 4 would be the inner one's
    // left behind.
    EXPECT_EQ(OGL_state_cache.viewport.value[2], 8);
    outer.endDraw();
}

TEST_F(FrameHooksTest, CanvasDestroyedWhileBoundIsNoLongerTheTarget) {
    auto canvas = std::make_unique<TestCanvas>(4, 4);
    canvas->beginDraw();
    ASSERT_EQ(OGL_current_target, canvas.get());
    // Destroyed without endDraw(): the destructor itself must clear the global target, or it would
    // point at freed memory.
    canvas.reset();
    EXPECT_EQ(OGL_current_target, nullptr);
}

} // namespace
} // namespace velumo_test
