// A sketch that draws a red square on a blue ground and changes its window's
// size, and whose run ends by a stop from outside or by its own exit(). The
// environment says how:
//   SKETCH_RENDERER  "sdl2d" for the SDL 2-D canvas, else OpenGL
//   SKETCH_ROAD      "size": set_window_size in every frame (the default);
//                    "fullscreen": fullscreen on and off in turn;
//                    "once": set_window_size to 240 x 180 in frame 2 only;
//                    "none": the window keeps its size
//   SKETCH_END       "exit": exit() in frame 40, after that frame's resize;
//                    else it runs until a stop ends it
//   SKETCH_SAVE      "draw": saveFrame() in frame 40's draw(), after the
//                    drawing; else saveFrame() in shutdown()
//   SKETCH_LINES     console lines each frame logs (none without it), as a
//                    chatty sketch does into a pager
// It says "ready" in frame 30, once it has resized for a while. Its
// shutdown() says "shut down". The frame is saved into the file the first
// argument names, and the line "saved: yes" or "saved: no" says what
// saveFrame() returned. Then shutdown() loads the pixels and says what
// get() gives inside the square ("pixel in the square: FF0000FF", the
// red drawn, as hex() writes a packed colour). Its last act writes "shut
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

constexpr int LAST_FRAME = 40;

std::string saved_to;
std::string shutdown_mark;

std::string setting(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : otherwise;
}

void save() {
    if (!saved_to.empty()) console("saved: ", saveFrame(saved_to) ? "yes" : "no");
}

void change_size() {
    const std::string road  = setting("SKETCH_ROAD", "size");
    const bool        grown = frameCount % 2 == 1;
    if (road == "fullscreen") {
        if (grown) {
            enterFullscreen(200, 150, -1);
        } else {
            leaveFullscreen();
        }
    } else if (road == "size") {
        set_window_size(grown ? 240 : 200, grown ? 180 : 150);
    } else if (road == "once" && frameCount == 2) {
        set_window_size(240, 180);
    }
}

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) saved_to = args.front();
    if (args.size() > 1) shutdown_mark = args[1];
}

void settings() {
    size(200, 150, setting("SKETCH_RENDERER", "opengl") == "sdl2d" ? RENDERER_SDL_2D : RENDERER_OPENGL_3_3_CORE);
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
    if (frameCount == 30) console("ready");
    const int lines = std::atoi(setting("SKETCH_LINES", "0").c_str());
    for (int line = 1; line <= lines; ++line) console("frame ", frameCount, " line ", line, " of ", lines);
    const bool last = frameCount == LAST_FRAME && setting("SKETCH_END", "") == "exit";
    if (last && setting("SKETCH_SAVE", "") == "draw") save();
    change_size();
    if (last) exit();
}

void shutdown() {
    console("shut down");
    if (setting("SKETCH_SAVE", "") != "draw") save();
    loadPixels();
    console("pixel in the square: ", hex(get(50, 50)));
    if (!shutdown_mark.empty()) std::ofstream(shutdown_mark) << "shut down\n";
}
