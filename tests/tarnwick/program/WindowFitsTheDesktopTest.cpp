// Windows fit a desktop with a window manager: on a 1280x800 and a 1024x600
// screen under openbox, whose title bar sits above the window, and under
// twm, which draws a frame but never says how large, the window manager's
// frame lies wholly on the screen, and the screen's own pixels (not the
// window's: the part of a window past the screen's edge is drawn all the
// same) show the OPS overlay's last row (CTRL+q QUIT) as the window drew it.
// With a panel that keeps the screen's last rows the window lies above it;
// out of a remembered fullscreen (CTRL+f) the window comes back fitted, also
// when the window manager answers late (held while the program asks to leave
// fullscreen, as a loaded machine may keep it from running), and a
// remembered fullscreen twm does not grant opens fitted with its frame.
// The mirror window, whose frame has a resize grip below, fits with its own
// frame, opens without taking the keyboard (a CTRL+q typed as soon as both
// windows show and the manager has done with them ends the run; fluxbox
// gives the mirror the keyboard, and the main window takes it back), and a
// cut names what it was cut to fit.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/DesktopWindows.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"
#include "velumo/core/Color.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PImage.h"

// last: Xlib's macros (None, Status, Bool) would change what comes after
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velumo_test::WindowedSession;

namespace {

using velumo_test::Placement;
using velumo_test::placement_of;
using Rect = velumo_test::ScreenRect;

// An X error on the test's connection (the window gone as the run ends)
// fails that call, not the test program, as Xlib's default handler would.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The screen's pixels of `area` (clipped to the screen), row by row, as packed colours.
struct ScreenPart {
    Rect                             area;
    std::vector<velumo::PackedColor> pixels;
};

ScreenPart grab(Display* display, Rect area, int screen_w, int screen_h) {
    ScreenPart part;
    area.w    = std::min(area.x + area.w, screen_w) - std::max(area.x, 0);
    area.h    = std::min(area.y + area.h, screen_h) - std::max(area.y, 0);
    area.x    = std::max(area.x, 0);
    area.y    = std::max(area.y, 0);
    part.area = area;
    if (area.w <= 0 || area.h <= 0) return part;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.w),
                              static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
    if (image == nullptr) return part;
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            part.pixels.push_back(velumo::color_pack_bytes(static_cast<uint8_t>((p >> 16) & 0xff),
                                                           static_cast<uint8_t>((p >> 8) & 0xff),
                                                           static_cast<uint8_t>(p & 0xff), 255));
        }
    }
    XDestroyImage(image);
    return part;
}

bool near(velumo::PackedColor a, velumo::PackedColor b) {
    uint8_t ar = 0, ag = 0, ab = 0, aa = 0, br = 0, bg = 0, bb = 0, ba = 0;
    velumo::color_unpack_bytes(a, ar, ag, ab, aa);
    velumo::color_unpack_bytes(b, br, bg, bb, ba);
    return std::abs(ar - br) <= 8 && std::abs(ag - bg) <= 8 && std::abs(ab - bb) <= 8;
}

// the lowest row of the picture's right half (the OPS column) with text:
// a pixel far brighter than the dark theme's background and its grid, or -1
int lowest_text_row(const velumo::PImage& picture) {
    const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w / 2; x < w; ++x) {
            uint8_t r = 0, g = 0, b = 0, a = 0;
            velumo::color_unpack_bytes(picture.pixels[static_cast<size_t>(y * w + x)], r, g, b, a);
            if (std::min({r, g, b}) > 150) return y;
        }
    }
    return -1;
}

// the rows of the window grabbed from the screen: its lower right, where OPS ends
constexpr int grabbed_rows = 80;

// One desktop: a window manager on a screen, maybe a panel, the program's
// arguments and state, what the test does, and what the run must show.
struct Desktop {
    const char*              name;
    const char*              manager; // "openbox", "twm" or "fluxbox"
    int                      w, h;
    std::vector<std::string> args       = {}; // beyond the resource path and the frame count
    int                      panel_rows = 0;  // a panel keeps the screen's last rows
    bool                     fullscreen = false; // remembered fullscreen
    bool                     leave_fullscreen = false; // CTRL+f typed once the window shows, to leave it
    bool                     mirror     = false; // a second window named "tarnwick" opens beside the main one
    bool                     quit_by_key = false; // CTRL+q typed as soon as the windows show ends the run
    bool                     ops_row    = false; // the main window is uncovered: its OPS last row is on the screen
    const char*              log_line   = "";    // a line the log must hold, or ""
    const char*              other_line = "";    // another, or ""
    std::string size() const { return std::to_string(w) + "x" + std::to_string(h); }
};

// the colour of the panel, which no OPS text has
constexpr unsigned long panel_colour = 0xff00ff;

// A shown window of the program: the mirror (named "tarnwick") or the main
// one (named "Tarnwick", then after the project: "tarnwick - untitled"); 0 when none shows.
::Window shown_window(Display* display, WindowedSession& session, bool the_mirror) {
    const std::optional<std::string> found = session.xdotool({"search", "--onlyvisible", "--name", "arnwick"});
    if (!found) return 0;
    for (size_t at = 0; at < found->size();) {
        size_t end = found->find('\n', at);
        if (end == std::string::npos) end = found->size();
        const ::Window id = std::strtoul(found->substr(at, end - at).c_str(), nullptr, 10);
        at                = end + 1;
        char* title       = nullptr;
        if (id == 0 || XFetchName(display, id, &title) == 0 || title == nullptr) continue;
        const bool mirror = std::string(title) == "tarnwick";
        XFree(title);
        if (mirror == the_mirror) return id;
    }
    return 0;
}

// A process held (SIGSTOP) for the object's life: a window manager that a
// loaded machine keeps from running.
class HeldProcess {
public:
    explicit HeldProcess(pid_t pid) : pid_(pid) {
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }
    ~HeldProcess() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }
    HeldProcess(const HeldProcess&)            = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

private:
    pid_t pid_;
};

// Whether `watch`, which selects the root's substructure, has been sent the
// request to take `client` out of fullscreen (the client message every
// window manager is sent) since it was last asked.
bool asked_to_leave_fullscreen(Display* watch, ::Window client) {
    const Atom state      = XInternAtom(watch, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(watch, "_NET_WM_STATE_FULLSCREEN", False);
    bool       asked      = false;
    while (XPending(watch) > 0) {
        XEvent event;
        XNextEvent(watch, &event);
        const XClientMessageEvent& message = event.xclient;
        constexpr long             remove  = 0;
        asked = asked || (event.type == ClientMessage && message.window == client && message.message_type == state &&
                          message.data.l[0] == remove &&
                          (message.data.l[1] == static_cast<long>(fullscreen) ||
                           message.data.l[2] == static_cast<long>(fullscreen)));
    }
    return asked;
}

// CTRL+f out of fullscreen with the window manager held from before the key
// until the program has asked to leave fullscreen and then either gone on
// (said it left) or had a second, well inside the two seconds it waits for
// the manager: the manager frames the window again only after the program
// fitted it, as on a loaded machine.
void leave_fullscreen_while_the_manager_is_late(WindowedSession& session, pid_t manager, ::Window client) {
    Display* watch = XOpenDisplay(session.display().c_str());
    ASSERT_NE(watch, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> closing(watch, XCloseDisplay);
    XSelectInput(watch, DefaultRootWindow(watch), SubstructureNotifyMask);
    XSync(watch, False);
    const std::string left = "VELUMO.CONSOLE : fullscreen off";
    {
        const HeldProcess held(manager);
        ASSERT_TRUE(session.press("ctrl+f"));
        bool asked = false;
        ASSERT_TRUE(session.wait_for("the program asking the window manager to leave fullscreen", [&] {
            asked = asked || asked_to_leave_fullscreen(watch, client);
            return asked;
        }, 20ms)) << session.log();
        const auto until = std::chrono::steady_clock::now() + 1s;
        while (std::chrono::steady_clock::now() < until && session.log().find(left) == std::string::npos)
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(session.wait_for_log(left)) << session.log();
}

void run_on(const Desktop& desk) {
    velumo_test::TempDir home;
    const fs::path       resources = home / "res";
    fs::create_directories(resources);
    velumo_test::write_file(resources / "app-state.json", desk.fullscreen
                                                              ? R"({"show_info": false, "show_ops": true, "fullscreen": true})"
                                                              : R"({"show_info": false, "show_ops": true})");
    WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display(desk.size() + "x24")) << session.display_log();
    const velumo_test::WindowManager manager(desk.manager, session.display());
    ASSERT_GT(manager.pid(), 0) << desk.manager << " did not start";
    XSetErrorHandler(ignore_x_error);
    Display* display = XOpenDisplay(session.display().c_str());
    ASSERT_NE(display, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> closing(display, XCloseDisplay);
    // a manager that holds the screen may still be starting: the program
    // starts once it frames a window
    ASSERT_TRUE(velumo_test::wait_for_state(manager.pid(), "the window manager framing a window",
                                            [&] { return velumo_test::window_manager_frames_windows(display); }));
    // where windows may go: the screen, less the panel's rows once the manager keeps them
    Rect area{0, 0, desk.w, desk.h - desk.panel_rows};
    std::unique_ptr<velumo_test::BottomPanel> panel;
    if (desk.panel_rows > 0) {
        panel = std::make_unique<velumo_test::BottomPanel>(display, desk.panel_rows, panel_colour);
        ASSERT_TRUE(velumo_test::wait_for_state(manager.pid(), "the panel's rows kept out of the work area", [&] {
            panel->claim_rows();
            const std::optional<Rect> work = velumo_test::work_area(display);
            return work && work->x == area.x && work->y == area.y && work->w == area.w && work->h == area.h;
        }, 200ms));
    }

    // frames for 3 s at least, past the splash's fade (1.5 s), while the
    // screen is grabbed; a run that a key ends has a minute
    const bool               quit_by_key = desk.quit_by_key;
    const fs::path           shot        = home / "window.png";
    std::vector<std::string> args{TARNWICK_PROGRAM, "--resource-path", resources.string(), "--fps", "10",
                                  "--quit-after-frames", quit_by_key ? "600" : desk.fullscreen ? "50" : "30"};
    args.insert(args.end(), desk.args.begin(), desk.args.end());
    ASSERT_TRUE(session.launch(args, {"SDL_AUDIODRIVER=dummy", "TARNWICK_SCREENSHOT=" + shot.string()}));
    ASSERT_TRUE(session.wait_for_log("VELUMO.CONSOLE : scene canvas: ")) << session.log();
    ::Window                 client = 0, mirror = 0;
    std::optional<Placement> placed, mirror_placed;
    ASSERT_TRUE(session.wait_for("the windows framed and shown", [&] {
        if (client == 0) client = shown_window(display, session, false);
        if (desk.mirror && mirror == 0) mirror = shown_window(display, session, true);
        if (client != 0) placed = placement_of(display, client);
        if (mirror != 0) mirror_placed = placement_of(display, mirror);
        return placed.has_value() && (!desk.mirror || mirror_placed.has_value());
    }, 100ms)) << session.log();
    // typed to whichever window has the keyboard, as a user types, once the
    // main window holds it after the window manager has done with the
    // windows: one that gives the mirror the keyboard as it maps it
    // (fluxbox) has given it, and the program has taken it back
    if (quit_by_key) {
        ASSERT_TRUE(velumo_test::window_manager_caught_up(display))
            << desk.manager << " did not carry out a request behind the windows' maps";
        ASSERT_TRUE(session.wait_for("the keyboard with the main window", [&] {
            ::Window focus  = 0;
            int      revert = 0;
            XGetInputFocus(display, &focus, &revert);
            return focus == client;
        }, 100ms)) << session.log();
        ASSERT_TRUE(session.press("ctrl+q"));
    }
    if (desk.leave_fullscreen) {
        leave_fullscreen_while_the_manager_is_late(session, manager.pid(), client);
        if (::testing::Test::HasFatalFailure()) return;
    }

    // the screen's pixels of the window, grabbed while it runs: the last
    // grabs before the end show the frame the picture holds
    std::vector<ScreenPart> grabs;
    while (session.program() != 0 && !velumo_test::child_has_ended(session.program())) {
        if (const std::optional<Placement> now = placement_of(display, client)) {
            placed = now;
            const Rect corner{now->client.x + now->client.w / 2, now->client.y + now->client.h - grabbed_rows,
                              now->client.w - now->client.w / 2, grabbed_rows};
            if (desk.ops_row) grabs.push_back(grab(display, corner, desk.w, desk.h));
        }
        if (mirror != 0) {
            if (const std::optional<Placement> now = placement_of(display, mirror)) mirror_placed = now;
        }
        std::this_thread::sleep_for(100ms);
    }
    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited && ending->status == 0) << session.log();
    if (quit_by_key) {
        EXPECT_EQ(session.log().find("`--quit-after-frames`"), std::string::npos)
            << "CTRL+q, typed once the windows showed, did not reach the main window\n" << session.log();
    }

    const std::string where = " in the " + area.text() + " free on a " + desk.size() + " screen";
    EXPECT_TRUE(placed->frame.inside(area.x, area.y, area.w, area.h))
        << "frame " << placed->frame.text() << where << "\n" << session.log();
    EXPECT_TRUE(placed->client.inside(area.x, area.y, area.w, area.h)) << "window " << placed->client.text() << where;
    if (desk.mirror) {
        EXPECT_TRUE(mirror_placed->frame.inside(area.x, area.y, area.w, area.h))
            << "mirror frame " << mirror_placed->frame.text() << where << "\n" << session.log();
    }
    for (const char* line : {desk.log_line, desk.other_line}) {
        if (*line != '\0') {
            EXPECT_NE(session.log().find(line), std::string::npos) << session.log();
        }
    }
    if (!desk.ops_row) return;

    const std::unique_ptr<velumo::PImage> picture(velumo::loadImage(shot.string()));
    ASSERT_NE(picture, nullptr) << session.log();
    ASSERT_EQ(static_cast<int>(picture->width), placed->client.w);
    const int last_row = lowest_text_row(*picture);
    ASSERT_GT(last_row, static_cast<int>(picture->height) - grabbed_rows + 12) << "no OPS row at the bottom";
    // the row band of the last line's text, in the right half, as some grab of the screen shows it
    const int  w = static_cast<int>(picture->width);
    const auto shows_last_row = [&](const ScreenPart& part) {
        if (part.pixels.size() != static_cast<size_t>(part.area.w) * static_cast<size_t>(part.area.h)) return false;
        for (int y = last_row - 12; y <= last_row; ++y) {
            for (int x = w / 2; x < w; ++x) {
                const int sx = placed->client.x + x - part.area.x, sy = placed->client.y + y - part.area.y;
                if (sx < 0 || sy < 0 || sx >= part.area.w || sy >= part.area.h) return false;
                if (!near(part.pixels[static_cast<size_t>(sy * part.area.w + sx)],
                          picture->pixels[static_cast<size_t>(y * w + x)]))
                    return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(std::any_of(grabs.begin(), grabs.end(), shows_last_row))
        << "OPS's last row, at row " << last_row << " of the window, lies at row " << placed->client.y + last_row
        << " of the screen, of which " << area.h << " are free (" << grabs.size() << " grabs)";
}

} // namespace

TEST(WindowFitsTheDesktop, TheWindowsAndTheirFramesLieOnTheScreenUnderAWindowManager) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    const Desktop desktops[] = {
        {.name = "the default window, openbox, 1280x800", .manager = "openbox", .w = 1280, .h = 800, .ops_row = true},
        {.name = "the default window, openbox, 1024x600", .manager = "openbox", .w = 1024, .h = 600, .ops_row = true},
        // twm sets no _NET_FRAME_EXTENTS: its frame (title bar, 2-pixel borders) is measured once shown
        {.name = "the default window, twm, 1280x800", .manager = "twm", .w = 1280, .h = 800, .ops_row = true},
        // the panel above the window would hide OPS's last rows
        {.name     = "the default window above a panel, openbox, 1024x600",
         .manager  = "openbox",
         .w        = 1024,
         .h        = 600,
         .panel_rows = 30,
         .ops_row  = true,
         .log_line = "window size: 1920 x 1080 is larger than the display's usable area less the window manager's "
                     "frame :: using 1022 x 549"},
        // fullscreen at start asks no frame; CTRL+f asks the default size back
        {.name       = "CTRL+f out of a remembered fullscreen, openbox, 1024x600",
         .manager    = "openbox",
         .w          = 1024,
         .h          = 600,
         .fullscreen = true,
         .leave_fullscreen = true,
         .ops_row    = true,
         .log_line   = "window size: 1920 x 1080 is larger than the display less the window manager's frame :: "
                       "using 1022 x 579"},
        // twm grants no fullscreen: the window opens framed, and fits with its frame
        {.name       = "a remembered fullscreen no window manager grants, twm, 1024x600",
         .manager    = "twm",
         .w          = 1024,
         .h          = 600,
         .fullscreen = true,
         .ops_row    = true,
         .log_line   = "window size: 1920 x 1080 is larger than the display less the window manager's frame :: "
                       "using 1020 x 569",
         .other_line = "fullscreen: the window manager on this display grants no fullscreen :: the window stays at"},
        // the mirror's frame has a resize grip the main window's lacks; it
        // opens after the main window, which keeps the keyboard (twm gives it
        // to the window under the pointer, whichever that is)
        {.name    = "a mirror of the screen's size, openbox, 1280x800",
         .manager = "openbox",
         .w       = 1280,
         .h       = 800,
         .args    = {"--second-window-size", "1280x800"},
         .mirror  = true,
         .quit_by_key = true},
        {.name        = "the default mirror, openbox, 1024x600",
         .manager     = "openbox",
         .w           = 1024,
         .h           = 600,
         .args        = {"--second-window"},
         .mirror      = true,
         .quit_by_key = true},
        // fluxbox gives a new window the keyboard whatever its user time says
        {.name        = "the default mirror, fluxbox, 1024x600",
         .manager     = "fluxbox",
         .w           = 1024,
         .h           = 600,
         .args        = {"--second-window"},
         .mirror      = true,
         .quit_by_key = true},
        {.name    = "a mirror of the screen's size, twm, 1024x600",
         .manager = "twm",
         .w       = 1024,
         .h       = 600,
         .args    = {"--second-window-size", "1024x600"},
         .mirror  = true},
        // the display holds 800x600; the title bar does not
        {.name     = "a size cut by the frame, openbox, 1024x600",
         .manager  = "openbox",
         .w        = 1024,
         .h        = 600,
         .args     = {"--window-size", "800x600"},
         .log_line = "window size: 800 x 600 is larger than the display less the window manager's frame :: using "
                     "800 x 579"},
    };
    std::string missing;
    for (const Desktop& desk : desktops) {
        SCOPED_TRACE(desk.name);
        if (!velumo_test::on_path(desk.manager)) {
            missing += std::string(" ") + desk.name + ";";
            continue;
        }
        run_on(desk);
    }
    if (!missing.empty()) GTEST_SKIP() << "not run, its window manager is not installed:" << missing;
}
