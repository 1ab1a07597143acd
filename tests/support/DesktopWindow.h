#pragma once
// A window on a desktop as its window manager reports it (EWMH), read on
// the test's own X connection, and what the other programs of a desktop do
// to it: roll it up, cover it with a window of their own, keep a small one
// above a part of it; and what the screen shows at a place. For the tests of a window put out of sight and
// brought back (support/WindowedSession.h runs the display).
//
// Every call opens its own connection to `display` (":N") and closes it,
// except a cover's, which lives as long as the cover; an X error (the
// window gone) is the call's failure, not the end of the test program.
#include <optional>
#include <string>

namespace velumo_test {

struct DesktopWindow {
    bool viewable        = false; // mapped, with every window around it
    bool hidden          = false; // _NET_WM_STATE_HIDDEN
    bool shaded          = false; // _NET_WM_STATE_SHADED
    long desktop         = -1;    // _NET_WM_DESKTOP, -1 without one
    long current_desktop = -1;    // the root's _NET_CURRENT_DESKTOP, -1 without one
    int  x = 0, y = 0, w = 0, h = 0; // the window's own area on the screen
    int  frame_x = 0, frame_y = 0, frame_w = 0, frame_h = 0; // its top-level window's (the frame), border counted
    int  screen_w = 0, screen_h = 0;
    bool on_top = false; // stacked above every other window the manager lists (_NET_CLIENT_LIST)

    // As much of it on the screen as fits there.
    bool whole_on_screen() const;
    // Where a user sees it: mapped, neither hidden nor rolled up, on the
    // current desktop, whole on the screen and above every other managed window.
    bool in_front() const;
    std::string describe() const;
};

// The window `id` (xdotool's decimal id) as the display reports it; nothing
// when it cannot be read.
std::optional<DesktopWindow> read_desktop_window(const std::string& display, const std::string& id);

// Asks the window manager to roll the window up to its title bar
// (_NET_WM_STATE_SHADED), as a pager or the title bar's wheel does.
bool shade_window(const std::string& display, const std::string& id);

// Whether the top-level window holding `upper` is stacked above the one
// holding `lower` (both mapped) and the two overlap on the screen.
bool lies_over(const std::string& display, const std::string& upper, const std::string& lower);

// How many pixels of the screen's rectangle at x, y, w x h stand out from
// the colour most of them have (text drawn on a plain background), as the X
// server shows the screen to a user, every window above counted; -1 when
// the rectangle cannot be read (a part of it off the screen).
int pixels_standing_out(const std::string& display, int x, int y, int w, int h);

// A window of another program over the whole screen (a maximized
// terminal's place), managed by the window manager; or one of the small
// windows a desktop keeps above the others, at x, y, w x h: a managed one
// kept above (_NET_WM_STATE_ABOVE: a clock, a video), an override-redirect
// popup no manager sees (a notification, a tooltip), or a dock without a
// strut (a panel hidden down to its strip). None of the small ones takes
// the keyboard. Gone with the object.
class CoverWindow {
public:
    enum class Kind { kept_above, popup, dock };
    explicit CoverWindow(const std::string& display);
    CoverWindow(const std::string& display, Kind kind, int x, int y, int w, int h);
    ~CoverWindow();
    CoverWindow(const CoverWindow&)            = delete;
    CoverWindow& operator=(const CoverWindow&) = delete;

    bool        made() const { return window_ != 0; }
    std::string id() const { return std::to_string(window_); }

private:
    void*         connection_ = nullptr; // kept out of this header
    unsigned long window_     = 0;
};

} // namespace velumo_test
