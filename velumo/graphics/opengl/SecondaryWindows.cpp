// Secondary windows: creation, the per-frame size sync and presentation,
// their events, and teardown. See PWindow.h.
//
// Every path that switches contexts ends with the main context current on
// the main window. One fence per frame orders the main context's drawing
// into the canvases before the window contexts read them; they wait on it on
// the GPU (glWaitSync), never on the CPU.
#include "velumo/graphics/opengl/SecondaryWindows.h"

#include <glad/gl.h>

#include <SDL2/SDL.h>

#include <algorithm>

#include "velumo/core/Logging.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLWindowContext.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/graphics/opengl/PWindow.h"
#include "velumo/platform/PlatformGL.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/WindowFit.h"
#include "velumo/platform/WindowFlags.h"
#include "velumo/runtime/LibraryListener.h"
#include "velumo/runtime/OffscreenGraphics.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RendererIds.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo {

namespace {

// Keeps the secondary windows in one list and carries them through each frame. createWindow makes
// a hidden window, a context sharing objects with the main one and a canvas, then opens the canvas
// for drawing and registers a listener. From then on draw_pre syncs sizes and opens canvases,
// draw_post closes them, presents them and destroys the windows marked for closing, while
// event_in_update_loop routes input by window id. The list owns its windows, so a PWindow pointer
// is dead once destroy has run.
std::vector<PWindow*> windows;
int32_t               next_id             = 0;
bool                  listener_registered = false;
// While set, createWindow refuses and events are ignored; the listener's shutdown clears it for a
// later run.
bool                  main_window_gone    = false;

void* main_context() {
    if (subsystem_graphics == nullptr || subsystem_graphics->get_renderer == nullptr) return nullptr;
    return subsystem_graphics->get_renderer();
}

void make_main_current() {
    platform::Window* window  = get_sdl_window();
    void*             context = main_context();
    if (window != nullptr && context != nullptr) platform::make_gl_current(window, context);
}

// The framebuffer to read a canvas's finished picture from: the resolved
// one of a multisampled canvas, since a multisampled source cannot be
// blitted to another size. Called with the main context current.
uint32_t canvas_read_framebuffer(PGraphics& canvas) {
    // resolve may draw or blit in the main context, and the framebuffer it returns belongs to that
    // context, so window contexts read texture_id instead.
    if (auto* opengl = dynamic_cast<PGraphicsOpenGL_3*>(&canvas)) {
        return opengl->offscreen.resolve(opengl->framebuffer_description());
    }
    return canvas.framebuffer_id;
}

void pixel_size_now(PWindow& w, int& pixel_width, int& pixel_height) {
    pixel_width  = 0;
    pixel_height = 0;
    platform::get_window_size_in_pixels(w.window, &pixel_width, &pixel_height);
}

// Brings the canvas to the window's current size. Called outside a beginDraw and endDraw pair, in
// draw_pre for windows not yet drawing and from createWindow before its beginDraw.
void sync_size(PWindow& w) {
    int width = 0, height = 0, pixel_width = 0, pixel_height = 0;
    SDL_GetWindowSize(w.window, &width, &height);
    pixel_size_now(w, pixel_width, pixel_height);
    // A window size below 1 falls back to the pixel size, which makes the density 1.
    if (width < 1 || height < 1) {
        width  = pixel_width;
        height = pixel_height;
    }
    // With no pixels to draw on, the last good size and canvas are kept instead of resizing to
    // zero.
    if (pixel_width < 1 || pixel_height < 1) return;
    if (width == w.width && height == w.height && pixel_width == w.pixel_width && pixel_height == w.pixel_height) return;
    // Integer division rounds down: 1600 pixels over 800 units gives 2, 1500 over 1000 gives 1.
    // The outer max keeps it at least 1.
    const int density = std::max(1, pixel_width / std::max(1, width));
    if (pixel_width != w.pixel_width || pixel_height != w.pixel_height) {
        PImage* image = w.canvas;
        image->resize(pixel_width, pixel_height);
        w.canvas->pixelDensity(density);
    }
    PImage* image          = w.canvas;
    // Set after any resize to pixels, so the image's width and height end up in window units,
    // while the resize itself used pixels.
    image->width           = static_cast<float>(width);
    image->height          = static_cast<float>(height);
    // A pixel_width of 0 means no size was recorded before, so the first sync fills the fields
    // without calling windowResized.
    const bool had_size    = w.pixel_width != 0;
    w.width                = width;
    w.height               = height;
    w.pixel_width          = pixel_width;
    w.pixel_height         = pixel_height;
    w.pixel_density        = density;
    if (had_size && w.windowResized) w.windowResized(w, width, height);
}

// Destroys one window. With the main side alive its GL objects are deleted
// in their contexts; without it they are abandoned (no context to delete
// them in), and so is the canvas.
void destroy(PWindow* w, bool main_alive) {
    // Framebuffer objects are not shared between contexts, so this one can only be deleted with
    // the window's own context current. The main context is made current again before the window's
    // context is deleted, and the canvas goes after that, because its objects were made in the
    // main context.
    if (w->context != nullptr) {
        if (main_alive && w->framebuffer != 0 && w->window != nullptr) {
            platform::make_gl_current(w->window, w->context);
            glDeleteFramebuffers(1, &w->framebuffer);
        }
        w->framebuffer = 0;
        if (main_alive) make_main_current();
        SDL_GL_DeleteContext(w->context);
        w->context = nullptr;
    }
    if (main_alive) delete w->canvas;
    w->canvas = nullptr;
    platform::destroy_window(w->window);
    w->window = nullptr;
    delete w;
}

// Used when g is already gone during a frame. Passing false skips the GL deletions and leaves the
// canvases unfreed.
void tear_down_without_main() {
    for (PWindow* w : windows) destroy(w, false);
    windows.clear();
    main_window_gone = true;
}

// Shows one canvas in its window by one of two routes. A window with its own context attaches the
// shared canvas texture to a framebuffer there; one without borrows the main context and blits
// from the canvas's own framebuffer. The last three arguments carry swap interval state across the
// windows of one frame.
void present(PWindow& w, GLsync fence, bool& shared_swap_started, int& saved_interval, bool& interval_read) {
    PGraphics& canvas         = *w.canvas;
    const int  canvas_width   = canvas.framebuffer_width;
    const int  canvas_height  = canvas.framebuffer_height;
    int        window_pixel_w = 0, window_pixel_h = 0;
    pixel_size_now(w, window_pixel_w, window_pixel_h);
    const bool   sizes  = canvas_width > 0 && canvas_height > 0 && window_pixel_w > 0 && window_pixel_h > 0;
    // Equal sizes copy pixel for pixel; a window resized since sync_size ran is filled by linear
    // scaling until the next sync.
    const GLenum filter = canvas_width == window_pixel_w && canvas_height == window_pixel_h ? GL_NEAREST : GL_LINEAR;

    // a window another program destroyed gets no frame (PlatformGL.h)
    if (w.context != nullptr) {
        if (!platform::make_gl_current(w.window, w.context)) return;
        // Queues the wait in this context, so the blit below cannot run on the GPU before the main
        // context's drawing has finished.
        if (fence != nullptr) glWaitSync(fence, 0, GL_TIMEOUT_IGNORED);
        if (sizes && canvas.texture_id > 0) {
            // Made on first use with the window's context current, because a framebuffer made in
            // another context could not be bound here.
            if (w.framebuffer == 0) glGenFramebuffers(1, &w.framebuffer);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, w.framebuffer);
            // Attached anew each frame, so a canvas whose texture was replaced by a resize is
            // still read from its current texture.
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   static_cast<GLuint>(canvas.texture_id), 0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, canvas_width, canvas_height, 0, 0, window_pixel_w, window_pixel_h,
                              GL_COLOR_BUFFER_BIT, filter);
        }
        platform::swap_gl_window(w.window);
        return;
    }
    // Read once, before the interval is set to 0 below; reading it again for a second window would
    // save that 0 instead of the main window's value.
    if (!interval_read) {
        saved_interval = SDL_GL_GetSwapInterval();
        interval_read  = true;
    }
    if (!platform::make_gl_current(w.window, main_context())) return;
    // The interval belongs to the current context, hence after make_gl_current. With waiting left
    // on, three such windows could each hold the loop for a display refresh.
    if (!shared_swap_started) {
        SDL_GL_SetSwapInterval(0);
        shared_swap_started = true;
    }
    if (sizes) {
        const uint32_t source = canvas_read_framebuffer(canvas);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, canvas_width, canvas_height, 0, 0, window_pixel_w, window_pixel_h, GL_COLOR_BUFFER_BIT,
                          filter);
        // The binds above went straight to GL in the main context, so the state cache no longer
        // matches and must forget its framebuffers. The other route needs no such call, since it
        // changes only the window context's bindings.
        OGL_invalidate_framebuffer_state();
    }
    platform::swap_gl_window(w.window);
}

// Runs at the end of draw_post, when the canvases are closed and the main context is current, so
// that no window is destroyed inside its own event callback or in the middle of drawing.
void close_requested_windows() {
    std::vector<PWindow*> kept;
    for (PWindow* w : windows) {
        if (w->close_requested) {
            destroy(w, true);
        } else {
            kept.push_back(w);
        }
    }
    windows.swap(kept);
}

// Returns null for ids that are not in the list, such as the main window's, and the event is then
// left alone.
PWindow* window_with_id(uint32_t window_id) {
    for (PWindow* w : windows) {
        if (w->window_id == window_id) return w;
    }
    return nullptr;
}

void move_mouse(PWindow& w, float x, float y) {
    w.pmouse_x = w.mouse_x;
    w.pmouse_y = w.mouse_y;
    w.mouse_x  = static_cast<int32_t>(x);
    w.mouse_y  = static_cast<int32_t>(y);
}

// Ties the windows to the main loop: the canvases stay open between draw_pre and draw_post, so
// drawing done in between lands in the frame that draw_post presents.
class MultiWindowListener final : public LibraryListener {
public:
    ~MultiWindowListener() override = default;
    void setup_pre() override {}
    void setup_post() override {}
    void update() override {}
    void event(const FrameworkEvent&) override {}

    void draw_pre() override {
        if (windows.empty()) return;
        if (!g) {
            tear_down_without_main();
            return;
        }
        for (PWindow* w : windows) {
            sync_size(*w);
            // createWindow has already opened a new canvas, so the flag prevents a second
            // beginDraw without an endDraw between them.
            if (!w->drawing) {
                w->canvas->beginDraw();
                w->drawing = true;
            }
        }
    }

    void draw_post() override {
        if (windows.empty()) return;
        if (!g) {
            tear_down_without_main();
            return;
        }
        // All canvases are finished before the fence is made, so a single fence covers the drawing
        // of each of them.
        for (PWindow* w : windows) {
            if (!w->drawing) continue;
            w->canvas->endDraw();
            w->drawing = false;
        }
        if (get_sdl_window() != nullptr && main_context() != nullptr) {
            const bool any_own = std::any_of(windows.begin(), windows.end(),
                                             [](PWindow* w) { return w->window != nullptr && w->context != nullptr; });
            GLsync fence = nullptr;
            if (any_own) {
                fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
                // The fence command must reach the GPU before another context waits on it; left in
                // this context's queue, it might never signal.
                glFlush();
            }
            bool shared_swap_started = false, interval_read = false;
            int  saved_interval      = 0;
            for (PWindow* w : windows) {
                if (w->window != nullptr) present(*w, fence, shared_swap_started, saved_interval, interval_read);
            }
            // The main context comes first, because the restored swap interval and the fence
            // deletion apply to whichever context is current.
            make_main_current();
            if (shared_swap_started) {
                SDL_GL_SetSwapInterval(interval_read ? saved_interval : (vsync.is_set() ? (vsync.get() ? 1 : 0) : 1));
            }
            if (fence != nullptr) glDeleteSync(fence);
        }
        // Outside the check above, so windows marked for closing go even when nothing could be
        // presented.
        close_requested_windows();
    }

    void event_in_update_loop(FrameworkEvent& event) override {
        if (main_window_gone || event.window_id == 0) return;
        PWindow* found = window_with_id(event.window_id);
        if (found == nullptr) return;
        PWindow& w = *found;
        switch (event.type) {
        case EVENT_WINDOW_CLOSE_REQUESTED:
            // close_on_request is read after the callback, so the value it holds by then decides.
            // The window is only marked here; draw_post destroys it.
            if (w.windowClosed) w.windowClosed(w);
            if (w.close_on_request) w.close_requested = true;
            break;
        case EVENT_KEY_DOWN:
        case EVENT_KEY_UP:
            w.key         = static_cast<int32_t>(event.key.key_code);
            w.scancode    = static_cast<int32_t>(event.key.scancode);
            // The state is updated before the callbacks, so a handler reading key, scancode or
            // key_pressed sees this event.
            w.key_pressed = event.type == EVENT_KEY_DOWN;
            if (w.key_pressed && w.keyPressed) w.keyPressed(w);
            if (!w.key_pressed && w.keyReleased) w.keyReleased(w);
            break;
        case EVENT_MOUSE_BUTTON_DOWN:
            w.mouse_button  = static_cast<int32_t>(event.mouse_button.button);
            w.mouse_pressed = true;
            move_mouse(w, event.mouse_button.x, event.mouse_button.y);
            if (w.mousePressed) w.mousePressed(w);
            break;
        case EVENT_MOUSE_BUTTON_UP:
            // Cleared before the callback, so mouseReleased finds mouse_button at -1 and
            // mouse_pressed false.
            w.mouse_button  = -1;
            w.mouse_pressed = false;
            move_mouse(w, event.mouse_button.x, event.mouse_button.y);
            if (w.mouseReleased) w.mouseReleased(w);
            break;
        case EVENT_MOUSE_MOTION:
            move_mouse(w, event.mouse_motion.x, event.mouse_motion.y);
            // Motion with a button held counts as a drag even when no mouseDragged is set;
            // mouseMoved is not called in its place.
            if (w.mouse_pressed) {
                if (w.mouseDragged) w.mouseDragged(w);
            } else if (w.mouseMoved) {
                w.mouseMoved(w);
            }
            break;
        case EVENT_MOUSE_WHEEL:
            if (w.mouseWheel) w.mouseWheel(w, event.mouse_wheel.x, event.mouse_wheel.y);
            break;
        default: break;
        }
    }

    bool tears_down_windows() const override { return true; }

    void shutdown() override {
        // GL objects are deleted only while the main side still exists. If the windows were torn
        // down earlier, the list is empty and just the flags are reset.
        const bool main_alive = !main_window_gone && g;
        for (PWindow* w : windows) destroy(w, main_alive);
        windows.clear();
        unregister_library_listener(this); // the next createWindow registers it again
        listener_registered = false;
        main_window_gone    = false;
        next_id             = 0;
    }
};

MultiWindowListener& multi_window_listener() {
    // One instance for the whole process, so the pointer handed to the listener registry stays
    // valid however often it is registered again.
    static MultiWindowListener listener;
    return listener;
}

// the main context's attributes, so that the new context can share with it
void carry_gl_attributes_over() {
    // Reading takes the values of the current context, while setting stores them for the next one
    // created. An attribute that cannot be read keeps its present setting.
    const SDL_GLattr carried[] = {SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_MAJOR_VERSION,
                                  SDL_GL_CONTEXT_MINOR_VERSION, SDL_GL_CONTEXT_FLAGS,
                                  SDL_GL_RED_SIZE,             SDL_GL_GREEN_SIZE,
                                  SDL_GL_BLUE_SIZE,            SDL_GL_ALPHA_SIZE,
                                  SDL_GL_DEPTH_SIZE,           SDL_GL_STENCIL_SIZE,
                                  SDL_GL_MULTISAMPLEBUFFERS,   SDL_GL_MULTISAMPLESAMPLES};
    for (SDL_GLattr attribute : carried) {
        int value = 0;
        if (SDL_GL_GetAttribute(attribute, &value) == 0) SDL_GL_SetAttribute(attribute, value);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

void pixel_size_or(platform::Window* window, int fallback_width, int fallback_height, int& width, int& height) {
    width  = 0;
    height = 0;
    platform::get_window_size_in_pixels(window, &width, &height);
    if (width < 1 || height < 1) {
        width  = fallback_width;
        height = fallback_height;
    }
}

} // namespace

// Must run while the main context still exists, since destroy is told it may delete GL objects.
// With a registered listener it also blocks createWindow until shutdown has run.
void close_secondary_windows_before_main_context() {
    for (PWindow* w : windows) destroy(w, true);
    windows.clear();
    // at quit the listener has already shut down and cleared its flags: a
    // later run in this process must be able to open windows again
    main_window_gone = listener_registered;
}

// Returns null with a warning on failure. The order matters: the window is fitted while hidden,
// the shared context is made, the window is shown and fitted again, and the canvas is created last
// at the final pixel size.
PWindow* createWindow(int width, int height, const std::string& title) {
    if (width < 1 || height < 1) {
        warning("createWindow: invalid size ", width, " x ", height);
        return nullptr;
    }
    if (main_window_gone) {
        warning("createWindow: the main window is gone :: secondary windows cannot outlive it");
        return nullptr;
    }
    // Clearing bit 1 lets an id that differs from RENDERER_OPENGL_3_3_CORE only by 2 pass the same
    // comparison.
    if (subsystem_graphics == nullptr || subsystem_graphics->get_renderer_type == nullptr ||
        (subsystem_graphics->get_renderer_type() & ~2) != RENDERER_OPENGL_3_3_CORE) {
        warning("createWindow: secondary windows require an OpenGL renderer ( OpenGL 3.3 core or OpenGL ES 3.0 ). "
                "running with the main window only.");
        return nullptr;
    }
    platform::Window* main_window = get_sdl_window();
    void*             shared      = main_context();
    if (main_window == nullptr || shared == nullptr || !g) {
        warning("createWindow: no main window yet :: call this from setup() onward, not settings()");
        return nullptr;
    }

    // fitted with the frame the window manager draws around this window, not the main one's
    platform::DesktopFit fit = platform::begin_desktop_fit(width, height, platform::get_window_display(main_window));
    width                    = fit.w;
    height                   = fit.h;
    carry_gl_attributes_over();
    const platform::WindowFlags flags = platform::WINDOW_OPENGL | platform::WINDOW_HIDDEN | platform::WINDOW_RESIZABLE |
                                        platform::WINDOW_HIGH_PIXEL_DENSITY;
    const std::string window_title = title.empty() ? "velumo" : title;
    platform::Window* window       = platform::create_window(window_title.c_str(), platform::window_pos_undefined(),
                                                             platform::window_pos_undefined(), width, height, flags);
    if (window == nullptr) {
        warning("createWindow: could not create window: ", SDL_GetError());
        return nullptr;
    }
    platform::fit_hidden_window(window, fit, "createWindow", true);
    width  = fit.w;
    height = fit.h;
    int pixel_width = 0, pixel_height = 0;
    pixel_size_or(window, width, height, pixel_width, pixel_height);

    // SDL shares a new context with the one that is current, so the main context must be current
    // here. The share attribute is put back afterwards, or later contexts would share too.
    platform::make_gl_current(main_window, shared);
    int share = 0;
    SDL_GL_GetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, &share);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    void* context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share);
    // SDL leaves the new context current, so this turns off waiting for the window's own swaps;
    // the main window alone paces the loop.
    if (context != nullptr) SDL_GL_SetSwapInterval(0);

    // the keyboard stays with the main window
    platform::show_window_without_focus(window);
    platform::fit_shown_window(window, fit, "createWindow");
    width  = fit.w;
    height = fit.h;
    // Measured again because showing and fitting may have changed the size the canvas needs.
    pixel_size_or(window, width, height, pixel_width, pixel_height);
    if (context == nullptr) {
        warning("createWindow: could not create a shared GL context ( ", SDL_GetError(),
                " ). presenting through the main context instead, which is slower.");
    }

    // Creating the context made it current; the canvas must be built in the main context, where it
    // is drawn.
    platform::make_gl_current(main_window, shared);
    PGraphics* canvas = createGraphics(pixel_width, pixel_height, -1);
    if (canvas == nullptr) {
        warning("createWindow: could not create the window's canvas");
        if (context != nullptr) SDL_GL_DeleteContext(context);
        platform::destroy_window(window);
        make_main_current();
        return nullptr;
    }

    auto* w      = new PWindow();
    w->id        = next_id++;
    w->window    = window;
    w->canvas    = canvas;
    w->context   = context;
    w->window_id = platform::get_window_id(window);
    windows.push_back(w);

    // Fills in the size and density before the canvas is opened, so the caller can draw on it
    // straight away. The drawing flag then leaves the matching endDraw to the next draw_post.
    sync_size(*w);
    canvas->beginDraw();
    canvas->set_default_state();
    w->drawing = true;

    if (!listener_registered) {
        register_library_listener(&multi_window_listener());
        listener_registered = true;
    }
    return w;
}

void closeWindow(PWindow* window) {
    if (window != nullptr) window->close();
}

// The list is copied, so closing a window does not alter the caller's vector, but the pointers in
// it are still owned here.
std::vector<PWindow*> getWindows() { return windows; }

// Checks only the renderer, main window and context; createWindow also tests the requested size,
// main_window_gone and g.
bool secondaryWindowsAvailable() {
    if (subsystem_graphics == nullptr || subsystem_graphics->get_renderer_type == nullptr) return false;
    const int type = subsystem_graphics->get_renderer_type();
    if (type != RENDERER_OPENGL_3_3_CORE && type != RENDERER_OPENGL_ES_3_0) return false;
    return get_sdl_window() != nullptr && main_context() != nullptr;
}

} // namespace velumo
