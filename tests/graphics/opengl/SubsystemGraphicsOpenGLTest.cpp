// The OpenGL graphics subsystem's record slot by slot: no canvas before a
// context, `g` sized to the window, each frame drawn, presented and swapped
// into the window (from an offscreen framebuffer or directly), the frame-
// pacing decision made once per change of its inputs, resize events of
// other windows ignored, and the window unregistered by shutdown.
#include <glad/gl.h>

#include <SDL2/SDL.h>

#include "SubsystemFixture.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RendererIds.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo_test {
namespace {

using namespace velumo;

int lines_with(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
}

TEST_F(OpenGLSubsystemTest, RecordNamesItselfAndMakesNoCanvasWithoutAContext) {
    EXPECT_STREQ(record_->name(), "OpenGL 3.3 core");
    EXPECT_EQ(record_->get_renderer_type(), RENDERER_OPENGL_3_3_CORE);
    EXPECT_TRUE(record_->get_flags().video);
    EXPECT_FALSE(record_->get_flags().audio);
    EXPECT_EQ(record_->get_renderer(), nullptr);
    EXPECT_EQ(record_->create_graphics(true), nullptr);
    EXPECT_FALSE(record_->set_frame_pacing(60.0f, 60.0f)); // no window: nothing decided
    FrameworkEvent resize;
    resize.type = EVENT_WINDOW_RESIZED;
    record_->event_in_update_loop(resize); // before `g`: ignored
    record_->draw_pre();
    record_->draw_post();
}

class FramePresented : public OpenGLSubsystemTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FramePresented, DrawnFrameReachesTheWindow) {
    const bool offscreen = GetParam();
    LogCapture log;
    ASSERT_TRUE(open(offscreen));
    EXPECT_NE(get_sdl_window(), nullptr);
    EXPECT_NE(record_->get_renderer(), nullptr);
    EXPECT_EQ(g->name(), "PGraphicsOpenGL_3");
    EXPECT_FLOAT_EQ(g->width, 160.0f);
    EXPECT_EQ(g->framebuffer_width, 160);
    EXPECT_EQ(g->framebuffer_height, 120);
    EXPECT_EQ(lines_with(log.console(), "graphics size                           : 160 x 120 px"), 1);

    show_on_top(get_sdl_window());
    for (int frame = 0; frame < 2; ++frame) {
        record_->draw_pre();
        g->background(255.0f, 0.0f, 0.0f);
        g->noStroke();
        g->fill(0.0f, 0.0f, 255.0f);
        g->rect(70, 50, 20, 20);
        record_->draw_post();
    }
    EXPECT_EQ(screen_centre(get_sdl_window()), 0x0000ffu) << "the blue square at the centre";
    EXPECT_TRUE(log.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(OffscreenOrWindow, FramePresented, ::testing::Values(true, false));

TEST_F(OpenGLSubsystemTest, FramePacingIsDecidedOncePerChangeOfItsInputs) {
    ASSERT_TRUE(open());
    LogCapture log;
    const bool first = record_->set_frame_pacing(60.0f, 60.0f);
    EXPECT_EQ(record_->set_frame_pacing(60.0f, 60.0f), first);
    EXPECT_EQ(lines_with(log.console(), "frame pacing"), 1);
    record_->set_frame_pacing(30.0f, 30.0f);
    EXPECT_EQ(lines_with(log.console(), "frame pacing"), 2);
    // a rate too slow for the swap: the frame timer keeps it, and the line names it
    record_->set_frame_pacing(0.0f, 24.0f);
    ASSERT_EQ(lines_with(log.console(), "frame pacing"), 3);
    EXPECT_NE(log.console().back().find("frame timer ( display "), std::string::npos)
        << "a swap rate of 0 never lets the swap pace";
    EXPECT_NE(log.console().back().find(", target 24 fps"), std::string::npos) << log.console().back();
    // every turn draws: no target of "0 fps"
    record_->set_frame_pacing(0.0f, 0.0f);
    ASSERT_EQ(lines_with(log.console(), "frame pacing"), 4);
    EXPECT_EQ(log.console().back().find("target"), std::string::npos) << log.console().back();
}

TEST_F(OpenGLSubsystemTest, ResizeEventOfAnotherWindowLeavesTheCanvas) {
    ASSERT_TRUE(open());
    SDL_SetWindowSize(get_sdl_window(), 200, 100);
    FrameworkEvent resize;
    resize.type      = EVENT_WINDOW_RESIZED;
    resize.window_id = SDL_GetWindowID(get_sdl_window()) + 1000;
    record_->event_in_update_loop(resize);
    EXPECT_EQ(g->framebuffer_width, 160);
    EXPECT_FLOAT_EQ(width, 160.0f);
}

TEST_F(OpenGLSubsystemTest, ShutdownDeletesTheCanvasAndUnregistersTheWindow) {
    ASSERT_TRUE(open());
    record_->shutdown();
    EXPECT_EQ(get_sdl_window(), nullptr);
    EXPECT_EQ(g.get(), nullptr);
    EXPECT_EQ(record_->get_renderer(), nullptr);
    record_->draw_post(); // nothing left to present: does nothing
}

} // namespace
} // namespace velumo_test
