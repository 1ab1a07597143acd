// A pixel sketch that changes its size by fullscreen: every frame it draws
// a red background, then runs the canonical pixel loop over `width` and
// `height` (loadPixels(), pixels[y * width + x] = ..., updatePixels()). The
// environment says where the change comes from:
//   PIXELS_RENDERER  "sdl2d" for the SDL 2-D canvas, else OpenGL
//   PIXELS_ROAD      "key": enterFullscreen(0, 0, 0) in keyPressed();
//                    "click": the same in mousePressed();
//                    "draw": the same in frame 5's draw();
//                    "leave": enterFullscreen(0, 0, 0) in frame 5's draw(),
//                    and, once a frame has read the picture at that size
//                    ("pixels: ready"), leaveFullscreen() in keyPressed();
//                    "twice": the same, entered twice in that draw();
//                    "resize": set_window_size(320, 400) in keyPressed();
//                    "setup": enterFullscreen(0, 0, 0) in setup();
//                    "resized": none of its own: the test has the window
//                    manager resize the window;
//                    "windowed": leaveFullscreen() in keyPressed() while
//                    windowed (the size stays);
//                    "refused": enterFullscreen(0, 0, 0) in keyPressed() on
//                    a display that refuses it (the size stays);
//                    "back": set_window_size(320, 400) and at once
//                    set_window_size(200, 300) back in keyPressed(): the
//                    run hears the window's size, the canvas's own, anew
//   PIXELS_DENSITY   "2": pixelDensity(2) in setup(), before the rest
// The callback that changed the size runs the loop itself too, at once, and
// so does windowResized(int width, int height) in every road, over the size
// it is given (its parameters hide the sketch's `width` and `height`, as the
// declaration a sketch copies names them).
// Each loop says what the sketch saw: "pixels: <count> for <w> x <h>, the
// middle <red|not red>, <read|refused>", where refused means loadPixels()
// logged an error, or refused while the canvas had not yet taken the
// sketch's size, which it notes once for each change. Once the size has changed and a later frame has read the
// picture the sketch says "pixels: done at <w> x <h>" and ends; a change
// that never comes ends it in frame 400 with "pixels: no change". On the
// roads whose size stays, the ask is the change; on "back", the size back
// heard.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"
#include "velumo/runtime/SubsystemRegistry.h"

using namespace velumo;

namespace {

std::string road() {
    const char* named = std::getenv("PIXELS_ROAD");
    return named != nullptr ? named : "key";
}

int  errors_logged = 0;
int  gap_notes     = 0; // "the canvas (...) does not have the sketch's size (...)" lines
int  changed_in    = 0; // the frame in which the size changed
bool asked         = false;
int  entered_in    = 0; // the "leave" road: the frame that entered fullscreen

// loadPixels(), what it gave, then every pixel of w x h written and written
// back; true when loadPixels() read
bool pixel_loop(int w, int h) {
    const int errors_before = errors_logged;
    // the transfers wait for the canvas to take the sketch's size: a refusal noted once for the change
    const bool canvas_behind = g->width != width || g->height != height;
    loadPixels();
    const bool refused = errors_logged != errors_before || (canvas_behind && gap_notes > 0);
    const bool middle_red =
        pixels != nullptr && static_cast<size_t>(h / 2) * w + w / 2 < pixels_count && pixels[(h / 2) * w + w / 2] == color(255, 0, 0);
    console("pixels: ", pixels_count, " for ", w, " x ", h, ", the middle ", middle_red ? "red" : "not red", ", ",
            refused ? "refused" : "read");
    if (pixels != nullptr) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) pixels[y * w + x] = color(x % 256, y % 256, 128);
        }
        updatePixels();
    }
    return !refused;
}

void change_size() {
    if (asked) return;
    asked = true;
    const float before_w = width, before_h = height;
    if (road() == "leave" || road() == "twice" || road() == "windowed") {
        leaveFullscreen();
    } else if (road() == "resize") {
        set_window_size(320, 400);
    } else if (road() == "back") {
        set_window_size(320, 400);
        set_window_size(200, 300);
    } else {
        enterFullscreen(0, 0, 0);
    }
    if (width != before_w || height != before_h || road() == "windowed" || road() == "refused") changed_in = frameCount;
    background(255, 0, 0);
    pixel_loop(static_cast<int>(width), static_cast<int>(height));
}

} // namespace

void settings() {
    const char* renderer = std::getenv("PIXELS_RENDERER");
    size(200, 300, renderer != nullptr && std::string(renderer) == "sdl2d" ? RENDERER_SDL_2D : RENDERER_OPENGL_3_3_CORE);
    // the window manager resizes only a window that says it may be
    if (road() == "resized") resizable = true;
    frameRate(20);
}

void setup() {
    if (subsystem_graphics->get_renderer_type() != RENDERER_SDL_2D) keep_gl_driver_loaded();
    const char* density = std::getenv("PIXELS_DENSITY");
    if (density != nullptr && std::string(density) == "2") pixelDensity(2);
    const LogSink errors = error_sink();
    set_error_sink([errors](const std::string& line) {
        ++errors_logged;
        if (errors) {
            errors(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    });
    const LogSink notes = console_sink();
    set_console_sink([notes](const std::string& line) {
        if (line.find("does not have the sketch's size") != std::string::npos) ++gap_notes;
        if (notes) {
            notes(line);
        } else {
            std::fprintf(stdout, "%s\n", line.c_str());
        }
    });
    if (road() == "setup") {
        enterFullscreen(0, 0, 0);
        // the frames after take it as a change of their own
        if (width > 200) changed_in = -1;
    }
}

void draw() {
    background(255, 0, 0);
    if (frameCount == 5 && road() == "draw") change_size();
    if (frameCount == 5 && (road() == "leave" || road() == "twice")) {
        enterFullscreen(0, 0, 0);
        if (road() == "twice") enterFullscreen(0, 0, 0);
        entered_in = frameCount;
    }
    const bool read = pixel_loop(static_cast<int>(width), static_cast<int>(height));
    if (entered_in != 0 && frameCount > entered_in && read && width > 200) {
        console("pixels: ready");
        entered_in = 0;
    }
    if (changed_in != 0 && frameCount > changed_in && read) {
        console("pixels: done at ", width, " x ", height);
        exit();
    }
    if (frameCount == 400) {
        console("pixels: no change");
        exit();
    }
}

void keyPressed() {
    if (road() == "key" || road() == "leave" || road() == "twice" || road() == "resize" || road() == "windowed" ||
        road() == "refused" || road() == "back") {
        change_size();
    }
}

void mousePressed() {
    if (road() == "click") change_size();
}

void windowResized(int width, int height) {
    background(255, 0, 0);
    pixel_loop(width, height);
    // set_window_size() leaves the sketch's size to the window's change, heard here
    if ((road() == "resized" || road() == "resize") && width != 200 && changed_in == 0) changed_in = frameCount;
    if (road() == "back" && width == 200 && asked && changed_in == 0) changed_in = frameCount;
}
