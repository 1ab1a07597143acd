// A main window and a mirror window, one of them (the argument: "main" or
// "mirror") destroyed by another X client on frame 3, as
// `xdotool windowclose` does. The frame waits until the run has heard it
// (the stop it makes), then the run ends as a stop ends it, through the
// sketch's shutdown ("shut down"). With "-resized" the window is resized in
// every frame, and on frame 3 just before its destroy: the resize's events,
// taken after it, ask the server about a window that is gone.
//
// Every context made current on a window and every swap the framework asks
// of SDL passes through this program first (its own SDL_GL_MakeCurrent and
// SDL_GL_SwapWindow, found before SDL's by the linker, hand each on): one
// that names the destroyed window once the run has heard of it says so
// ("made current on the gone window", "swapped the gone window"). The
// sketch's shutdown says whether the context still current is bound to the
// destroyed window, as the driver has it ("the gone window is current").
// What a driver does with a gone window's buffers (Mesa's software
// rasteriser writes past the 0-byte buffer it gives one) is not seen here;
// these are the calls that lead to it.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"
#include "velumo/core/StopSignals.h"
#include "velumo/runtime/PlatformWrappers.h"

using namespace velumo;

namespace {

std::string              which = "main";
PWindow*                 mirror = nullptr;
std::atomic<SDL_Window*> gone_window{nullptr}; // once the run has heard of its destroy
unsigned long            gone_id = 0;

void say(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

template <typename Function> Function sdl_own(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

unsigned long x_id_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

// On a connection of its own, as another program does.
void destroy_elsewhere(unsigned long window) {
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) return;
    XDestroyWindow(other, window);
    XSync(other, False);
    XCloseDisplay(other);
}

// The drawable of the thread's current GLX context, from the GL library SDL loaded.
unsigned long current_glx_drawable() {
    for (const char* library : {"libGLX.so.0", "libGL.so.1"}) {
        void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr) continue;
        auto drawable = reinterpret_cast<unsigned long (*)()>(dlsym(handle, "glXGetCurrentDrawable"));
        if (drawable != nullptr) return drawable();
    }
    return 0;
}

} // namespace

extern "C" int SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
    static const auto own = sdl_own<int (*)(SDL_Window*, SDL_GLContext)>("SDL_GL_MakeCurrent");
    if (window != nullptr && context != nullptr && window == gone_window.load()) say("made current on the gone window");
    return own(window, context);
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    static const auto own = sdl_own<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    if (window != nullptr && window == gone_window.load()) say("swapped the gone window");
    own(window);
}

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) which = args.front();
}

void settings() { size(160, 120); }

void setup() {
    keep_gl_driver_loaded();
    mirror = createWindow(160, 120, "mirror");
    if (mirror == nullptr) {
        say("no mirror window");
        exit();
    }
}

void draw() {
    background(20);
    fill(255, 0, 0);
    rect(40, 30, 80, 60);
    if (mirror != nullptr) mirror->canvas->image(g.get(), 0, 0, 160, 120);
    if (mirror == nullptr) return;
    const bool  on_mirror = which.rfind("mirror", 0) == 0;
    SDL_Window* window    = on_mirror ? mirror->window : get_sdl_window();
    if (which.find("-resized") != std::string::npos) {
        const int grown = frameCount % 2 == 1 ? 40 : 0;
        if (on_mirror) {
            SDL_SetWindowSize(window, 160 + grown, 120 + grown);
        } else {
            set_window_size(160 + grown, 120 + grown);
        }
    }
    if (frameCount != 3) return;
    gone_id = x_id_of(window);
    destroy_elsewhere(gone_id);
    // the watch hears it at once: the bound is a last resort
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stop_signal() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (stop_signal() == 0) return;
    gone_window.store(window);
    say("heard");
}

void shutdown() {
    say("shut down");
    if (gone_id != 0 && current_glx_drawable() == gone_id) say("the gone window is current");
}
