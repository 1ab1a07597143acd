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
#include "velumo/platform/WindowFlags.h"
#include "velumo/platform/WindowFit.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/WindowConfig.h"

namespace velumo::SUBSYSTEM_GRAPHICS_OPENGL {

namespace {

constexpr const char* WINDOW_TITLE = "Tarnwick";

// Set by init as soon as a window and context exist. destroy does not touch it, so it keeps
// describing the last window init created.
int  created_samples     = 0;
bool swap_control_works  = false;

// SDL reads these attributes when it creates a window, so they must be set before each attempt. A
// count of 0 clears both, otherwise a retry would still carry the values of the attempt that
// failed.
void set_sample_attributes(int samples) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

// the count asked for: 0 when the setting turns multisampling off
int requested_samples() {
    // An unset setting means 4 samples, while an explicit 1, 0 or negative value means none,
    // because one sample per pixel is no multisampling.
    if (antialiasing.is_set() && antialiasing.get() <= 1) return 0;
    return antialiasing.is_set() ? antialiasing.get() : 4;
}

int window_position() {
    // Unset and -1 both mean "no preference" and give the default display without a message. Only
    // an index that names no display is reported.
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
    // The runtime's pointer is cleared before the window goes, so it can't be left pointing at a
    // destroyed window. The comparison keeps a different registered window in place.
    if (get_sdl_window() == window) set_sdl_window(nullptr);
    platform::destroy_window(window);
    window = nullptr;
}

// One attempt at window and context with `samples`; false with both null and
// the failure's message prefix and platform text.
bool create_window_and_context(platform::Window*& window, void*& context, const GLContextRequest& request,
                               int samples, int position, std::string& failure) {
    // The order matters here: attributes, then window, then registration and placement, then
    // context. The window stays hidden throughout, so failed attempts don't flash on the screen.
    set_sample_attributes(samples);
    const uint64_t flags = window_flags_of(get_window_config()) | platform::WINDOW_OPENGL | platform::WINDOW_HIDDEN;
    window = platform::create_window(WINDOW_TITLE, platform::window_pos_undefined(), platform::window_pos_undefined(),
                                     request.width, request.height, flags);
    if (window == nullptr) {
        // SDL's error text is copied at once, because later SDL calls, such as those of the
        // clean-up, can replace it.
        failure = std::string("Couldn't create window: ") + SDL_GetError();
        return false;
    }
    set_sdl_window(window);
    SDL_SetWindowPosition(window, position, position);
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        failure = std::string("Couldn't create OpenGL context: ") + SDL_GetError();
        // The sample count belongs to the window's pixel format, so the next attempt needs a new
        // window and not just a new context.
        unregister_and_destroy_window(window);
        return false;
    }
    return true;
}

// the display the main window opens on: the chosen one when it exists, else the first
platform::DisplayID target_display() {
    const std::vector<platform::DisplayID> displays = platform::get_displays();
    // With no display listed there is nothing to index and front() would be undefined, hence the
    // early 0.
    if (displays.empty()) return 0;
    const int index = display_index.is_set() ? display_index.get() : -1;
    return index >= 0 && index < static_cast<int>(displays.size()) ? displays[static_cast<size_t>(index)]
                                                                    : displays.front();
}

struct DrawableSize {
    int w = 0, h = 0;
};

// the driver's largest texture, renderbuffer and viewport, the smallest of them; 0 x 0 unknown
DrawableSize largest_drawable() {
    // The values start at zero, so a query that fails and writes nothing ends up as "unknown"
    // below.
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // A full-window drawing must fit all three limits. With texture 16384, renderbuffer 8192 and
    // viewport 32768 x 16384, the result is 8192 x 8192.
    DrawableSize most{std::min({texture, renderbuffer, viewport[0]}), std::min({texture, renderbuffer, viewport[1]})};
    // One unusable side discards both, so callers get either a complete limit or 0 x 0.
    if (most.w <= 0 || most.h <= 0) most = {};
    return most;
}

} // namespace

// Halving is integer division: 8 gives 4, then 2, then 0, while 6 gives 3 and then 0. Any count
// below 4 goes straight to 0, so the retry loop in init ends.
int sample_fallback(int samples) {
    return samples >= 4 ? samples / 2 : 0;
}

int window_samples() { return created_samples; }

bool swap_interval_adjustable() { return swap_control_works; }

bool init(platform::Window*& window, void*& context, const GLContextRequest& request) {
    window  = nullptr;
    context = nullptr;
    // All GL attributes, here and below, have to be set before the first create_window_and_context
    // call, since they have no effect on a window or context that already exists.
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
    // Alpha bits are requested only for a transparent window, which needs them in its framebuffer
    // to blend with what lies behind it.
    if (get_window_config().transparent) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    // made no larger than the display can hold; its final size waits for
    // the frame the window manager will draw, and one warning names it
    platform::DesktopFit fit = platform::begin_desktop_fit(request.width, request.height, target_display());
    // The copy takes the fitted size, so the caller's request stays as it was given.
    GLContextRequest fitted = request;
    fitted.width            = fit.w;
    fitted.height           = fit.h;
    // a driver without a visual of that many samples refuses the window
    // itself: fewer samples are tried before the failure is believed
    const int   requested = samples;
    // Worked out once before the loop, so a display index out of range is reported once and not
    // again on each retry.
    const int   position  = window_position();
    std::string failure, first_failure;
    // With 4 samples requested the attempts run 4, 2, 0. Each failed attempt has already destroyed
    // its window, so nothing piles up between them.
    while (!create_window_and_context(window, context, fitted, samples, position, failure)) {
        // The first failure is the one that explains why the requested count was refused, so the
        // warning quotes it and not a later one.
        if (first_failure.empty()) first_failure = failure;
        if (samples == 0) {
            set_sample_attributes(0);
            // The saved text is put back as SDL's error because the clean-up may have changed it.
            // The "%s" keeps percent signs in the message from being read as format codes.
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
    // From here on `samples` is the count that worked, which can be lower than `requested`.
    created_samples = samples;
    // a fullscreen start no window manager grants leaves a framed window
    platform::fit_hidden_window(window, fit, "window size",
                                (platform::get_window_flags(window) & platform::WINDOW_FULLSCREEN) == 0);

    // The swap interval applies to the current context, and so does the loading of the GL
    // functions, so both must come after this call.
    platform::make_gl_current(window, context);
    // SDL returns 0 on success. A refusal is not fatal: init goes on and only records that the
    // interval can't be set.
    swap_control_works = SDL_GL_SetSwapInterval(vsync.get() ? 1 : 0) == 0;
    platform::show_window(window);

    // Loading failed, so the steps are undone in reverse: context released, context deleted,
    // window destroyed. SDL_SetError comes last so that none of those calls can overwrite the
    // reason.
    if (gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) == 0) {
        platform::release_gl_context(window);
        SDL_GL_DeleteContext(context);
        context = nullptr;
        unregister_and_destroy_window(window);
        SDL_SetError("Failed to load OpenGL with GLAD");
        return false;
    }
    // a frame the window manager did not say shows only now
    platform::fit_shown_window(window, fit, "window size");
    // what the driver can draw is known only now; the window shrinks before the canvas is sized from it
    const DrawableSize most = largest_drawable();
    platform::set_drawable_size_limit(most.w, most.h, "the OpenGL driver can draw");
    // Each side is compared only when its limit is known. With a limit of 8192 x 8192, a fit of
    // 9000 x 1000 is sized again because of its width alone.
    if ((most.w > 0 && fit.w > most.w) || (most.h > 0 && fit.h > most.h)) {
        platform::fit_window_size(window, fit.w, fit.h, "window size");
    }
    OGLCapabilities capabilities;
    OGL_print_capabilities(capabilities);
    // The cached bindings must not carry over from an earlier context, so the cache is reset
    // before the back end can issue its first bind.
    OGL_invalidate_state();
    install_opengl_gpu_backend();
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL::init(end)");
    return true;
}

void destroy(platform::Window*& window, void*& context) {
    // Runs even when both handles are null, so no limit from this driver stays in force for a
    // later window.
    platform::set_drawable_size_limit(0, 0, "");
    if (context != nullptr) {
        // The back end goes first, while the context still exists, so that GPU objects destroyed
        // later no longer reach GL. The window must outlast its context and is therefore destroyed
        // last.
        remove_opengl_gpu_backend();
        OGL_invalidate_state();
        platform::release_gl_context(window);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    unregister_and_destroy_window(window);
}

} // namespace velumo::SUBSYSTEM_GRAPHICS_OPENGL
