// A window manager, a panel and window placements for windowed tests: see DesktopWindows.h.
#include "support/DesktopWindows.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "support/WindowedSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace velumo_test {

std::string ScreenRect::text() const {
    return std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
}

// Returns as soon as the process is started, before the manager has taken the screen;
// window_manager_manages and window_manager_frames_windows tell when it has. The strings in env
// must outlive the spawn, as envp only points into them.
WindowManager::WindowManager(const std::string& name, const std::string& display) {
    std::vector<std::string> env = environment_with({"DISPLAY=" + display});
    std::vector<char*>       envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = name;
    char*       argv[]  = {program.data(), nullptr};
    if (::posix_spawnp(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = 0;
}

WindowManager::~WindowManager() {
    // The guard matters beyond a failed start: kill with pid 0 would signal this process's whole
    // group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

// X lets only one client at a time select substructure redirection on a window, and
// all_event_masks joins the selections of all clients, so the bit shows a manager on any
// connection.
bool window_manager_manages(Display* display) {
    XWindowAttributes root{};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
}

bool window_manager_manages(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    const bool manages = window_manager_manages(connection);
    XCloseDisplay(connection);
    return manages;
}

bool window_manager_frames_windows(Display* display, int limit_ms) {
    const ::Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    // placed where it asks: twm would otherwise wait for the user to place it
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    XSetWMNormalHints(display, probe, &hints);
    XMapWindow(display, probe);
    XFlush(display);
    const auto until  = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    bool       framed = false;
    while (!framed && std::chrono::steady_clock::now() < until) {
        // placement_of gives a value only once the probe is viewable and its parent is no longer
        // the root, which is the sign of a finished frame.
        framed = placement_of(display, probe).has_value();
        if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XDestroyWindow(display, probe);
    // Waits until the server has handled the destruction, so the probe is gone before the caller
    // maps its own window.
    XSync(display, False);
    return framed;
}

// Relies on events reaching the manager in order: the resize becomes a request queued behind the
// earlier ones, and the size changes only when the manager carries it out. With no manager the
// server resizes at once and the result is true.
bool window_manager_caught_up(Display* display, int limit_ms) {
    const ::Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Selected before the resize, or the notification could be missed and the loop would run to
    // its limit.
    XSelectInput(display, probe, StructureNotifyMask);
    XResizeWindow(display, probe, 2, 2);
    XFlush(display);
    const auto until  = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    bool       caught = false;
    while (!caught && std::chrono::steady_clock::now() < until) {
        XEvent event;
        if (XCheckTypedWindowEvent(display, probe, ConfigureNotify, &event)) {
            // Only the new width counts, so a notification that still carries the old size of 1
            // keeps the loop waiting.
            caught = event.xconfigure.width == 2;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return caught;
}

std::optional<Placement> unframed_placement_of(Display* display, ::Window client) {
    XWindowAttributes about{};
    if (XGetWindowAttributes(display, client, &about) == 0 || about.map_state != IsViewable) return std::nullopt;
    Placement placed;
    ::Window  child = 0;
    // The attributes give x and y relative to the parent, so the client's corner is translated to
    // the root; width and height can be taken as they are.
    XTranslateCoordinates(display, client, DefaultRootWindow(display), 0, 0, &placed.client.x, &placed.client.y,
                          &child);
    placed.client.w = about.width;
    placed.client.h = about.height;
    placed.frame    = placed.client;
    return placed;
}

// Starts from the unframed placement, then replaces its frame with the outermost window below the
// root. A client directly under the root gives nothing, which callers polling for a frame read as
// not yet.
std::optional<Placement> placement_of(Display* display, ::Window client) {
    std::optional<Placement> placed = unframed_placement_of(display, client);
    if (!placed) return std::nullopt;
    ::Window top = client;
    for (;;) {
        ::Window     root = 0, parent = 0;
        ::Window*    children = nullptr;
        unsigned int count    = 0;
        if (XQueryTree(display, top, &root, &parent, &children, &count) == 0) return std::nullopt;
        // Only the parent is wanted, but Xlib allocates the list of children on each query and it
        // has to be freed.
        if (children != nullptr) XFree(children);
        if (parent == root) break;
        top = parent;
    }
    if (top == client) return std::nullopt; // not framed yet
    XWindowAttributes frame{};
    if (XGetWindowAttributes(display, top, &frame) == 0) return std::nullopt;
    // The border lies outside width and height, so it is added twice: 640 wide with a border of 2
    // takes up 644.
    placed->frame = {frame.x, frame.y, frame.width + 2 * frame.border_width, frame.height + 2 * frame.border_width};
    return placed;
}

std::optional<ScreenRect> work_area(Display* display) {
    const Atom     area  = XInternAtom(display, "_NET_WORKAREA", False);
    Atom           type  = 0;
    int            format = 0;
    unsigned long  count = 0, after = 0;
    unsigned char* data  = nullptr;
    std::optional<ScreenRect> found;
    // Reads four items from the start: the property holds x, y, width and height for each desktop
    // in turn, so these are the first desktop's. Fewer items, or another type or format, give
    // nothing.
    if (XGetWindowProperty(display, DefaultRootWindow(display), area, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        // Xlib returns format 32 data as an array of long, also where long has 64 bits; reading it
        // as 32-bit integers would take halves of the values.
        const long* values = reinterpret_cast<const long*>(data);
        found = ScreenRect{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                           static_cast<int>(values[3])};
    }
    if (data != nullptr) XFree(data);
    return found;
}

BottomPanel::BottomPanel(Display* display, int rows, unsigned long rgb) : display_(display) {
    const int      screen = DefaultScreen(display);
    const int      w = DisplayWidth(display, screen), h = DisplayHeight(display, screen);
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, h - rows, static_cast<unsigned>(w),
                                  static_cast<unsigned>(rows), 0, 0, rgb);
    const long dock = static_cast<long>(XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False));
    XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    // where it asks to be, not where the manager would place a window
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x     = 0;
    hints.y     = h - rows;
    XSetWMNormalHints(display, window_, &hints);
    // Both are set before claim_rows, which builds the strut from them. The new window is still a
    // child of the root, so that call already maps it.
    rows_  = rows;
    width_ = w;
    claim_rows();
    XMapWindow(display, window_);
    XFlush(display);
}

void BottomPanel::claim_rows() {
    ::Window     root = 0, parent = 0;
    ::Window*    children = nullptr;
    unsigned int count    = 0;
    // A parent other than the root means the manager has framed the panel, and then only the
    // properties are written again. Unmapping first matters because mapping a window that is
    // already mapped does nothing and would send the manager no request.
    if (XQueryTree(display_, window_, &root, &parent, &children, &count) != 0 && parent == root) {
        // not framed: shown again, a map request the manager now sees
        XUnmapWindow(display_, window_);
        XMapWindow(display_, window_);
    }
    if (children != nullptr) XFree(children);
    // left, right, top, bottom, then the start and end of each side's strip
    const long partial[12] = {0, 0, 0, rows_, 0, 0, 0, 0, 0, 0, 0, width_ - 1};
    // For 30 rows on a screen 1280 wide, item 3 is 30 and the last two are 0 and 1279, the end
    // being inclusive. Writing the same values again still sends a property change, which prompts
    // the manager to read them anew.
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 12);
    // The older form of the strut is just the first four numbers, without the strips, for managers
    // that do not know the partial one.
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 4);
    XFlush(display_);
}

// Uses the caller's connection, which must still be open here; the flush sends the request now
// instead of with some later call.
BottomPanel::~BottomPanel() {
    XDestroyWindow(display_, window_);
    XFlush(display_);
}

} // namespace velumo_test
