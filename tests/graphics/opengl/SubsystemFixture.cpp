/*
 * Runs the OpenGL graphics subsystem on an SDL window and reads back what the X server shows of
 * it. SetUp starts SDL and puts the canvas size and the subsystem record into the runtime's
 * globals; open() then takes the record through init, create_graphics and setup_pre. TearDown
 * shuts the record down before SDL_Quit(), while the video system it uses still exists. The two
 * window helpers work on X11 only and return early elsewhere.
 */
#include "SubsystemFixture.h"

#include <glad/gl.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "GLTestContext.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RuntimeReset.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo_test {

void OpenGLSubsystemTest::SetUp() {
    velumo::reset_runtime_state();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    load_and_pin_gl_driver();
    velumo::width                = 160;
    velumo::height               = 120;
    record_                      = velumo::create_subsystem_graphics_opengl();
    velumo::subsystem_graphics   = record_;
}

void OpenGLSubsystemTest::TearDown() {
    // gtest calls TearDown even after a failed assertion in SetUp, when no record was created.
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
    // setup_pre() runs only once g holds the new graphics.
    velumo::g = record_->create_graphics(render_to_offscreen);
    if (!velumo::g) return false;
    record_->setup_pre();
    return true;
}

void OpenGLSubsystemTest::show_on_top(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // Scatters windows by process id, so that tests running at once seldom cover each other; the
    // unsigned product may wrap.
    const unsigned spot = static_cast<unsigned>(getpid()) * 2654435761u;
    SDL_SetWindowPosition(window, static_cast<int>(spot % 1600u), static_cast<int>((spot >> 12) % 800u));
    SDL_RaiseWindow(window);
    // Waits up to 100 x 10 ms for the window to be mapped, then returns either way.
    for (int i = 0; i < 100; ++i) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
        if (attributes.map_state == IsViewable) return;
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

uint32_t OpenGLSubsystemTest::screen_centre(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // Lets the server finish the requests already sent before the pixel is read.
    XSync(info.info.x11.display, False);
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, w / 2, h / 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    // Keeps the 24 colour bits, dropping any above them.
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return pixel;
}

} // namespace velumo_test
