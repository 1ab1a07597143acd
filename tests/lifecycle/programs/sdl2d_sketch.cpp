// A sketch that selects the SDL 2D renderer in size(), draws a filled
// rectangle, a triangle and a line over a background, and reads its own
// frame back from the SDL renderer before ending the run. The frame is
// flushed by hand so that the shapes are in the target when it is read.
#include <SDL2/SDL.h>

#include "velumo/Velumo.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace {

void report_pixel(SDL_Renderer* renderer, int x, int y) {
    SDL_Rect rect{x, y, 1, 1};
    uint8_t  bytes[4]{};
    if (SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_ABGR8888, bytes, 4) != 0) {
        velumo::console("sdl2d sketch: reading pixel failed: ", SDL_GetError());
        return;
    }
    velumo::console("sdl2d sketch: pixel (", x, ", ", y, ") is ", int(bytes[0]), " ", int(bytes[1]), " ",
                    int(bytes[2]));
}

bool is_yellow(SDL_Renderer* renderer, int x, int y) {
    SDL_Rect rect{x, y, 1, 1};
    uint8_t  bytes[4]{};
    SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_ABGR8888, bytes, 4);
    return bytes[0] == 255 && bytes[1] == 255 && bytes[2] == 0;
}

} // namespace

void settings() { velumo::size(160, 120, velumo::RENDERER_SDL_2D); }

void setup() { velumo::console("sdl2d sketch: graphics is ", velumo::g->name()); }

void draw() {
    velumo::background(0, 0, 64);
    velumo::noStroke();
    velumo::fill(255, 0, 0);
    velumo::rect(10, 10, 40, 30);
    velumo::fill(0, 255, 0);
    velumo::triangle(100, 10, 150, 10, 150, 60);
    velumo::stroke(255, 255, 0);
    velumo::line(10.5f, 100.5f, 150.5f, 100.5f);
    velumo::g->flush();

    SDL_Renderer* renderer = SDL_GetRenderer(velumo::get_sdl_window());
    report_pixel(renderer, 30, 25);  // inside the rectangle
    report_pixel(renderer, 145, 20); // inside the triangle
    report_pixel(renderer, 105, 50); // below the triangle's hypotenuse
    report_pixel(renderer, 80, 70);  // background
    // a one-pixel line on a half-pixel row may land on either neighbour
    int line_rows = 0;
    for (int y = 95; y < 106; ++y) line_rows += is_yellow(renderer, 80, y) ? 1 : 0;
    velumo::console("sdl2d sketch: the line crosses column 80 in ", line_rows, " row(s)");
    velumo::exit();
}
