// A resizable window grown from 200 x 150 to 320 x 240 on frame 1: the main
// canvas follows at the next frames, and drawing reaches its new corner.
#include <vector>

#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"

using namespace velumo;

namespace {
bool resized = false;
} // namespace

void settings() {
    size(200, 150);
    resizable = true;
}

void setup() { keep_gl_driver_loaded(); }

void draw() {
    background(0, 0, 255);
    if (frameCount == 1) set_window_size(320, 240);
    auto& canvas = *static_cast<PGraphicsOpenGL_3*>(g.get());
    if (!resized && canvas.framebuffer_width == 320) {
        resized = true;
        console("resize: graphics ", width, " x ", height, ", framebuffer ", canvas.framebuffer_width, " x ",
                canvas.framebuffer_height);
        std::vector<PackedColor> pixels(320 * 240, 0u);
        canvas.download_colorbuffer(pixels.data(), true, width, height);
        console("resize: far corner is blue: ", pixels[239 * 320 + 319] == 0xffff0000u ? "yes" : "no");
        exit();
    }
    if (frameCount == 60) {
        console("resize: the canvas did not follow the window");
        exit();
    }
}
