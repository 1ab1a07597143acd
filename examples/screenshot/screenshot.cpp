// A window drawn with the default OpenGL renderer: a rectangle, an ellipse,
// stroked lines meeting in a join, an image and text, saved as a PNG through
// read-back. The first argument names the file (screenshot.png by default,
// a relative name beside the program); the sketch prints the full path and
// quits.
//
// The layout is fixed (see the constants) so that a test can check the
// picture against the same shapes computed on the CPU.
#include <string>
#include <vector>

#include "velumo/Velumo.h"

using namespace velumo;

namespace {

std::string target = "screenshot.png";
PImage*     checker = nullptr;
PFont*      font    = nullptr;

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) target = args[0];
}

void settings() {
    size(240, 160);
}

void setup() {
    // 32 x 32 black and white squares of 8 pixels
    checker = new PImage(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) checker->pixels[y * 32 + x] = ((x / 8 + y / 8) % 2) ? 0xffffffffu : 0xff000000u;
    }
    font = loadFont(std::string(VELUMO_BUILD_DIR) + "/data/fonts/JetBrainsMono-Regular.ttf", 18.0f);
    if (font != nullptr) textFont(font);
}

void draw() {
    background(30);
    noStroke();
    fill(255, 0, 0);
    rect(20, 20, 60, 40);
    fill(0, 255, 0);
    ellipse(150, 40, 60, 40);

    noFill();
    stroke(255);
    strokeWeight(4);
    strokeJoin(STROKE_JOIN_MITER);
    beginShape(LINE_STRIP);
    vertex(20, 80);
    vertex(100, 80);
    vertex(60, 120);
    endShape();

    image(checker, 180, 90);

    noStroke();
    fill(255, 255, 0);
    text("velumo", 20, 150);

    // a relative name goes beside the program: say where
    if (saveFrame(target)) console("screenshot saved to ", resolve_path(target));
    exit();
}

void shutdown() {
    delete checker;
    delete font;
    checker = nullptr;
    font    = nullptr;
}
