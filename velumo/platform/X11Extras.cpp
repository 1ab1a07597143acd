// X11 additions: see X11Extras.h.
#include "velumo/platform/X11Extras.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>
#include <vector>

#include "velumo/platform/PlatformSurface.h"

namespace velumo::platform {

namespace {

// Answers window questions and shapes windows through Xlib. The visual lookup and the fullscreen
// check open a short-lived connection of their own and close it before returning, while the size
// query and the shape use SDL's connection, taken with the X window from SDL_GetWindowWMInfo. The
// public functions check for the X11 driver before any Xlib call and otherwise fall back to a
// plain answer.
bool video_driver_is_x11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

unsigned long look_up_argb_visual() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    XVisualInfo info{};
    unsigned long id = 0;
    if (XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info)) id = info.visualid;
    XCloseDisplay(display);
    return id;
}

// One rectangle per horizontal run of visible pixels: exact, and cheap
// enough for the masks that shape windows (a few hundred rows).
std::vector<XRectangle> visible_runs(SDL_Surface* surface) {
    std::vector<XRectangle> runs;
    for (int y = 0; y < surface->h; ++y) {
        // The pitch counts bytes and may exceed four times the width, so the row is found on a
        // byte pointer before the cast to pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
        int x = 0;
        while (x < surface->w) {
            while (x < surface->w && (row[x] >> 24) == 0) ++x;
            // Alphas 0, 0, 255, 255, 0, 9 give two runs: start 2 width 2, and start 5 width 1. A
            // row that ends transparent leaves x equal to start at the edge, which adds no
            // rectangle.
            const int start = x;
            while (x < surface->w && (row[x] >> 24) != 0) ++x;
            if (x > start) {
                runs.push_back(XRectangle{static_cast<short>(start), static_cast<short>(y),
                                          static_cast<unsigned short>(x - start), 1});
            }
        }
    }
    return runs;
}

// a window manager that follows EWMH names its check window on the root
bool window_manager_announced(Display* display) {
    // True asks only for an existing atom: None means no client has interned the name on this
    // server, so there is no property to read.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom           type   = None;
    int            format = 0;
    unsigned long  count = 0, after = 0;
    unsigned char* data  = nullptr;
    // Success alone proves nothing: the call also succeeds when the property is absent, with type
    // None. Hence the test for exactly one value of type WINDOW.
    const bool     found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

} // namespace

bool fullscreen_can_be_granted(const char** why) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        if (why != nullptr) *why = "the video driver has no screen to fill";
        return false;
    }
    if (!video_driver_is_x11()) return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return true;
    const bool managed = window_manager_announced(display);
    // a manager that does not announce itself (twm) holds the root's substructure redirection all the same
    XWindowAttributes root{};
    // all_event_masks joins the selections of every client, so the redirect bit shows a manager
    // that this connection did not start. The result only chooses the text of the reason; the
    // answer stays false.
    const bool        runs = !managed && XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
                      (root.all_event_masks & SubstructureRedirectMask) != 0;
    XCloseDisplay(display);
    if (!managed && why != nullptr)
        *why = runs ? "the window manager on this display grants no fullscreen"
                    : "no window manager on this display grants it";
    return managed;
}

unsigned long find_argb_visual_id() {
    if (!video_driver_is_x11()) return 0;
    // The driver test stays outside the static, so a call made before the X11 driver is up returns
    // 0 without fixing that answer for later calls.
    static const unsigned long id = look_up_argb_visual();
    return id;
}

bool window_size_on_server(SDL_Window* window, int& w, int& h) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the caller's SDL version filled in first and fails without it.
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    ::Window     root = 0;
    int          x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // Zero means the request failed; w and h are then left as the caller had them.
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return false;
    }
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

bool apply_x11_shape(SDL_Window* window, SDL_Surface* shape) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        SDL_SetError("window shapes need an X11 window");
        return false;
    }
    Display* display = info.info.x11.display;
    ::Window target  = info.info.x11.window;
    int event_base = 0, error_base = 0;
    if (!XShapeQueryExtension(display, &event_base, &error_base)) {
        SDL_SetError("the X server has no SHAPE extension");
        return false;
    }
    if (shape == nullptr) {
        // A mask of None with ShapeSet removes the shape, so the window is its full rectangle
        // again.
        XShapeCombineMask(display, target, ShapeBounding, 0, 0, None, ShapeSet);
        XFlush(display);
        return true;
    }
    SDL_Surface* readable = shape;
    SDL_Surface* converted = nullptr;
    // visible_runs takes the alpha from the top byte of 32-bit pixels, so any other format is read
    // through a converted copy. The caller's surface stays the caller's; only the copy is freed
    // below.
    if (shape->format->format != PIXELFORMAT_ABGR8888) {
        converted = convert_surface(shape, PIXELFORMAT_ABGR8888);
        if (converted == nullptr) return false;
        readable = converted;
    }
    // Such a surface has valid pixels only between lock and unlock, so the runs are collected
    // inside.
    const bool must_lock = SDL_MUSTLOCK(readable);
    if (must_lock) SDL_LockSurface(readable);
    std::vector<XRectangle> runs = visible_runs(readable);
    if (must_lock) SDL_UnlockSurface(readable);
    if (converted) SDL_FreeSurface(converted);
    // YXBanded promises rectangles sorted by y, then x, with equal heights in a band. The
    // row-by-row, left-to-right scan of visible_runs keeps that promise; another scan order would
    // need another flag. A wholly transparent surface gives no rectangles and so an empty shape.
    XShapeCombineRectangles(display, target, ShapeBounding, 0, 0, runs.data(), static_cast<int>(runs.size()),
                            ShapeSet, YXBanded);
    // Xlib buffers requests; without the flush the shape could wait for a later call.
    XFlush(display);
    return true;
}

} // namespace velumo::platform
