// A sketch that sizes its window past the screen, on the canvas FIT_RENDERER
// names ("sdl2d" for the SDL 2-D canvas, else OpenGL), by the road FIT_ROAD
// names: "open" asks 1920 x 1080 of size(); "resize" opens at 640 x 480 and
// asks 1920 x 1080 of set_window_size() on frame 5; "fullscreen" opens
// fullscreen and leaves it (leaveFullscreen) on frame 5; "enter" opens at
// 300 x 200, asks enterFullscreen(0, 0, 0) on frame 5, says its canvas on
// frame 14 ("window fit: fullscreen canvas ...") and leaves fullscreen on
// frame 15. Leaving, it says the size the sketch has at once ("window fit:
// left fullscreen at ..."). It says the canvas's size on frame 25 and ends itself on frame
// 30, at 10 frames a second. Each saying of the canvas is followed by what
// loadPixels() gave: how many pixels, and whether the one in the middle has
// the background's colour.
#include <cstdlib>
#include <string>

#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"
#include "velumo/runtime/SubsystemRegistry.h"

using namespace velumo;

namespace {

std::string road() {
    const char* named = std::getenv("FIT_ROAD");
    return named != nullptr ? named : "open";
}

// the canvas as the sketch sees it, and its pixels as loadPixels() reads them
void say_canvas(const char* which) {
    console("window fit: ", which, "canvas ", width, " x ", height);
    loadPixels();
    const size_t middle = static_cast<size_t>(height / 2) * static_cast<size_t>(width) + static_cast<size_t>(width / 2);
    const bool   drawn  = pixels != nullptr && middle < pixels_count && pixels[middle] == color(40, 80, 120);
    console("window fit: ", which, "pixels ", pixels_count, ", the middle one ", drawn ? "drawn" : "not drawn");
}

} // namespace

void settings() {
    const char* renderer = std::getenv("FIT_RENDERER");
    const int   id = renderer != nullptr && std::string(renderer) == "sdl2d" ? RENDERER_SDL_2D : RENDERER_OPENGL_3_3_CORE;
    if (road() == "enter") {
        size(300, 200, id);
    } else if (road() == "resize") {
        size(640, 480, id);
    } else {
        size(1920, 1080, id);
    }
    if (road() == "fullscreen") fullscreen.set(true);
    frameRate(10);
}

void setup() {
    if (subsystem_graphics->get_renderer_type() != RENDERER_SDL_2D) keep_gl_driver_loaded();
}

void draw() {
    background(40, 80, 120);
    if (frameCount == 5 && road() == "resize") set_window_size(1920, 1080);
    if ((frameCount == 5 && road() == "fullscreen") || (frameCount == 15 && road() == "enter")) {
        leaveFullscreen();
        console("window fit: left fullscreen at ", width, " x ", height);
    }
    if (frameCount == 5 && road() == "enter") enterFullscreen(0, 0, 0);
    if (frameCount == 14 && road() == "enter") say_canvas("fullscreen ");
    if (frameCount == 25) say_canvas("");
    if (frameCount == 30) exit();
}
