// A sketch that resizes its window in every frame, on the canvas
// GONE_RENDERER names ("sdl2d" for the SDL 2-D canvas, else OpenGL), by the
// road GONE_ROAD names: "size" (set_window_size, the default) or
// "fullscreen" (fullscreen on and off in turn). It draws a red square on a
// blue ground, says "resizing" once it has resized for 30 frames, and runs
// until a stop ends it: the test destroys its window from another program. Its
// shutdown() says "shut down" and saves the frame into the file the first
// argument names, saying whether saveFrame() returned true ("saved: yes").
// Each frame logs GONE_LINES console lines (none without it), as a chatty
// sketch does into a pager; the shutdown's last act writes "shut
// down" into the file a second argument names, which a test reads where the
// console is not read.
#include <cstdlib>
#include <fstream>
#include <string>

#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"
#include "velumo/runtime/SubsystemRegistry.h"

using namespace velumo;

namespace {

std::string saved_to;
std::string shutdown_mark;

std::string setting(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : otherwise;
}

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) saved_to = args.front();
    if (args.size() > 1) shutdown_mark = args[1];
}

void settings() {
    size(200, 150, setting("GONE_RENDERER", "opengl") == "sdl2d" ? RENDERER_SDL_2D : RENDERER_OPENGL_3_3_CORE);
    frameRate(30);
}

void setup() {
    if (subsystem_graphics->get_renderer_type() != RENDERER_SDL_2D) keep_gl_driver_loaded();
}

void draw() {
    background(0, 0, 255);
    noStroke();
    fill(255, 0, 0);
    rect(20, 20, 60, 60);
    if (frameCount == 30) console("resizing");
    const int lines = std::atoi(setting("GONE_LINES", "0").c_str());
    for (int line = 1; line <= lines; ++line) console("frame ", frameCount, " line ", line, " of ", lines);
    const bool grown = frameCount % 2 == 1;
    if (setting("GONE_ROAD", "size") == "fullscreen") {
        if (grown) {
            enterFullscreen(200, 150, -1);
        } else {
            leaveFullscreen();
        }
    } else {
        set_window_size(grown ? 240 : 200, grown ? 180 : 150);
    }
}

void shutdown() {
    console("shut down");
    if (!saved_to.empty()) console("saved: ", saveFrame(saved_to) ? "yes" : "no");
    if (!shutdown_mark.empty()) std::ofstream(shutdown_mark) << "shut down\n";
}
