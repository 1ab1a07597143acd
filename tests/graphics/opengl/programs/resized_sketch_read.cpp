// A sketch that changes its window's size from 200 x 150 to 240 x 180 with
// set_window_size() and reads its own picture back: loadPixels(), then
// get(50, 50) ("pixel: 0xff0000ff" for red, as hex() writes a packed
// colour), then saveFrame() into the file its first argument names ("saved:
// yes" or "saved: no"), then, at density 1, the canvas's get() saved with
// saveImage() into that name with ".get.png" added ("saveImage: yes" or
// "saveImage: no"), then get(0, 0, width, height) read and saved into that
// name with ".region.png" added (RegionRead.h), at every density. Red is
// what it draws where it reads. The environment says where:
//   SKETCH_RENDERER  "sdl2d" for the SDL 2-D canvas, else OpenGL
//   SKETCH_ROAD      "setup": set_window_size, background(red), the read,
//                    all in setup();
//                    "draw": the same in frame 3's draw();
//                    "shapes": in frame 3, set_window_size, then a red
//                    rect over the whole new window (no background), then
//                    the read;
//                    "after": in frame 3, background(red), then
//                    set_window_size, then the read: nothing is drawn at
//                    the new size;
//                    "reread": in frame 3, background(blue) and a read,
//                    then as "draw";
//                    "resized": set_window_size in frame 2, background(red)
//                    and the read in the first frame after the resize was
//                    heard;
//                    "pixels": as "resized", with every pixel of `pixels`
//                    set red and updatePixels() in place of background(red);
//                    "trail": a red 100 x 100 rect at the top left in every
//                    frame, never a background, and the read in frame 3
//   SKETCH_DENSITY   "2": pixelDensity(2) in setup(), before the rest
//   SKETCH_SMALLER   set: the window is made 120 x 90 instead
// Other frames draw blue. The run ends with exit() a frame after the one
// that first sees the new size (the resize heard), or in frame 5 without a
// resize; it says so and ends if no resize is heard in 600 frames.
#include <cstdlib>
#include <string>

#include "KeepDriverLoaded.h"
#include "RegionRead.h"
#include "velumo/Velumo.h"
#include "velumo/runtime/SubsystemRegistry.h"

using namespace velumo;

namespace {

std::string saved_to;
int         heard_in = 0; // the first frame that saw the new size

std::string road() {
    const char* value = std::getenv("SKETCH_ROAD");
    return value != nullptr ? value : "";
}

// 240 x 180, or 120 x 90 when SKETCH_SMALLER is set
int new_width() { return std::getenv("SKETCH_SMALLER") != nullptr ? 120 : 240; }

void resize() { set_window_size(new_width(), new_width() * 3 / 4); }

void read_back() {
    loadPixels();
    console("pixel: ", hex(get(50, 50)));
    console("saved: ", saveFrame(saved_to) ? "yes" : "no");
    read_region(saved_to + ".region.png");
    // at density 1 only: asked for density 2 of a window of density 1, the canvas's own array is not its picture's size
    if (g->pixelDensity() != 1) return;
    PImage* image = g->get();
    console("saveImage: ", saveImage(*image, saved_to + ".get.png") ? "yes" : "no");
    delete image;
}

void red_rect(float w, float h) {
    noStroke();
    fill(255, 0, 0);
    rect(0, 0, w, h);
}

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) saved_to = args.front();
}

void settings() {
    const char* renderer = std::getenv("SKETCH_RENDERER");
    size(200, 150, renderer != nullptr && std::string(renderer) == "sdl2d" ? RENDERER_SDL_2D : RENDERER_OPENGL_3_3_CORE);
}

void setup() {
    if (subsystem_graphics->get_renderer_type() != RENDERER_SDL_2D) keep_gl_driver_loaded();
    const char* density = std::getenv("SKETCH_DENSITY");
    if (density != nullptr && std::string(density) == "2") pixelDensity(2);
    if (road() != "setup") return;
    resize();
    background(255, 0, 0);
    read_back();
}

void draw() {
    const std::string way = road();
    if (way == "trail") {
        red_rect(100, 100);
        if (frameCount == 3) read_back();
    } else if (frameCount == 3 && way == "draw") {
        resize();
        background(255, 0, 0);
        read_back();
    } else if (frameCount == 3 && way == "shapes") {
        resize();
        red_rect(240, 180);
        read_back();
    } else if (frameCount == 3 && way == "after") {
        background(255, 0, 0);
        resize();
        read_back();
    } else if (frameCount == 3 && way == "reread") {
        background(0, 0, 255);
        loadPixels();
        resize();
        background(255, 0, 0);
        read_back();
    } else if (heard_in == 0 && width == new_width() && way == "resized") {
        background(255, 0, 0);
        read_back();
    } else if (heard_in == 0 && width == new_width() && way == "pixels") {
        for (size_t i = 0; i < pixels_count; ++i) pixels[i] = color(255, 0, 0);
        updatePixels();
        read_back();
    } else {
        background(0, 0, 255);
        if (frameCount == 2 && (way == "resized" || way == "pixels")) resize();
    }
    if (heard_in == 0 && width == new_width()) heard_in = frameCount;
    if ((way == "trail" && frameCount >= 5) || (heard_in != 0 && frameCount > heard_in)) exit();
    if (frameCount == 600) {
        console("the resize was never heard");
        exit();
    }
}
