// A sketch that draws red in a callback between frames and reads its picture
// there, as programs/resized_sketch_read.cpp reads it: loadPixels(), then
// get(50, 50) ("pixel: 0xff0000ff" for red), then saveFrame() into the file
// its first argument names ("saved: yes" or "saved: no"), then the canvas's
// get() saved with saveImage() into that name with ".get.png" added
// ("saveImage: yes" or "saveImage: no"), then get(0, 0, width, height)
// read and saved into that name with ".region.png" added (RegionRead.h).
// Every frame draws blue. The environment says which callback:
//   SKETCH_RENDERER  "sdl2d" for the SDL 2-D canvas, else OpenGL
//   SKETCH_CALLBACK  "key": frame 3 puts a key press into SDL's queue, which
//                    the run hands to keyPressed() as it hands a user's;
//                    "resized": frame 3 ends with set_window_size(240, 180),
//                    which the run hands to windowResized()
// The run ends in the frame after the read; it says so and ends if no
// callback came in 600 frames.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "KeepDriverLoaded.h"
#include "RegionRead.h"
#include "velumo/Velumo.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/SubsystemRegistry.h"

using namespace velumo;

namespace {

std::string saved_to;
int         read_in = 0; // the frame count when the callback read

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void draw_red_and_read() {
    background(255, 0, 0);
    loadPixels();
    console("pixel: ", hex(get(50, 50)));
    console("saved: ", saveFrame(saved_to) ? "yes" : "no");
    PImage* image = g->get();
    console("saveImage: ", saveImage(*image, saved_to + ".get.png") ? "yes" : "no");
    delete image;
    read_region(saved_to + ".region.png");
    read_in = frameCount;
}

void press_a_key() {
    SDL_Event event{};
    event.type                = SDL_KEYDOWN;
    event.key.windowID        = sdl_get_window_id();
    event.key.state           = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_A;
    event.key.keysym.sym      = SDLK_a;
    SDL_PushEvent(&event);
}

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) saved_to = args.front();
}

void settings() { size(200, 150, setting("SKETCH_RENDERER") == "sdl2d" ? RENDERER_SDL_2D : RENDERER_OPENGL_3_3_CORE); }

void setup() {
    if (subsystem_graphics->get_renderer_type() != RENDERER_SDL_2D) keep_gl_driver_loaded();
}

void draw() {
    background(0, 0, 255);
    if (frameCount == 3 && setting("SKETCH_CALLBACK") == "key") press_a_key();
    if (frameCount == 3 && setting("SKETCH_CALLBACK") == "resized") set_window_size(240, 180);
    if (read_in != 0 && frameCount > read_in) exit();
    if (frameCount == 600) {
        console("no callback came");
        exit();
    }
}

void keyPressed() { draw_red_and_read(); }

void windowResized(int, int) { draw_red_and_read(); }
