// The OpenGL 3.3 graphics subsystem: the main window and its context, the
// main canvas `g` kept at the window's pixel size and density, the frame
// bracket (beginDraw; endDraw, present and swap), and the choice between
// buffer swap and timer as the frame pacer.
//
// Shutdown closes the secondary windows and deletes `g` while the context is
// still current (their destructors delete GL objects), clearing `g` first so
// that images dying meanwhile do not queue textures on a half-destroyed
// canvas; only then does the context go, and the window after it.
#include <SDL2/SDL.h>

#include <sstream>

#include "velumo/core/Logging.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/opengl/FramePacing.h"
#include "velumo/graphics/opengl/GLUtilities.h"
#include "velumo/graphics/opengl/GLWindowContext.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/graphics/opengl/SecondaryWindows.h"
#include "velumo/graphics/opengl/WindowMetrics.h"
#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformGL.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/FrameClock.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/RendererIds.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo {

namespace SUBSYSTEM_GRAPHICS_OPENGL33 {

namespace {

platform::Window* main_window  = nullptr;
void*             main_context = nullptr;
FramePacingState  pacing;
SwapPacingCheck   swap_check;

WindowMetrics current_metrics() {
    int window_width = 0, window_height = 0, pixel_width = 0, pixel_height = 0;
    SDL_GetWindowSize(main_window, &window_width, &window_height);
    platform::get_window_size_in_pixels(main_window, &pixel_width, &pixel_height);
    // SDL2 reports no density of its own: the drawable over the window
    const float reported = window_width > 0 ? static_cast<float>(pixel_width) / static_cast<float>(window_width) : 0.0f;
    return resolve_window_metrics(window_width, window_height, pixel_width, pixel_height, reported, width, height);
}

// The line names the rate the frames keep, whoever paces them (a rate too
// slow for the swap is kept by the frame timer); none when every turn draws,
// rather than "0 fps".
void report_frame_pacing(bool result, float refresh, float frame_rate, int interval, const char* note) {
    std::ostringstream aim;
    if (frame_rate > 0.0f) aim << ", target " << frame_rate << " fps";
    console(format_label("frame pacing"), result ? "buffer swap" : "frame timer", " ( display ", refresh, " Hz", aim.str(),
            ", swap interval ", interval, note, " )");
}

float display_refresh_rate() {
    const int index = SDL_GetWindowDisplayIndex(main_window);
    if (index < 0) return 0.0f;
    platform::DisplayMode mode;
    if (!platform::get_current_display_mode(platform::display_id_from_index(index), mode)) return 0.0f;
    return mode.refresh_rate;
}

} // namespace

SubsystemFlags get_flags() {
    SubsystemFlags flags;
    flags.video = 1;
    return flags;
}

bool init() {
    GLContextRequest request;
    request.width  = static_cast<int>(width);
    request.height = static_cast<int>(height);
    pacing         = FramePacingState{};
    swap_check.stop();
    return SUBSYSTEM_GRAPHICS_OPENGL::init(main_window, main_context, request);
}

void setup_pre() {
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::setup_pre(begin)");
    PGraphics* graphics = g.get();
    if (main_window != nullptr && graphics != nullptr) {
        const WindowMetrics m = current_metrics();
        console(format_label("renderer"), graphics->name());
        console(format_label("render to offscreen"), graphics->render_to_offscreen ? "true" : "false");
        console(format_label("framebuffer size"), m.pixel_width, " x ", m.pixel_height, " px");
        console(format_label("graphics size"), m.logical_width, " x ", m.logical_height, " px");
        if (m.non_integer) {
            console(format_label("pixel_density"), m.density, " ( reported density ", m.reported_density,
                    " is not an integer :: running at framebuffer size with pixel density 1 )");
        } else {
            console(format_label("pixel_density"), m.density);
        }
        width  = static_cast<float>(m.logical_width);
        height = static_cast<float>(m.logical_height);
        graphics->pixelDensity(m.density);
        set_input_scale(m.input_scale_x, m.input_scale_y);
        PImage* image      = graphics;
        image->use_mipmaps = false; // the main canvas never generates mipmaps
        image->init(nullptr, m.pixel_width, m.pixel_height, false);
        image->width  = static_cast<float>(m.logical_width);
        image->height = static_cast<float>(m.logical_height);
        graphics->set_initialized(true);
    }
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::setup_pre(end)");
}

void setup_post() {
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::setup_post(begin)");
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::setup_post(end)");
}

void draw_pre() {
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::draw_pre(begin)");
    // a window whose end was heard since the last frame leaves the context now, before anything draws
    if (main_window != nullptr && main_context != nullptr) platform::make_gl_current(main_window, main_context);
    if (PGraphics* graphics = g.get()) graphics->beginDraw();
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::draw_pre(end)");
}

void draw_post() {
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::draw_post(begin)");
    PGraphics* graphics = g.get();
    if (main_window != nullptr && graphics != nullptr) graphics->endDraw();
    // a window another program destroyed gets no frame (PlatformGL.h)
    if (graphics != nullptr && platform::make_gl_current(main_window, main_context)) {
        if (graphics->render_to_offscreen && graphics->framebuffer_id != 0) graphics->present_framebuffer(true);
        platform::swap_gl_window(main_window);
        if (swap_check.swap_finished(static_cast<double>(steady_now_ns()) / 1e9)) {
            // the swap returned at once throughout: it does not pace, whatever it accepted
            pacing.result = false;
            report_frame_pacing(false, pacing.refresh_rate, pacing.target_rate, SDL_GL_GetSwapInterval(),
                                " :: the swap does not wait for the display");
        }
    }
    OGL_trace("SUBSYSTEM_GRAPHICS_OPENGL33::draw_post(end)");
}

void shutdown() {
    swap_check.stop();
    if (main_context != nullptr && main_window != nullptr) platform::make_gl_current(main_window, main_context);
    close_secondary_windows_before_main_context();
    PGraphics* graphics = g.get();
    g                   = nullptr;
    delete graphics;
    SUBSYSTEM_GRAPHICS_OPENGL::destroy(main_window, main_context);
}

// whether the event is about the main window (secondary windows resize their own canvases) and there is a canvas
bool main_canvas_event(const FrameworkEvent& event) {
    if (main_window == nullptr || g.get() == nullptr) return false;
    return event.window_id == 0 || event.window_id == platform::get_window_id(main_window);
}

// The sketch hears of a new window size (windowResized) as it comes, and the canvas takes it in the frame loop (its
// framebuffer is made anew there, never in the middle of a callback). The sketch sees the window's size at once, as
// on the SDL 2-D canvas, and its pixel array covers it: a loop over the size windowResized() is given indexes it.
// Until the canvas has that size the array is the sketch's own (PixelBuffer.h).
void event(const FrameworkEvent& event) {
    if (event.type != EVENT_WINDOW_RESIZED || !main_canvas_event(event)) return;
    const WindowMetrics m = current_metrics();
    width                 = static_cast<float>(m.logical_width);
    height                = static_cast<float>(m.logical_height);
    allocate_pixel_buffer();
}

void event_in_update_loop(FrameworkEvent& event) {
    if (event.type != EVENT_WINDOW_RESIZED && event.type != EVENT_WINDOW_PIXEL_SIZE_CHANGED) return;
    if (!main_canvas_event(event)) return;
    PGraphics* graphics = g.get();
    const WindowMetrics m = current_metrics();
    width                 = static_cast<float>(m.logical_width);
    height                = static_cast<float>(m.logical_height);
    PImage* image         = graphics;
    image->resize(m.pixel_width, m.pixel_height);
    graphics->pixelDensity(m.density);
    // the canvas's framebuffer is made anew: the last frame's picture is not in it
    graphics->window_resized_since_frame = true;
    image->width  = static_cast<float>(m.logical_width);
    image->height = static_cast<float>(m.logical_height);
    allocate_pixel_buffer();
    set_input_scale(m.input_scale_x, m.input_scale_y);
}

const char* name() { return "OpenGL 3.3 core"; }

PGraphics* create_graphics(bool render_to_offscreen) {
    // a canvas without a context would call GL functions that were never loaded
    if (main_context == nullptr) return nullptr;
    return create_graphics_opengl_3(render_to_offscreen);
}

void* get_renderer() { return main_context; }

int get_renderer_type() { return RENDERER_OPENGL_3_3_CORE; }

bool set_frame_pacing(float target_rate, float frame_rate) {
    if (main_window == nullptr) return false;
    const float refresh = display_refresh_rate();
    const int   wanted  = vsync.get() ? 1 : 0;
    if (pacing.same_inputs(main_window, wanted, refresh, target_rate, frame_rate)) return pacing.result;
    pacing.window       = main_window;
    pacing.vsync        = wanted;
    pacing.refresh_rate = refresh;
    pacing.target_rate  = target_rate;
    pacing.frame_rate   = frame_rate;

    const SwapIntervalChoice choice = choose_swap_interval(wanted != 0, refresh, target_rate);
    pacing.result                   = choice.swap_paces;
    const char* note                = "";
    if (!SUBSYSTEM_GRAPHICS_OPENGL::swap_interval_adjustable()) {
        // no swap control at all: nothing to refuse, and nothing waits at the swap
        pacing.result = false;
        note          = " :: the driver has no swap control";
    } else if (SDL_GL_SetSwapInterval(choice.interval) != 0) {
        warning("frame pacing: could not set swap interval ", choice.interval, ": ", SDL_GetError());
        pacing.result = false;
    }
    report_frame_pacing(pacing.result, refresh, frame_rate, choice.interval, note);
    if (pacing.result) {
        swap_check.start(static_cast<double>(choice.interval) / static_cast<double>(refresh));
    } else {
        swap_check.stop();
    }
    return pacing.result;
}

} // namespace SUBSYSTEM_GRAPHICS_OPENGL33

SubsystemGraphics* create_subsystem_graphics_opengl() {
    using namespace SUBSYSTEM_GRAPHICS_OPENGL33;
    auto* record                 = new SubsystemGraphics{};
    record->get_flags            = get_flags;
    record->init                 = init;
    record->setup_pre            = setup_pre;
    record->setup_post           = setup_post;
    record->draw_pre             = draw_pre;
    record->draw_post            = draw_post;
    record->shutdown             = shutdown;
    record->event                = event;
    record->event_in_update_loop = event_in_update_loop;
    record->name                 = name;
    record->create_graphics      = create_graphics;
    record->get_renderer         = get_renderer;
    record->get_renderer_type    = get_renderer_type;
    record->set_frame_pacing     = set_frame_pacing;
    return record;
}

} // namespace velumo
