// A window manager that frames windows late, as a reparenting manager still
// starting (a desktop's autostart at login) or a slow one does: asked to
// map a window, it puts the window into a frame of its own and maps the
// window at once, then maps the frame half a second later. Until then the
// window is mapped but not viewable. It announces nothing (no EWMH), passes
// every configure request on as asked, and takes a frame down with its
// window. It says "managing" on standard output once it holds the screen,
// and runs until it is killed.
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto frame_delay = std::chrono::milliseconds(500);
constexpr int  title_rows  = 20;

bool another_manager = false;

int note_refusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) another_manager = true;
    return 0;
}

struct LateFrame {
    ::Window          frame;
    Clock::time_point due;
};

} // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    const ::Window root = DefaultRootWindow(display);
    XSetErrorHandler(&note_refusal);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (another_manager) return 3;
    std::printf("managing\n");
    std::fflush(stdout);

    std::map<::Window, ::Window> frame_of; // client -> frame
    std::vector<LateFrame>       waiting;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapRequest) {
                const ::Window    client = event.xmaprequest.window;
                XWindowAttributes about{};
                if (frame_of.count(client) != 0 || XGetWindowAttributes(display, client, &about) == 0) {
                    XMapWindow(display, client);
                    continue;
                }
                const ::Window frame = XCreateSimpleWindow(display, root, about.x, about.y, about.width,
                                                           about.height + title_rows, 0, 0, 0x808080);
                XSelectInput(display, frame, SubstructureRedirectMask);
                XAddToSaveSet(display, client);
                XReparentWindow(display, client, frame, 0, title_rows);
                XMapWindow(display, client);
                frame_of[client] = frame;
                waiting.push_back({frame, Clock::now() + frame_delay});
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& asked = event.xconfigurerequest;
                XWindowChanges                changes{};
                changes.x            = asked.x;
                changes.y            = asked.y;
                changes.width        = asked.width;
                changes.height       = asked.height;
                changes.border_width = asked.border_width;
                changes.sibling      = asked.above;
                changes.stack_mode   = asked.detail;
                XConfigureWindow(display, asked.window, static_cast<unsigned>(asked.value_mask), &changes);
                const auto framed = frame_of.find(asked.window);
                if (framed != frame_of.end() && (asked.value_mask & (CWWidth | CWHeight)) != 0) {
                    XResizeWindow(display, framed->second, static_cast<unsigned>(asked.width),
                                  static_cast<unsigned>(asked.height + title_rows));
                }
            } else if (event.type == DestroyNotify) {
                const auto framed = frame_of.find(event.xdestroywindow.window);
                if (framed != frame_of.end()) {
                    XDestroyWindow(display, framed->second);
                    frame_of.erase(framed);
                }
            }
        }
        const Clock::time_point now = Clock::now();
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            XMapWindow(display, it->frame);
            it = waiting.erase(it);
        }
        XFlush(display);
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, 20);
    }
}
