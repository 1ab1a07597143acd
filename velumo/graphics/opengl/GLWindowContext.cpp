// The main window and its OpenGL context: see GLWindowContext.h.
#include "velumo/graphics/opengl/GLWindowContext.h"

#include <glad/gl.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"
#include "velumo/graphics/opengl/GpuBackendOpenGL.h"
#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/VideoDrivers.h"
#include "velumo/platform/WindowFlags.h"
#include "velumo/platform/WindowFrame.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/WindowConfig.h"

namespace velumo::SUBSYSTEM_GRAPHICS_OPENGL {

namespace {

constexpr const char* WINDOW_TITLE = "Tarnwick";

int  created_samples     = 0;
bool swap_control_works  = false;
// the frame the window manager put around the main window: later windows get the same
platform::FrameExtents known_frame;
// how long a window manager may take to say what frame it will draw
constexpr int frame_answer_wait_ms = 2000;

void set_sample_attributes(int samples) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

// the count asked for: 0 when the setting turns multisampling off
int requested_samples() {
    if (antialiasing.is_set() && antialiasing.get() <= 1) return 0;
    return antialiasing.is_set() ? antialiasing.get() : 4;
}

int window_position() {
    if (!display_index.is_set() || display_index.get() == -1) return platform::window_pos_centered(0);
    const int index = display_index.get();
    const int count = static_cast<int>(platform::get_displays().size());
    if (index >= 0 && index < count) return platform::window_pos_centered(platform::display_id_from_index(index));
    error("display index '", index, "' out of range. ", count, " display", count <= 1 ? " is" : "s are",
          " available. using default display.");
    return platform::window_pos_centered(0);
}

void unregister_and_destroy_window(platform::Window*& window) {
    if (window == nullptr) return;
    if (get_sdl_window() == window) set_sdl_window(nullptr);
    platform::destroy_window(window);
    window = nullptr;
}

// One attempt at window and context with `samples`; false with both null and
// the failure's message prefix and platform text.
bool create_window_and_context(platform::Window*& window, void*& context, const GLContextRequest& request,
                               int samples, int position, std::string& failure) {
    set_sample_attributes(samples);
    const uint64_t flags = window_flags_of(get_window_config()) | platform::WINDOW_OPENGL | platform::WINDOW_HIDDEN;
    window = platform::create_window(WINDOW_TITLE, platform::window_pos_undefined(), platform::window_pos_undefined(),
                                     request.width, request.height, flags);
    if (window == nullptr) {
        failure = std::string("Couldn't create window: ") + SDL_GetError();
        return false;
    }
    set_sdl_window(window);
    SDL_SetWindowPosition(window, position, position);
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        failure = std::string("Couldn't create OpenGL context: ") + SDL_GetError();
        unregister_and_destroy_window(window);
        return false;
    }
    return true;
}

// the display the main window opens on: the chosen one when it exists, else the first
platform::DisplayID target_display() {
    const std::vector<platform::DisplayID> displays = platform::get_displays();
    if (displays.empty()) return 0;
    const int index = display_index.is_set() ? display_index.get() : -1;
    return index >= 0 && index < static_cast<int>(displays.size()) ? displays[static_cast<size_t>(index)]
                                                                    : displays.front();
}

bool cut_to(int& width, int& height, int most_width, int most_height, const char* who, const char* what) {
    if (width <= most_width && height <= most_height) return false;
    const int w = std::min(width, most_width);
    const int h = std::min(height, most_height);
    warning(who, ": ", width, " x ", height, " is larger than ", what, " :: using ", w, " x ", h);
    width  = w;
    height = h;
    return true;
}

// The part of the target display a window may take, with the frame known so
// far; false on a driver without a screen or a display that tells nothing.
bool room_on_display(platform::DisplayRect& room) {
    const std::string driver = platform::current_video_driver();
    if (driver == "offscreen" || driver == "dummy") return false;
    const platform::DisplayID display = target_display();
    platform::DisplayMode     mode;
    if (!platform::get_display_usable_bounds(display, room) || room.w <= 0 || room.h <= 0) {
        if (!platform::get_current_display_mode(display, mode) || mode.w <= 0 || mode.h <= 0) return false;
        room = platform::DisplayRect{0, 0, mode.w, mode.h};
    }
    room.w = std::max(1, room.w - known_frame.left - known_frame.right);
    room.h = std::max(1, room.h - known_frame.top - known_frame.bottom);
    return true;
}

// The hidden window, frame and all, fitted into the display's usable area:
// the window manager says what frame it will draw, the window is cut so that
// window and frame fit (one warning from the size asked for) and the frame
// is centred there. Without a window manager that answers (none, or a
// fullscreen window) the window is cut to the display and stays where it was put.
void fit_to_desktop(platform::Window* window, const GLContextRequest& request, GLContextRequest& fitted) {
    const bool framed = !get_window_config().fullscreen &&
                        platform::request_frame_extents(window, known_frame, frame_answer_wait_ms);
    int w = request.width, h = request.height;
    fit_window_size(w, h, "window size");
    if (w != fitted.width || h != fitted.height) platform::set_window_size(window, w, h);
    fitted.width  = w;
    fitted.height = h;
    platform::DisplayRect area;
    if (framed && platform::get_display_usable_bounds(target_display(), area)) {
        const platform::FramedPlacement placed = platform::place_framed_window(w, h, area, known_frame);
        platform::set_window_frame_position(window, placed.frame_x, placed.frame_y);
    }
}

} // namespace

bool fit_window_size(int& width, int& height, const char* who) {
    bool                  cut = false;
    platform::DisplayRect room;
    if (room_on_display(room)) cut = cut_to(width, height, room.w, room.h, who, "the display") || cut;
    if (SDL_GL_GetCurrentContext() != nullptr && glad_glGetIntegerv != nullptr) {
        GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        const int most_width  = std::min({texture, renderbuffer, viewport[0]});
        const int most_height = std::min({texture, renderbuffer, viewport[1]});
        if (most_width > 0 && most_height > 0) {
            cut = cut_to(width, height, most_width, most_height, who, "the OpenGL driver can draw") || cut;
        }
    }
    return cut;
}

int sample_fallback(int samples) {
    return samples >= 4 ? samples / 2 : 0;
}

int window_samples() { return created_samples; }

bool swap_interval_adjustable() { return swap_control_works; }

bool init(platform::Window*& window, void*& context, const GLContextRequest& request) {
    window  = nullptr;
    context = nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, request.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, request.major_version);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.minor_version);

    console(format_label("OpenGL version"), request.major_version, ".", request.minor_version);
    console(format_label("window size"), request.width, "x", request.height);
    console(format_label("depth buffer depth"), request.depth_bits, "bit");
    console(format_label("stencil buffer depth"), request.stencil_bits, "bit");
    console(format_label("double buffered"), request.double_buffered ? "true" : "false");

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, request.double_buffered ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request.stencil_bits);

    int samples = requested_samples();
    if (samples == 0) {
        console(format_label("antialiasing"), "disabled ( set to < 2x )");
    } else {
        console(format_label("antialiasing"), samples, "x");
    }
    if (get_window_config().transparent) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    // made no larger than the display can hold; its final size waits for
    // the frame the window manager will draw, and one warning names it
    known_frame             = {};
    GLContextRequest fitted = request;
    if (platform::DisplayRect room; room_on_display(room)) {
        fitted.width  = std::min(fitted.width, room.w);
        fitted.height = std::min(fitted.height, room.h);
    }
    // a driver without a visual of that many samples refuses the window
    // itself: fewer samples are tried before the failure is believed
    const int   requested = samples;
    const int   position  = window_position();
    std::string failure, first_failure;
    while (!create_window_and_context(window, context, fitted, samples, position, failure)) {
        if (first_failure.empty()) first_failure = failure;
        if (samples == 0) {
            set_sample_attributes(0);
            SDL_SetError("%s", failure.c_str());
            return false;
        }
        samples = sample_fallback(samples);
    }
    if (samples < requested) {
        if (samples > 0) {
            warning("antialiasing: no window with ", requested, "x multisampling ( ", first_failure, " ) :: using ",
                    samples, "x");
        } else {
            warning("antialiasing: no window with ", requested, "x multisampling ( ", first_failure,
                    " ) :: using none");
        }
    }
    created_samples = samples;
    fit_to_desktop(window, request, fitted);

    SDL_GL_MakeCurrent(window, context);
    swap_control_works = SDL_GL_SetSwapInterval(vsync.get() ? 1 : 0) == 0;
    platform::show_window(window);

    if (gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) == 0) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
        unregister_and_destroy_window(window);
        SDL_SetError("Failed to load OpenGL with GLAD");
        return false;
    }
    // what the driver can draw is known only now; the window shrinks before the canvas is sized from it
    if (fit_window_size(fitted.width, fitted.height, "window size")) {
        SDL_SetWindowSize(window, fitted.width, fitted.height);
    }
    OGLCapabilities capabilities;
    OGL_print_capabilities(capabilities);
    OGL_invalidate_state();
    install_opengl_gpu_backend();
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL::init(end)");
    return true;
}

void destroy(platform::Window*& window, void*& context) {
    if (context != nullptr) {
        remove_opengl_gpu_backend();
        OGL_invalidate_state();
        if (window != nullptr) SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    unregister_and_destroy_window(window);
}

} // namespace velumo::SUBSYSTEM_GRAPHICS_OPENGL
