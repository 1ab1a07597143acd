#pragma once
// A desktop around a windowed test run (support/WindowedSession.h): a window
// manager on the session's display, a panel that keeps rows of the screen
// for itself, and where a window and the frame the manager put around it lie.
//
// The panel is a window of the test's own X connection, a dock with a strut
// (_NET_WM_WINDOW_TYPE_DOCK, _NET_WM_STRUT_PARTIAL and _NET_WM_STRUT), as a
// desktop's task bar is: an EWMH manager keeps its rows out of the work
// area (_NET_WORKAREA) and stacks it above the windows, so a window that
// lies under it shows there the panel's colour instead of its own pixels.
#include <sys/types.h>

#include <optional>
#include <string>

// Xlib's display, named without Xlib's header, whose macros (None, Status,
// Bool) would change what an includer includes after it
struct _XDisplay;

namespace velumo_test {

struct ScreenRect {
    int         x = 0, y = 0, w = 0, h = 0;
    std::string text() const; // "WxH at X,Y"
    // inside the rectangle (x0, y0, w0, h0)
    bool inside(int x0, int y0, int w0, int h0) const {
        return x >= x0 && y >= y0 && x + w <= x0 + w0 && y + h <= y0 + h0;
    }
};

// A window manager ("openbox", "twm") started on `display`, killed and
// reaped with the object; pid() 0 when it could not start.
class WindowManager {
public:
    WindowManager(const std::string& name, const std::string& display);
    ~WindowManager();
    WindowManager(const WindowManager&)            = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

// Whether a window manager, EWMH or not, manages the screen of `display`
// (it holds the root's substructure redirection); the second asks on a
// connection of its own to the display named ":N".
bool window_manager_manages(_XDisplay* display);
bool window_manager_manages(const std::string& display);

// Whether the window manager frames a window mapped now: a small window of
// the test's own is mapped and, once the manager has put it in a frame and
// shown it, or `limit_ms` has passed, taken down. A manager holds the
// screen before it is ready (fluxbox reads its configuration after it takes
// the screen), and a window mapped meanwhile is framed late or not at all:
// a test that starts a program under a manager asks this first.
bool window_manager_frames_windows(_XDisplay* display, int limit_ms = 1000);

// Whether the window manager has dealt with all that reached it before this
// call (a window's map, and what it does as it maps one, such as giving it
// the keyboard): a window of the test's own, never mapped (so no manager
// frames or focuses it), is resized, which a manager that holds the screen
// is asked to carry out and carries out in its turn; false when it did not
// within `limit_ms`, a bound that only catches a hang.
bool window_manager_caught_up(_XDisplay* display, int limit_ms = 60000);

// The rectangles of a client window and of the top-level window holding it
// (the window manager's frame), in root coordinates, once the manager has
// put the client in a frame and shown it; nothing before.
struct Placement {
    ScreenRect client, frame;
};
std::optional<Placement> placement_of(_XDisplay* display, unsigned long client); // an X window id
// The same for a window no manager frames, once shown: its frame is itself.
std::optional<Placement> unframed_placement_of(_XDisplay* display, unsigned long client);

// The root's _NET_WORKAREA for the first desktop; nothing while no manager set it.
std::optional<ScreenRect> work_area(_XDisplay* display);

// A dock of `rows` rows along the bottom of the screen, in one colour
// (0xRRGGBB), mapped on `display`; it goes with the connection or the object.
class BottomPanel {
public:
    BottomPanel(_XDisplay* display, int rows, unsigned long rgb);
    ~BottomPanel();
    BottomPanel(const BottomPanel&)            = delete;
    BottomPanel& operator=(const BottomPanel&) = delete;
    // Asks again for a frame and its rows: openbox, while it starts, can
    // leave a window it was asked to map unmanaged, or manage it without
    // reading its rows, and takes both once asked again.
    void claim_rows();

private:
    _XDisplay*    display_ = nullptr;
    unsigned long window_  = 0;
    int           rows_ = 0, width_ = 0;
};

} // namespace velumo_test
