// The default window fits a desktop with a window manager: on a 1280x800
// and a 1024x600 screen under openbox, whose title bar sits above the
// window, the window manager's frame lies wholly on the screen, and the
// screen's own pixels (not the window's: the part of a window past the
// screen's edge is drawn all the same) show the OPS overlay's last row
// (CTRL+q QUIT) as the window drew it.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TestPaths.h"
#include "support/WindowedSession.h"
#include "velumo/core/Color.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PImage.h"

// last: Xlib's macros (None, Status, Bool) would change what comes after
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velumo_test::WindowedSession;

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    std::string text() const {
        return std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
    }
    bool inside(int screen_w, int screen_h) const { return x >= 0 && y >= 0 && x + w <= screen_w && y + h <= screen_h; }
};

// An X error on the test's connection (the window gone as the run ends)
// fails that call, not the test program, as Xlib's default handler would.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// openbox on the session's display, ended with the test
class WindowManager {
public:
    explicit WindowManager(const std::string& display) {
        std::vector<std::string> env = velumo_test::environment_with({"DISPLAY=" + display});
        std::vector<char*>       envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>("openbox"), nullptr};
        if (::posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, envp.data()) != 0) pid_ = 0;
    }
    ~WindowManager() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    WindowManager(const WindowManager&)            = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

// The rectangles of a client window and of the top-level window holding it
// (the window manager's frame), in root coordinates, once the window manager
// has put the client in a frame and shown it.
struct Placement {
    Rect client, frame;
};

std::optional<Placement> placement_of(Display* display, ::Window client) {
    XWindowAttributes about{};
    if (XGetWindowAttributes(display, client, &about) == 0 || about.map_state != IsViewable) return std::nullopt;
    Placement placed;
    ::Window  child = 0;
    XTranslateCoordinates(display, client, DefaultRootWindow(display), 0, 0, &placed.client.x, &placed.client.y,
                          &child);
    placed.client.w = about.width;
    placed.client.h = about.height;
    ::Window top    = client;
    for (;;) {
        ::Window     root = 0, parent = 0;
        ::Window*    children = nullptr;
        unsigned int count    = 0;
        if (XQueryTree(display, top, &root, &parent, &children, &count) == 0) return std::nullopt;
        if (children != nullptr) XFree(children);
        if (parent == root) break;
        top = parent;
    }
    if (top == client) return std::nullopt; // not framed yet
    XWindowAttributes frame{};
    if (XGetWindowAttributes(display, top, &frame) == 0) return std::nullopt;
    placed.frame = {frame.x, frame.y, frame.width + 2 * frame.border_width, frame.height + 2 * frame.border_width};
    return placed;
}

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

void default_window_on(const std::string& screen_size, int screen_w, int screen_h) {
    velumo_test::TempDir home;
    const fs::path       resources = home / "res";
    fs::create_directories(resources);
    velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": true})");
    WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display(screen_size + "x24")) << session.display_log();
    const WindowManager manager(session.display());
    ASSERT_GT(manager.pid(), 0) << "openbox did not start";
    XSetErrorHandler(ignore_x_error);
    Display* display = XOpenDisplay(session.display().c_str());
    ASSERT_NE(display, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> closing(display, XCloseDisplay);
    // the window manager announces itself on the root once it manages the screen
    const auto announced = [&] {
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom       type  = 0;
        int        format = 0;
        unsigned long  count = 0, after = 0;
        unsigned char* data  = nullptr;
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        if (data != nullptr) XFree(data);
        return count == 1;
    };
    ASSERT_TRUE(velumo_test::wait_for_state(manager.pid(), "openbox managing the screen", announced));

    // the default window size: no --window-size; frames for 3 s at least,
    // past the splash's fade (1.5 s), while the screen is grabbed
    const fs::path shot = home / "window.png";
    ASSERT_TRUE(session.launch({TARNWICK_PROGRAM, "--resource-path", resources.string(), "--fps", "10",
                                "--quit-after-frames", "30"},
                               {"SDL_AUDIODRIVER=dummy", "TARNWICK_SCREENSHOT=" + shot.string()}));
    ASSERT_TRUE(session.wait_for_log("VELUMO.CONSOLE : scene canvas: ")) << session.log();
    ::Window                 client = 0;
    std::optional<Placement> placed;
    ASSERT_TRUE(session.wait_for("the window framed and shown", [&] {
        if (client == 0) {
            const std::optional<std::string> found = session.xdotool({"search", "--onlyvisible", "--name", "Tarnwick"});
            if (found && !found->empty()) client = std::strtoul(found->c_str(), nullptr, 10);
        }
        if (client != 0) placed = placement_of(display, client);
        return placed.has_value();
    }, 100ms)) << session.log();

    // the screen's pixels of the window, grabbed while it runs: the last
    // grabs before the end show the frame the picture holds
    std::vector<ScreenPart> grabs;
    while (session.program() != 0 && !velumo_test::child_has_ended(session.program())) {
        if (const std::optional<Placement> now = placement_of(display, client)) {
            placed = now;
            const Rect corner{now->client.x + now->client.w / 2, now->client.y + now->client.h - grabbed_rows,
                              now->client.w - now->client.w / 2, grabbed_rows};
            grabs.push_back(grab(display, corner, screen_w, screen_h));
        }
        std::this_thread::sleep_for(100ms);
    }
    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->exited && ending->status == 0) << session.log();

    EXPECT_TRUE(placed->frame.inside(screen_w, screen_h))
        << "frame " << placed->frame.text() << " on a " << screen_size << " screen\n" << session.log();
    EXPECT_TRUE(placed->client.inside(screen_w, screen_h))
        << "window " << placed->client.text() << " on a " << screen_size << " screen";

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
        << " of the screen, which has " << screen_h << " (" << grabs.size() << " grabs)";
}

} // namespace

TEST(WindowFitsTheDesktop, TheDefaultWindowAndItsFrameLieOnTheScreenUnderAWindowManager) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    if (!velumo_test::on_path("openbox")) GTEST_SKIP() << "openbox is not installed ( scripts/install-deps installs it )";
    const struct {
        const char* size;
        int         w, h;
    } screens[] = {{"1280x800", 1280, 800}, {"1024x600", 1024, 600}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.size);
        default_window_on(screen.size, screen.w, screen.h);
    }
}
