// A sketch's pixel work on the OpenGL canvases of a running sketch: the
// global loadPixels and updatePixels on the main canvas, get of a region,
// and loadPixels/updatePixels of an offscreen canvas from createGraphics.
// Each check prints one line that the test looks for.
#include <algorithm>
#include <memory>

#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"

using namespace velumo;

namespace {

constexpr PackedColor RED   = 0xff0000ffu;
constexpr PackedColor GREEN = 0xff00ff00u;
constexpr PackedColor BLUE  = 0xffff0000u;

constexpr int W = 64;
constexpr int H = 48;

const char* yes_no(bool value) { return value ? "yes" : "no"; }

// the rows from `first` on painted green
void paint_rows(PackedColor* target, int row_length, int first, int rows) {
    std::fill(target + static_cast<size_t>(first) * row_length, target + static_cast<size_t>(rows) * row_length,
              GREEN);
}

} // namespace

void settings() { size(W, H); }

void setup() { keep_gl_driver_loaded(); }

void draw() {
    // top half red, bottom half blue
    background(BLUE);
    noStroke();
    fill(RED);
    rect(0, 0, W, H / 2);

    loadPixels();
    console("pixels: loadPixels is top-down: ", yes_no(pixels[0] == RED && pixels[W * H - 1] == BLUE));
    paint_rows(pixels, W, H - 8, H);
    updatePixels();
    std::fill(pixels, pixels + pixels_count, 0u);
    loadPixels();
    console("pixels: updatePixels wrote the bottom rows: ",
            yes_no(pixels[(H - 1) * W] == GREEN && pixels[(H - 9) * W] == BLUE && pixels[0] == RED));

    std::unique_ptr<PImage> region(g->get(0, H / 2 - 2, 4, 4));
    console("pixels: get of a region: ",
            yes_no(region->pixels[0] == RED && region->pixels[3 * 4 + 3] == BLUE));

    PGraphics* canvas = createGraphics(32, 24);
    canvas->beginDraw();
    canvas->background(BLUE);
    canvas->noStroke();
    canvas->fill(RED);
    canvas->rect(0, 0, 32, 12);
    canvas->endDraw();
    canvas->loadPixels();
    const bool drawn = canvas->pixels != nullptr && canvas->pixels[0] == RED && canvas->pixels[32 * 24 - 1] == BLUE;
    console("pixels: offscreen canvas loadPixels is top-down: ", yes_no(drawn));
    if (drawn) {
        paint_rows(canvas->pixels, 32, 20, 24);
        canvas->updatePixels();
        std::fill(canvas->pixels, canvas->pixels + 32 * 24, 0u);
        canvas->loadPixels();
        console("pixels: offscreen canvas updatePixels wrote the bottom rows: ",
                yes_no(canvas->pixels[23 * 32] == GREEN && canvas->pixels[19 * 32] == BLUE));
    }
    delete canvas;
    exit();
}
