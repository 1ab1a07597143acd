// Drawing without naming a graphics object: the global functions act on the
// main graphics `g`. One frame draws shapes, text and a few debug lines,
// reads back where a transformed point lands and writes and reads one
// sketch pixel, then quits. Colour values made before `setup()` need no `g`.
#include "velumo/Velumo.h"

using namespace velumo;

namespace {
const PackedColor early_orange = color(255, 128, 0); // no `g` yet: plain bytes
}

void settings() {
    size(320, 240);
}

void setup() {
    console("global drawing: orange before setup has red ", int(early_orange & 0xFF));
    colorMode(RGB, 1.0f);
    console("global drawing: color(1.0, 0.5, 0) in colour mode 1 has green ", int((color(1.0, 0.5, 0) >> 8) & 0xFF));
    colorMode(RGB, 255.0f);
}

void draw() {
    background(32);
    fill(early_orange);
    stroke(255);
    strokeWeight(2);
    rectMode(CENTER);
    rect(width / 2, height / 2, 80, 40);
    ellipse(40, 40, 30, 30);

    pushMatrix();
    translate(100, 50);
    console("global drawing: (0, 0) after translate(100, 50) lands at x ", screenX(0, 0), ", y ", screenY(0, 0));
    popMatrix();

    text_builtin("velumo", 8, 220);
    logo(8, 8, 2);
    debug_text_begin(200, 8);
    debug_text("frame", std::to_string(frameCount));
    debug_text("size", std::to_string(int(width)) + "x" + std::to_string(int(height)));
    debug_text_draw();

    set(5, 6, color(10, 20, 30));
    console("global drawing: pixel (5, 6) reads back blue ", int((get(5, 6) >> 16) & 0xFF));
    exit();
}
