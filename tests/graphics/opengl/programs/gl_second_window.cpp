// A second window that mirrors the main canvas: each frame the main canvas
// is drawn as an image into the window's canvas. After frame 3 both are read
// back (the window from its own front buffer), on frame 5 the window is
// closed, and the run goes on without it.
#include <glad/gl.h>

#include <SDL2/SDL.h>

#include <unistd.h>

#include <vector>

#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/SubsystemRegistry.h"

using namespace velumo;

namespace {

PWindow* mirror = nullptr;

uint32_t front_buffer_centre(PWindow& w) {
    uint8_t rgba[4] = {0, 0, 0, 0};
    SDL_GL_MakeCurrent(w.window, w.context);
    glReadBuffer(GL_FRONT);
    glReadPixels(w.pixel_width / 2, w.pixel_height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glReadBuffer(GL_BACK);
    SDL_GL_MakeCurrent(get_sdl_window(), subsystem_graphics->get_renderer());
    return rgba[0] | (rgba[1] << 8) | (rgba[2] << 16) | (static_cast<uint32_t>(rgba[3]) << 24);
}

const char* yes_no(bool value) { return value ? "yes" : "no"; }

} // namespace

void settings() { size(160, 120); }

void setup() {
    keep_gl_driver_loaded();
    mirror = createWindow(160, 120, "mirror");
    console("second window: created ", yes_no(mirror != nullptr), ", own context ",
            yes_no(mirror != nullptr && mirror->context != nullptr));
    if (mirror == nullptr) {
        exit();
        return;
    }
    // a place of its own: tests run side by side on one X server, and the
    // front buffer reads back what the server shows there
    const unsigned spot = static_cast<unsigned>(getpid()) * 2654435761u;
    mirror->setPosition(static_cast<int>(spot % 1600u), static_cast<int>((spot >> 12) % 800u));
}

void draw() {
    background(20);
    noStroke();
    fill(255, 0, 0);
    rect(40, 30, 80, 60);
    if (mirror != nullptr) mirror->canvas->image(g.get(), 0, 0, 160, 120);
    if (frameCount == 5 && mirror != nullptr) {
        mirror->close(); // destroyed after this frame's presentation: forget it now
        mirror = nullptr;
    }
    if (frameCount == 6) console("second window: windows after closing ", getWindows().size());
    if (frameCount == 8) exit();
}

void post() {
    if (frameCount != 3 || mirror == nullptr) return;
    auto& canvas = *static_cast<PGraphicsOpenGL_3*>(g.get());
    std::vector<PackedColor> main_pixels(160 * 120, 0u);
    canvas.download_colorbuffer(main_pixels.data(), 160, 120, true, 160.0f, 120.0f);
    const uint32_t window_centre = front_buffer_centre(*mirror);
    console("second window: main centre is red ", yes_no(main_pixels[60 * 160 + 80] == 0xff0000ffu));
    console("second window: window centre is red ", yes_no((window_centre & 0xffffffu) == 0x0000ffu));
}
