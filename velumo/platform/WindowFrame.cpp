// A window manager's frame and the placement of a framed window: see WindowFrame.h.
//
// The request goes through SDL's own X connection, and its answer is read
// as a property of the window rather than taken from the event queue, so
// that SDL still sees the PropertyNotify and learns the frame for its own
// positions.
#include "velumo/platform/WindowFrame.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "velumo/core/StopSignals.h"

namespace velumo::platform {

namespace {

// the CARDINAL or WINDOW values of a property, at most `most`; the count read
int read_longs(Display* display, ::Window window, Atom property, Atom type, long* out, int most) {
    Atom           got_type = None;
    int            format   = 0;
    unsigned long  count = 0, after = 0;
    unsigned char* data     = nullptr;
    int            read     = 0;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &got_type, &format, &count, &after,
                           &data) == Success &&
        got_type == type && format == 32 && data != nullptr) {
        read = static_cast<int>(std::min<unsigned long>(count, static_cast<unsigned long>(most)));
        // format 32 comes as longs, whatever the size of a long
        std::memcpy(out, data, sizeof(long) * static_cast<size_t>(read));
    }
    if (data != nullptr) XFree(data);
    return read;
}

// An EWMH window manager runs (its check window is named on the root) and
// lists `feature` (the frame request, fullscreen) among what it supports.
bool manager_offers(Display* display, Atom feature) {
    const ::Window root  = DefaultRootWindow(display);
    const Atom     check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom     list  = XInternAtom(display, "_NET_SUPPORTED", True);
    long           manager = 0;
    if (check == None || list == None || read_longs(display, root, check, XA_WINDOW, &manager, 1) != 1) return false;
    constexpr int supported_most = 1024;
    long          supported[supported_most];
    const int     n = read_longs(display, root, list, XA_ATOM, supported, supported_most);
    return std::find(supported, supported + n, static_cast<long>(feature)) != supported + n;
}

bool read_extents(Display* display, ::Window window, Atom property, FrameExtents& extents) {
    long values[4] = {0, 0, 0, 0};
    if (read_longs(display, window, property, XA_CARDINAL, values, 4) != 4) return false;
    // a window manager's own answer, kept sane: no side below 0 or past a screen's worth
    const auto side = [](long v) { return static_cast<int>(std::clamp(v, 0L, 16384L)); };
    extents = FrameExtents{side(values[0]), side(values[1]), side(values[2]), side(values[3])};
    return true;
}

// SDL's X connection and the window's X id; false on another video driver
bool x11_window_of(Window* window, Display*& display, ::Window& id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    id      = info.info.x11.window;
    return true;
}

} // namespace

bool request_frame_extents(Window* window, FrameExtents& extents, int wait_ms) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display*       display = info.info.x11.display;
    const ::Window target  = info.info.x11.window;
    const Atom     request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", True);
    const Atom     answer  = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    if (request == None || !manager_offers(display, request)) return false;

    XEvent event{};
    event.xclient.type         = ClientMessage;
    event.xclient.window       = target;
    event.xclient.message_type = request;
    event.xclient.format       = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    FrameExtents got;
    while (!read_extents(display, target, answer, got)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // SDL learns the frame from the PropertyNotify that came with the answer
    SDL_PumpEvents();
    extents = got;
    return true;
}

bool window_manager_runs(Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes root{};
    if (XGetWindowAttributes(info.info.x11.display, DefaultRootWindow(info.info.x11.display), &root) == 0) return false;
    return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

bool wait_for_frame_after_fullscreen(Window* window, FrameExtents& extents, int wait_ms) {
    Display* display = nullptr;
    ::Window id      = 0;
    if (!x11_window_of(window, display, id)) return false;
    const Atom state      = XInternAtom(display, "_NET_WM_STATE", True);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    const Atom answer     = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (state == None || fullscreen == None || !manager_offers(display, fullscreen)) return false;
    const bool says_frames = answer != None && manager_offers(display, answer);
    const auto until       = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        constexpr int states_most = 32;
        long          states[states_most];
        const int     n   = read_longs(display, id, state, XA_ATOM, states, states_most);
        const bool    out = std::find(states, states + n, static_cast<long>(fullscreen)) == states + n;
        if (out && !says_frames) return false;
        // the sides read only once the state is out: those said before are the fullscreen's none
        FrameExtents got;
        if (out && read_extents(display, id, answer, got) && frame_is_drawn(got)) {
            extents = got;
            return true;
        }
        // a stop (a window another program destroyed is one) ends the run: nothing to fit
        if (stop_signal() != 0 || std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

FrameExtents frame_around(const DisplayRect& window, const DisplayRect& frame) {
    const auto side = [](int v) { return std::clamp(v, 0, 16384); };
    return FrameExtents{side(window.x - frame.x), side(frame.x + frame.w - (window.x + window.w)),
                        side(window.y - frame.y), side(frame.y + frame.h - (window.y + window.h))};
}

bool measure_frame(Window* window, FrameExtents& extents, int& frame_x, int& frame_y, int wait_ms) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display*       display = info.info.x11.display;
    const ::Window client  = info.info.x11.window;
    const ::Window root    = DefaultRootWindow(display);
    // a window manager reparents a window before it maps it: once viewable, its parent is the frame
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    XWindowAttributes about{};
    for (;;) {
        if (XGetWindowAttributes(display, client, &about) == 0) return false;
        if (about.map_state == IsViewable) break;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::Window top = client;
    for (;;) {
        ::Window     found_root = 0, parent = 0;
        ::Window*    children = nullptr;
        unsigned int count    = 0;
        if (XQueryTree(display, top, &found_root, &parent, &children, &count) == 0) return false;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    if (top == client) return false;
    XWindowAttributes frame{};
    int               x = 0, y = 0;
    ::Window          child = 0;
    if (XGetWindowAttributes(display, top, &frame) == 0 ||
        !XTranslateCoordinates(display, client, root, 0, 0, &x, &y, &child))
        return false;
    extents = frame_around(DisplayRect{x, y, about.width, about.height},
                           DisplayRect{frame.x, frame.y, frame.width + 2 * frame.border_width,
                                       frame.height + 2 * frame.border_width});
    frame_x = frame.x;
    frame_y = frame.y;
    return true;
}

void set_window_frame_position(Window* window, int x, int y) {
    if (window == nullptr) return;
    // SDL places the window's inside, less the frame it has seen: ask for
    // the inside where that frame would put the corner at (x, y)
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = 0;
    SDL_SetWindowPosition(window, x + left, y + top);
}

FramedPlacement place_framed_window(int w, int h, const DisplayRect& area, const FrameExtents& frame) {
    const int room_w = area.w - frame.left - frame.right;
    const int room_h = area.h - frame.top - frame.bottom;
    FramedPlacement placed;
    placed.w       = std::max(1, std::min(w, room_w));
    placed.h       = std::max(1, std::min(h, room_h));
    placed.frame_x = area.x + std::max(0, (area.w - (placed.w + frame.left + frame.right)) / 2);
    placed.frame_y = area.y + std::max(0, (area.h - (placed.h + frame.top + frame.bottom)) / 2);
    return placed;
}

void move_frame_into_area(int& frame_x, int& frame_y, int frame_w, int frame_h, const DisplayRect& area) {
    frame_x = std::clamp(frame_x, area.x, std::max(area.x, area.x + area.w - frame_w));
    frame_y = std::clamp(frame_y, area.y, std::max(area.y, area.y + area.h - frame_h));
}

} // namespace velumo::platform
