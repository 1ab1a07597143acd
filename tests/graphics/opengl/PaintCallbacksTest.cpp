// The paint sketch (programs/paint_callbacks.cpp): marks drawn in an input
// callback between frames, with a draw() that draws nothing, are part of the
// canvas: shown at the next present and in saveFrame(), on the OpenGL canvas
// with and without its multisampled picture and on the SDL 2-D canvas. A
// draw() that clears covers them. One run per row, on an X server of its
// own; the screen is read where the window shows the canvas.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/DesktopWindow.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"
#include "velumo/graphics/PImage.h"

// named: its batch neighbours' helpers may share names
namespace paint_callbacks {

using velumo_test::WindowedSession;

constexpr int EVENTS = 20; // one a frame, as the sketch puts them in

struct Canvas {
    const char* name;
    const char* renderer; // SKETCH_RENDERER
    const char* smooth;   // SKETCH_SMOOTH
};

const Canvas canvases[] = {
    {"OpenGL", "opengl", "yes"},
    {"OpenGL without anti-aliasing", "opengl", "no"},
    {"SDL 2-D", "sdl2d", "yes"},
};

const char* const callbacks[] = {"dragged", "pressed", "released", "moved", "wheel", "key_pressed", "key_released"};

// Where each mark the sketch draws has a pixel of its own: the middle of each
// line, disc or square.
std::vector<std::pair<int, int>> mark_middles(const std::string& callback) {
    std::vector<std::pair<int, int>> at;
    for (int step = 0; step < EVENTS; ++step) {
        if (callback == "dragged" || callback == "moved") {
            if (callback == "moved" && step == 0) continue; // the first motion only sets where the line starts
            at.emplace_back(48 + 16 * step, 64 + 8 * step);
        } else if (callback == "key_pressed" || callback == "key_released") {
            at.emplace_back(32 + (step % 10) * 36, 52 + (step / 10) * 60);
        } else {
            at.emplace_back(40 + 16 * step, 60 + 8 * step);
        }
    }
    return at;
}

// As DesktopWindow's count of the screen takes them: far from white in some channel.
bool marked(uint32_t pixel) {
    for (const int shift : {0, 8, 16})
        if (((pixel >> shift) & 0xFFu) < 0xFFu - 96u) return true;
    return false;
}

struct Picture {
    int              marked = -1; // -1: no 400 x 300 picture
    std::vector<int> unmarked_middles;
};

Picture read_picture(const std::string& file, const std::string& callback) {
    const velumo::PImage image(file);
    Picture              picture;
    if (image.pixels == nullptr || image.width != 400.0f || image.height != 300.0f) return picture;
    picture.marked = 0;
    for (int i = 0; i < 400 * 300; ++i) picture.marked += marked(image.pixels[i]) ? 1 : 0;
    for (const auto& [x, y] : mark_middles(callback)) {
        if (!marked(image.pixels[y * 400 + x])) picture.unmarked_middles.push_back(x);
    }
    return picture;
}

int parts_so_far() { return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

// one run of the sketch: the marks in the file saveFrame() wrote, and on the screen
void run_row(const Canvas& canvas, const std::string& callback, bool clears) {
    SCOPED_TRACE(std::string(canvas.name) + ", " + callback + (clears ? ", draw() clears" : ""));
    const int            before = parts_so_far();
    velumo_test::TempDir home;
    const std::string    shot = (home / "shot.png").string();
    WindowedSession      session(home.path());
    ASSERT_TRUE(session.start_display("1280x800x24")) << session.display_log();
    ASSERT_TRUE(session.launch({std::string(VELUMO_GL_PROGRAMS_DIR) + "/paint_callbacks", shot},
                               {std::string("SKETCH_RENDERER=") + canvas.renderer,
                                std::string("SKETCH_SMOOTH=") + canvas.smooth, "SKETCH_CALLBACK=" + callback,
                                std::string("SKETCH_CLEAR=") + (clears ? "yes" : "no"),
                                // the test looks at the picture, not at the driver's last allocations
                                "ASAN_OPTIONS=detect_leaks=0"}));
    ASSERT_TRUE(session.wait_for_log("painted")) << session.log();
    EXPECT_NE(session.log().find("saved: yes"), std::string::npos) << session.log();

    const Picture saved = read_picture(shot, callback);
    ASSERT_GE(saved.marked, 0) << "no 400 x 300 picture saved";
    if (clears) {
        EXPECT_EQ(saved.marked, 0);
    } else {
        EXPECT_GT(saved.marked, 0);
        EXPECT_TRUE(saved.unmarked_middles.empty()) << saved.unmarked_middles.size() << " of the marks are missing";
    }

    // the window shows what was saved (the sketch draws no more frames once it has said so)
    std::optional<velumo_test::DesktopWindow> window;
    int                                       on_screen = -1;
    EXPECT_TRUE(session.wait_for("the screen showing the saved picture", [&] {
        const std::optional<std::string> found =
            session.xdotool({"search", "--onlyvisible", "--pid", std::to_string(session.program())});
        if (!found || found->empty()) return false;
        window = velumo_test::read_desktop_window(session.display(), found->substr(0, found->find('\n')));
        if (!window) return false;
        on_screen = velumo_test::pixels_standing_out(session.display(), window->x, window->y, 400, 300);
        return on_screen == saved.marked;
    })) << "on the screen: " << on_screen << ", saved: " << saved.marked;

    session.signal(SIGTERM);
    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value());
    for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"}) {
        EXPECT_EQ(session.log().find(crash), std::string::npos) << crash;
    }
    if (parts_so_far() != before) ADD_FAILURE() << "the run:\n" << session.log();
}

void run_canvas(const Canvas& canvas) {
    for (const char* callback : callbacks) run_row(canvas, callback, false);
    // a draw() that clears covers what the callbacks drew
    for (const char* callback : {"dragged", "key_pressed"}) run_row(canvas, callback, true);
}

} // namespace paint_callbacks

using velumo_test::WindowedSession;

TEST(PaintInCallbacks, OpenGL) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    paint_callbacks::run_canvas(paint_callbacks::canvases[0]);
}

TEST(PaintInCallbacks, OpenGLWithoutAntiAliasing) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    paint_callbacks::run_canvas(paint_callbacks::canvases[1]);
}

TEST(PaintInCallbacks, SDL2D) {
    if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
    paint_callbacks::run_canvas(paint_callbacks::canvases[2]);
}
