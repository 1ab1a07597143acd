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
#include "velumo/platform/PlatformGL.h"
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
// the frame the window manager put around the main window
platform::FrameExtents known_frame;
// the window manager left the main window's frame request unanswered (or there was none to ask)
bool main_frame_unanswered = false;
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

bool cut_to(int& width, int& height, int most_width, int most_height, const char* who, const std::string& what,
            bool warn) {
    if (width <= most_width && height <= most_height) return false;
    const int w = std::min(width, most_width);
    const int h = std::min(height, most_height);
    if (warn) warning(who, ": ", width, " x ", height, " is larger than ", what, " :: using ", w, " x ", h);
    width  = w;
    height = h;
    return true;
}

bool has_frame(const platform::FrameExtents& frame) {
    return frame.left > 0 || frame.right > 0 || frame.top > 0 || frame.bottom > 0;
}

// The part of the target display a window with `frame` may take, and the
// words that name it; false on a driver without a screen or a display that
// tells nothing.
bool room_on_display(const platform::FrameExtents& frame, platform::DisplayRect& room, std::string& what) {
    const std::string driver = platform::current_video_driver();
    if (driver == "offscreen" || driver == "dummy") return false;
    const platform::DisplayID display = target_display();
    platform::DisplayMode     mode;
    platform::DisplayRect     whole;
    if (!platform::get_display_bounds(display, whole) || whole.w <= 0 || whole.h <= 0) {
        if (!platform::get_current_display_mode(display, mode) || mode.w <= 0 || mode.h <= 0) return false;
        whole = platform::DisplayRect{0, 0, mode.w, mode.h};
    }
    room = whole;
    what = "the display";
    platform::DisplayRect usable;
    if (platform::get_display_usable_bounds(display, usable) && usable.w > 0 && usable.h > 0 &&
        (usable.w < whole.w || usable.h < whole.h)) {
        room = usable;
        what = "the display's usable area";
    }
    if (has_frame(frame)) what += " less the window manager's frame";
    room.w = std::max(1, room.w - frame.left - frame.right);
    room.h = std::max(1, room.h - frame.top - frame.bottom);
    return true;
}

// fit_window_size with the frame of the window in hand; the warnings only when `warn`
bool fit_size(int& width, int& height, const char* who, const platform::FrameExtents& frame, bool warn) {
    bool                  cut = false;
    platform::DisplayRect room;
    std::string           what;
    if (room_on_display(frame, room, what)) cut = cut_to(width, height, room.w, room.h, who, what, warn) || cut;
    if (SDL_GL_GetCurrentContext() != nullptr && glad_glGetIntegerv != nullptr) {
        GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        const int most_width  = std::min({texture, renderbuffer, viewport[0]});
        const int most_height = std::min({texture, renderbuffer, viewport[1]});
        if (most_width > 0 && most_height > 0) {
            cut = cut_to(width, height, most_width, most_height, who, "the OpenGL driver can draw", warn) || cut;
        }
    }
    return cut;
}

void resize_to(platform::Window* window, DesktopFit& fit, int w, int h) {
    if (w != fit.w || h != fit.h) platform::set_window_size(window, w, h);
    fit.w = w;
    fit.h = h;
}

} // namespace

DesktopFit begin_desktop_fit(int width, int height) {
    DesktopFit fit;
    fit.asked_w = fit.w = width;
    fit.asked_h = fit.h = height;
    fit_size(fit.w, fit.h, "", {}, false);
    return fit;
}

void fit_hidden_window(platform::Window* window, DesktopFit& fit, const char* who, bool framed_window) {
    // a window manager that left the main window's request unanswered is not asked again
    const bool ask    = framed_window && (!main_frame_unanswered || get_sdl_window() == window);
    const bool framed = ask && platform::request_frame_extents(window, fit.frame, frame_answer_wait_ms);
    if (get_sdl_window() == window) main_frame_unanswered = !framed;
    fit.measure_once_shown = framed_window && !framed && platform::window_manager_runs(window);
    int w = fit.asked_w, h = fit.asked_h;
    // a frame still to be measured: the one warning waits for it
    fit_size(w, h, who, fit.frame, !fit.measure_once_shown);
    resize_to(window, fit, w, h);
    platform::DisplayRect area;
    std::string           what;
    if (framed && room_on_display({}, area, what)) {
        const platform::FramedPlacement placed = platform::place_framed_window(w, h, area, fit.frame);
        platform::set_window_frame_position(window, placed.frame_x, placed.frame_y);
    }
}

void fit_shown_window(platform::Window* window, DesktopFit& fit, const char* who) {
    if (!fit.measure_once_shown) return;
    fit.measure_once_shown = false;
    int        frame_x = 0, frame_y = 0;
    const bool measured = platform::measure_frame(window, fit.frame, frame_x, frame_y, frame_answer_wait_ms);
    int        w = fit.asked_w, h = fit.asked_h;
    fit_size(w, h, who, fit.frame, true);
    resize_to(window, fit, w, h);
    platform::DisplayRect area;
    std::string           what;
    if (!measured || !room_on_display({}, area, what)) return;
    const platform::FramedPlacement placed = platform::place_framed_window(w, h, area, fit.frame);
    platform::set_window_frame_position(window, placed.frame_x, placed.frame_y);
    // a window manager that sets no frame extents may read the position
    // asked of a framed window its own way: the frame is put right once
    platform::FrameExtents now;
    if (platform::measure_frame(window, now, frame_x, frame_y, frame_answer_wait_ms) &&
        (frame_x != placed.frame_x || frame_y != placed.frame_y)) {
        platform::set_window_frame_position(window, 2 * placed.frame_x - frame_x, 2 * placed.frame_y - frame_y);
    }
}

bool fit_window_size(int& width, int& height, const char* who) {
    return fit_size(width, height, who, known_frame, true);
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
    DesktopFit       fit    = begin_desktop_fit(request.width, request.height);
    GLContextRequest fitted = request;
    fitted.width            = fit.w;
    fitted.height           = fit.h;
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
    fit_hidden_window(window, fit, "window size", !get_window_config().fullscreen);
    known_frame = fit.frame;

    platform::make_gl_current(window, context);
    swap_control_works = SDL_GL_SetSwapInterval(vsync.get() ? 1 : 0) == 0;
    platform::show_window(window);

    if (gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) == 0) {
        platform::release_gl_context(window);
        SDL_GL_DeleteContext(context);
        context = nullptr;
        unregister_and_destroy_window(window);
        SDL_SetError("Failed to load OpenGL with GLAD");
        return false;
    }
    // a frame the window manager did not say shows only now
    fit_shown_window(window, fit, "window size");
    known_frame   = fit.frame;
    fitted.width  = fit.w;
    fitted.height = fit.h;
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
        platform::release_gl_context(window);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    unregister_and_destroy_window(window);
}

} // namespace velumo::SUBSYSTEM_GRAPHICS_OPENGL
