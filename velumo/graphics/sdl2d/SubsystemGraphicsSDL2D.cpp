// The SDL 2D graphics subsystem: the process's one window and SDL renderer,
// the main graphics sized to the window (fitted to the desktop as every
// window is, platform/WindowFit.h), window-resize handling, and the
// frame bracket (beginDraw of `g`, then endDraw and a present).
//
// Built on SDL2's renderer. Shutdown deletes `g` first, then the renderer,
// then the window: SDL2 frees a renderer's textures with it, so textures
// destroyed by `g` afterwards would be freed twice.
//
// A window another program destroyed (platform/PlatformGL.h) is never
// presented again. Its resizes still reach the canvas as any window's do:
// a resize reads nothing (the new pixel array waits for a frame drawn at the
// new size, runtime/PixelBuffer.h), and every read of a gone window's
// picture is refused with a line (PGraphicsSDL2DPixels.cpp), so nothing asks
// the driver about a window that is no more.
#include <SDL2/SDL.h>

#include <string>

#include "velumo/core/Logging.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/sdl2d/PGraphicsSDL2D.h"
#include "velumo/graphics/sdl2d/SubsystemGraphicsSDL2D.h"
#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformGL.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/WindowFit.h"
#include "velumo/runtime/ApplicationName.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RendererIds.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/WindowConfig.h"

namespace velumo {

namespace {

SDL_Window*   sdl_window        = nullptr;
SDL_Renderer* sdl_renderer      = nullptr;
float         pixel_density = 0.0f;

// SDL2 has no transparent-window flag: a shaped window gets no flag here.
uint32_t sdl2_window_flags(const WindowConfig& config) {
    uint32_t flags = 0;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (config.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.high_pixel_density) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.always_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (config.input_focus) flags |= SDL_WINDOW_INPUT_FOCUS;
    if (config.mouse_focus) flags |= SDL_WINDOW_MOUSE_FOCUS;
    return flags;
}

// SDL2 reports no pixel density: it is the drawable width over the window width.
float window_pixel_density(SDL_Window* w) {
    int window_width = 0, window_height = 0, pixel_width = 0, pixel_height = 0;
    SDL_GetWindowSize(w, &window_width, &window_height);
    SDL_GetWindowSizeInPixels(w, &pixel_width, &pixel_height);
    if (window_width <= 0) return 0.0f;
    return static_cast<float>(pixel_width) / static_cast<float>(window_width);
}

// true when a logical presentation was asked for and refused
bool apply_presentation(float w, float h) {
    if (high_pixel_density.get() && pixel_density > 1.0f) {
        return SDL_RenderSetLogicalSize(sdl_renderer, static_cast<int>(w), static_cast<int>(h)) != 0;
    }
    SDL_RenderSetScale(sdl_renderer, pixel_density, pixel_density);
    return false;
}

SubsystemFlags get_flags() {
    SubsystemFlags flags;
    flags.video = 1;
    return flags;
}

bool init() {
    const int display_count = SDL_GetNumVideoDisplays();
    const int position      = sdl2d_window_position(display_index.is_set(), display_index.get(), display_count);
    const int display       = display_index.is_set() && display_index.get() >= 0 && display_index.get() < display_count
                                  ? display_index.get()
                                  : 0;
    // made no larger than the display holds, then fitted with its frame (platform/WindowFit.h)
    platform::DesktopFit fit = platform::begin_desktop_fit(static_cast<int>(width), static_cast<int>(height),
                                                           platform::display_id_from_index(display));
    // made hidden and shown below: a window is the program's own from its making (PlatformWindow.h)
    const uint32_t flags = sdl2_window_flags(get_window_config()) | SDL_WINDOW_HIDDEN;
    if (SDL_CreateWindowAndRenderer(fit.w, fit.h, flags, &sdl_window, &sdl_renderer) != 0) {
        sdl_window   = nullptr;
        sdl_renderer = nullptr;
        return false;
    }
    platform::adopt_window(sdl_window);
    SDL_SetWindowTitle(sdl_window, std::string(project_title).c_str());
    set_sdl_window(sdl_window);

    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl_renderer, &info);
    console(format_label("renderer name"), info.name != nullptr ? info.name : "");
    // SDL2 has no renderer properties object; its capability flags stand in
    console(format_label("renderer property"), info.flags);

    SDL_SetWindowPosition(sdl_window, position, position);
    platform::fit_hidden_window(sdl_window, fit, "window size", !get_window_config().fullscreen);
    platform::show_window(sdl_window);
    platform::fit_shown_window(sdl_window, fit, "window size");
    return true;
}

void setup_pre() {
    if (sdl_window == nullptr || !g) return;
    // the canvas takes the window's size, which the fit may have cut
    int window_width = 0, window_height = 0;
    SDL_GetWindowSize(sdl_window, &window_width, &window_height);
    if (window_width > 0 && window_height > 0) {
        width  = static_cast<float>(window_width);
        height = static_cast<float>(window_height);
    }
    int framebuffer_width = 0, framebuffer_height = 0;
    if (SDL_GetWindowSizeInPixels(sdl_window, &framebuffer_width, &framebuffer_height), framebuffer_width <= 0) {
        warning("Failed to get window size in pixels.");
    }
    int output_width = 0, output_height = 0;
    if (SDL_GetRendererOutputSize(sdl_renderer, &output_width, &output_height) != 0) {
        output_width  = 0;
        output_height = 0;
    }
    console(format_label("render output size"), output_width, " x ", output_height, " px");
    pixel_density = window_pixel_density(sdl_window);
    if (pixel_density <= 0.0f) {
        warning("failed to get valid pixel density: ", pixel_density, " defaulting to 1.0");
        pixel_density = 1.0f;
    }
    PGraphics* graphics = g;
    console(format_label("renderer"), graphics->name());
    console(format_label("render to offscreen"), graphics->render_to_offscreen ? "true" : "false");
    console(format_label("framebuffer size"), framebuffer_width, " x ", framebuffer_height, " px");
    console(format_label("graphics size"), width, " x ", height, " px");
    console(format_label("pixel_density"), pixel_density);
    if (apply_presentation(width, height)) {
        warning("failed to set render logical presentation: ", SDL_GetError());
    }
    graphics->pixelDensity(static_cast<int>(pixel_density));
    static_cast<PImage*>(graphics)->init(nullptr, output_width, output_height, false);
    graphics->width  = width;
    graphics->height = height;
    graphics->set_initialized(true);
}

void setup_post() {}

void draw_pre() {
    platform::renderer_window_gone(sdl_renderer);
    if (g) g->beginDraw();
}

void draw_post() {
    const bool gone = platform::renderer_window_gone(sdl_renderer);
    if (g) g->endDraw();
    if (sdl_renderer != nullptr && !gone) SDL_RenderPresent(sdl_renderer);
}

void shutdown() {
    PGraphics* graphics = g;
    g                   = nullptr;
    delete graphics;
    if (sdl_renderer != nullptr) SDL_DestroyRenderer(sdl_renderer);
    sdl_renderer = nullptr;
    if (sdl_window != nullptr) {
        if (get_sdl_window() == sdl_window) set_sdl_window(nullptr);
        platform::destroy_window(sdl_window);
    }
    sdl_window = nullptr;
}

void handle_resize(const FrameworkEvent& event) {
    if (event.type != EVENT_WINDOW_RESIZED) return;
    width  = static_cast<float>(event.window_size.width);
    height = static_cast<float>(event.window_size.height);
    if (g) {
        g->width  = width;
        g->height = height;
        // The picture read back and saved is the window's drawable, at the window's density: the canvas takes
        // that density back, as the OpenGL canvas does, whatever pixelDensity() asked (a picture of another
        // density would hold the drawing in a corner, or past its end).
        const int density = pixel_density >= 2.0f ? static_cast<int>(pixel_density) : 1;
        g->pixelDensity(density);
        g->framebuffer_width  = event.window_size.width * density;
        g->framebuffer_height = event.window_size.height * density;
        // the driver gives the window new buffers: the last frame's picture is not in them
        g->window_resized_since_frame = true;
    }
    if (sdl_renderer != nullptr) apply_presentation(width, height);
    allocate_pixel_buffer();
}

void event(const FrameworkEvent& event) { handle_resize(event); }
void event_in_update_loop(FrameworkEvent& event) { handle_resize(event); }

const char* name() { return "SDL 2D"; }

PGraphics* create_graphics(bool render_to_offscreen) { return new PGraphicsSDL2D(sdl_renderer, render_to_offscreen); }

void* get_renderer() { return sdl_renderer; }
int   get_renderer_type() { return RENDERER_SDL_2D; }

} // namespace

int sdl2d_window_position(bool display_set, int display, int display_count) {
    if (!display_set || display == -1) return SDL_WINDOWPOS_CENTERED;
    if (display >= 0 && display < display_count) return SDL_WINDOWPOS_CENTERED_DISPLAY(display);
    error("display index '", display, "' out of range. ", display_count, " display",
          display_count < 2 ? " is" : "s are", " available. using default display.");
    return SDL_WINDOWPOS_CENTERED;
}

SubsystemGraphics* create_subsystem_graphics_sdl2d() {
    auto* subsystem                 = new SubsystemGraphics{};
    subsystem->get_flags            = get_flags;
    subsystem->init                 = init;
    subsystem->setup_pre            = setup_pre;
    subsystem->setup_post           = setup_post;
    subsystem->draw_pre             = draw_pre;
    subsystem->draw_post            = draw_post;
    subsystem->shutdown             = shutdown;
    subsystem->event                = event;
    subsystem->event_in_update_loop = event_in_update_loop;
    subsystem->name                 = name;
    subsystem->create_graphics      = create_graphics;
    subsystem->get_renderer         = get_renderer;
    subsystem->get_renderer_type    = get_renderer_type;
    return subsystem;
}

} // namespace velumo
