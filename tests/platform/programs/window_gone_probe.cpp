// A program with one window of its own, made hidden and shown as the
// framework makes its windows, that then meets what the first argument names:
//   "unused-id"     a request on a window id of its own range it never made
//   "freed-pixmap"  a request on a pixmap it made and freed
//   "freed-pixmap-repeated"  the same request 25 times, as a frame would make it
//   "unused-id-fullscreen"  the same as "unused-id", while its window is
//                   fullscreen in a display mode of its own
//   "focus-unviewable"  the keyboard asked for its window before its show,
//                   as SDL asks it when a window manager maps the window
//                   before its frame
//   "destroyed"     its window destroyed by another client, then a request on it
//   "destroyed-resized"  resized, then its window destroyed by another client
//                   before the resize's events were taken: SDL, taking them,
//                   asks the server where the window lies, and on what the
//                   failed question leaves behind names a window that may be
//                   no window at all
//   "destroyed-unasked"  its window destroyed by another client, and no request
//                   of its own after: it waits (no call to the server) to hear it
//   "destroyed-unshown"  its window destroyed by another client before its show
//   "destroyed-unmap-unseen"  unmapped and put under the root by another
//                   client, as a window manager's reparenting does (SDL takes
//                   the unmap for that and holds the window as shown: "held
//                   shown"), then destroyed by it; the program takes it down
//                   once it has heard, and says whether that asked the server
//                   about the gone window ("asked about the gone window")
//   "killed-unasked"  its client killed by another one (XKillClient, as
//                   `xkill` does), and no request of its own: it waits to
//                   hear it, then meets the closed connection
// Its window gone is said once ("noticed"), its connection lost once
// ("lost"); "heard" says that one of them came while it waited without a
// request of its own. The ending of a window gone before its show, or of
// the lost connection, says "ended in place" and gives status 3. Standard
// output ends with "done" when the program came to its end.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/X11ConnectionLoss.h"
#include "velumo/platform/X11WindowGone.h"

namespace {

std::atomic<int> notices{0};

void say(const char* line) {
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, std::char_traits<char>::length(line));
}

void noticed() {
    notices.fetch_add(1);
    say("noticed\n");
}

void lost() {
    notices.fetch_add(1);
    say("lost\n");
}

int ended() {
    say("ended in place\n");
    return 3;
}

// As `xdotool windowclose` does (or `xkill`, `kill`), on a connection of its own.
void destroy_elsewhere(::Window window, bool kill = false) {
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) return;
    if (kill) {
        XKillClient(other, window);
    } else {
        XDestroyWindow(other, window);
    }
    XSync(other, False);
    XCloseDisplay(other);
}

// As a window manager does when it lets a window go: unmapped, then put
// back under the root, on a connection of its own.
void unmap_and_reparent_elsewhere(::Window window) {
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) return;
    XUnmapWindow(other, window);
    XReparentWindow(other, window, DefaultRootWindow(other), 0, 0);
    XSync(other, False);
    XCloseDisplay(other);
}

// Errors of requests that ask about the gone window, before they go on.
::Window          asked_about = 0;
std::atomic<bool> asked{false};
XErrorHandler     handler_before = nullptr;

int note_asks(Display* connection, XErrorEvent* error) {
    if (error->resourceid == asked_about && error->request_code == X_GetWindowAttributes) asked.store(true);
    return handler_before != nullptr ? handler_before(connection, error) : 0;
}

// A last resort only: the watch hears it at once.
void wait_to_hear() {
    for (int waited = 0; notices.load() == 0 && waited < 60'000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (notices.load() != 0) say("heard\n");
}

} // namespace

int main(int argc, char** argv) {
    namespace platform = velumo::platform;
    const std::string meets = argc > 1 ? argv[1] : "";
    if (!platform::platform_init(platform::INIT_VIDEO | platform::INIT_EVENTS)) return 2;
    platform::stop_on_window_gone(&noticed, &ended);
    platform::end_on_display_loss(&ended, &lost);
    SDL_Window* window = platform::create_window("probe", 0, 0, 64, 64, platform::WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 2;
    Display*       connection = info.info.x11.display;
    const ::Window own        = info.info.x11.window;

    if (meets == "destroyed-unshown") destroy_elsewhere(own);
    if (meets == "focus-unviewable") {
        XSetInputFocus(connection, own, RevertToNone, CurrentTime);
        XSync(connection, False);
    }
    platform::show_window(window);
    if (meets == "unused-id-fullscreen") {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, 0, &mode) != 0 || SDL_SetWindowDisplayMode(window, &mode) != 0 ||
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)
            return 2;
    }
    if (meets == "unused-id" || meets == "unused-id-fullscreen") {
        XMapWindow(connection, XAllocID(connection));
    } else if (meets == "freed-pixmap" || meets == "freed-pixmap-repeated") {
        const Pixmap pixmap = XCreatePixmap(connection, own, 4, 4, static_cast<unsigned>(DefaultDepth(connection, 0)));
        XFreePixmap(connection, pixmap);
        ::Window     root = 0;
        int          x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        for (int time = meets == "freed-pixmap" ? 24 : 0; time < 25; ++time)
            XGetGeometry(connection, pixmap, &root, &x, &y, &w, &h, &border, &depth);
    } else if (meets == "destroyed") {
        destroy_elsewhere(own);
        XMapWindow(connection, own);
    } else if (meets == "destroyed-resized") {
        SDL_SetWindowSize(window, 96, 80);
        XSync(connection, False);
        destroy_elsewhere(own);
        SDL_PumpEvents();
    } else if (meets == "destroyed-unasked") {
        destroy_elsewhere(own);
        wait_to_hear();
    } else if (meets == "destroyed-unmap-unseen") {
        unmap_and_reparent_elsewhere(own);
        XSync(connection, False);
        SDL_PumpEvents();
        if ((SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0) say("held shown\n");
        destroy_elsewhere(own);
        wait_to_hear();
        asked_about    = own;
        handler_before = XSetErrorHandler(&note_asks);
    } else if (meets == "killed-unasked") {
        destroy_elsewhere(own, true);
        wait_to_hear();
    }
    XSync(connection, False);
    platform::destroy_window(window);
    if (asked.load()) say("asked about the gone window\n");
    platform::platform_quit();
    say("done\n");
    return 0;
}
