#include "SubsystemFixture.h"

#include <glad/gl.h>

#include <SDL2/SDL.h>

#include "GLTestContext.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RuntimeReset.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo_test {

namespace {

// The driver's lasting allocations must stay matched to their libraries
// (see pin_gl_driver_libraries): a first context pins them.
void load_and_pin_driver() {
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) return;
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
        pin_gl_driver_libraries();
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
}

} // namespace

void OpenGLSubsystemTest::SetUp() {
    velumo::reset_runtime_state();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    load_and_pin_driver();
    velumo::width                = 160;
    velumo::height               = 120;
    record_                      = velumo::create_subsystem_graphics_opengl();
    velumo::subsystem_graphics   = record_;
}

void OpenGLSubsystemTest::TearDown() {
    if (record_ != nullptr && record_->shutdown != nullptr) record_->shutdown();
    EXPECT_EQ(velumo::get_sdl_window(), nullptr) << "the window stays registered after shutdown";
    EXPECT_EQ(velumo::g.get(), nullptr);
    velumo::subsystem_graphics = nullptr;
    delete record_;
    record_ = nullptr;
    SDL_Quit();
    velumo::reset_runtime_state();
}

bool OpenGLSubsystemTest::open(bool render_to_offscreen) {
    if (!record_->init()) return false;
    velumo::g = record_->create_graphics(render_to_offscreen);
    if (!velumo::g) return false;
    record_->setup_pre();
    return true;
}

uint32_t OpenGLSubsystemTest::window_centre_after_swap() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(velumo::get_sdl_window(), &w, &h);
    uint8_t rgba[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    velumo::OGL_invalidate_framebuffer_state(); // bound behind the cache's back
    return rgba[0] | (rgba[1] << 8) | (rgba[2] << 16) | (static_cast<uint32_t>(rgba[3]) << 24);
}

} // namespace velumo_test
