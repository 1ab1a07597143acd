// The GL door that binds nothing to a gone window: see PlatformGL.h.
//
// Whether SDL's contexts are GLX ones is learnt from the first context SDL
// makes current on a window: GLX's own current context is then that one.
// Only then does the door call GLX itself; SDL may have chosen EGL, whose
// contexts GLX would refuse with an X error.
#include "velumo/platform/PlatformGL.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <initializer_list>

#include "velumo/platform/X11ConnectionLoss.h"
#include "velumo/platform/X11WindowGone.h"

namespace velumo::platform {

namespace {

// GLX's calls the door needs, from the GL library SDL loaded (never loaded here).
struct GlxCalls {
    int (*make_current)(Display*, unsigned long, void*) = nullptr;
    void* (*current_context)()                           = nullptr;
    unsigned long (*current_drawable)()                  = nullptr;
    bool found() const { return make_current != nullptr && current_context != nullptr && current_drawable != nullptr; }
};

const GlxCalls& glx() {
    static const GlxCalls calls = [] {
        for (const char* library : {"libGLX.so.0", "libGL.so.1"}) {
            void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
            if (handle == nullptr) continue;
            GlxCalls found;
            found.make_current     = reinterpret_cast<decltype(found.make_current)>(dlsym(handle, "glXMakeCurrent"));
            found.current_context  = reinterpret_cast<decltype(found.current_context)>(dlsym(handle, "glXGetCurrentContext"));
            found.current_drawable = reinterpret_cast<decltype(found.current_drawable)>(dlsym(handle, "glXGetCurrentDrawable"));
            if (found.found()) return found;
        }
        return GlxCalls{};
    }();
    return calls;
}

enum class Contexts { unknown, glx, other };
Contexts contexts = Contexts::unknown;

void learn_contexts(void* context) {
    if (contexts != Contexts::unknown) return;
    const GlxCalls& calls = glx();
    contexts              = calls.found() && calls.current_context() == context ? Contexts::glx : Contexts::other;
}

Display* display_of(Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

void bind_to_no_drawable(Window* window, void* context) {
    if (contexts == Contexts::glx) {
        const GlxCalls& calls = glx();
        if (calls.current_context() == context && calls.current_drawable() == 0) return;
        Display* display = display_of(window);
        // SDL forgets the context it holds current, and would otherwise take
        // a later request for it as already done
        SDL_GL_MakeCurrent(window, nullptr);
        if (display != nullptr) calls.make_current(display, 0, context);
        return;
    }
    if (SDL_GL_MakeCurrent(nullptr, context) == 0) return;
    SDL_GL_MakeCurrent(window, nullptr);
}

} // namespace

bool make_gl_current(Window* window, void* context) {
    if (window == nullptr || context == nullptr) return false;
    if (window_gone(window)) {
        bind_to_no_drawable(window, context);
        return false;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) return false;
    learn_contexts(context);
    return true;
}

void release_gl_context(Window* window) {
    if (window != nullptr) SDL_GL_MakeCurrent(window, nullptr);
    if (contexts != Contexts::glx || glx().current_context() == nullptr) return;
    // bound here on no drawable, unknown to SDL
    if (Display* display = display_of(window)) glx().make_current(display, 0, nullptr);
}

void swap_gl_window(Window* window) {
    if (window != nullptr && !window_gone(window)) SDL_GL_SwapWindow(window);
}

bool renderer_window_gone(Renderer* renderer) {
    // the display's loss took every window with it, and no call may reach the server
    if (display_lost()) return true;
    Window* window = renderer != nullptr ? SDL_RenderGetWindow(renderer) : nullptr;
    if (window == nullptr || !window_gone(window)) return false;
    SDL_RendererInfo info{};
    const GlxCalls&  calls = glx();
    // SDL's OpenGL renderer on X11 draws through GLX: its context is GLX's current one
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr || SDL_strcmp(info.name, "opengl") != 0 ||
        !calls.found() || SDL_GL_GetCurrentContext() == nullptr)
        return true;
    void* context = calls.current_context();
    if (context == nullptr || calls.current_drawable() == 0) return true;
    if (Display* display = display_of(window)) calls.make_current(display, 0, context);
    return true;
}

} // namespace velumo::platform
