// The framework at work in one window: every shape mode, strokes with each
// join and cap, an arc in each mode, an image, text and motion, drawn by the
// default OpenGL renderer.
//
// Options: --seconds=N quits after N seconds, --screenshot=PATH saves the
// last frame there first and prints the path (scripts/run uses both when
// there is no display and the showcase runs on a virtual one).
#include <cmath>
#include <string>
#include <vector>

#include "velumo/Velumo.h"

using namespace velumo;

namespace {

double      seconds_to_run = 0.0; // 0: until the window is closed
std::string screenshot_path;
PImage*     gradient = nullptr;
PFont*      font     = nullptr;
int64_t     start_ms = 0;

bool option(const std::string& argument, const std::string& name, std::string& value) {
    const std::string prefix = "--" + name + "=";
    if (argument.rfind(prefix, 0) != 0) return false;
    value = argument.substr(prefix.size());
    return true;
}

void label(const std::string& text_value, float x, float y) {
    fill(200);
    text(text_value, x, y);
}

void shape_modes(float x, float y) {
    const int   kinds[] = {POINTS, LINES, TRIANGLES, TRIANGLE_STRIP, TRIANGLE_FAN, QUADS, QUAD_STRIP, POLYGON};
    const char* names[] = {"points", "lines", "triangles", "strip", "fan", "quads", "quad strip", "polygon"};
    for (int i = 0; i < 8; ++i) {
        const float left = x + i * 110.0f;
        stroke(255);
        strokeWeight(i < 2 ? 4.0f : 1.5f);
        fill(60 + i * 24, 140, 255 - i * 24);
        beginShape(kinds[i]);
        if (kinds[i] == POLYGON) {
            // a concave star
            for (int k = 0; k < 10; ++k) {
                const float a = 3.14159265f * k / 5.0f, r = (k % 2) ? 18.0f : 42.0f;
                vertex(left + 45 + r * std::cos(a), y + 45 + r * std::sin(a));
            }
        } else if (kinds[i] == TRIANGLE_FAN) {
            vertex(left + 45, y + 45);
            for (int k = 0; k <= 6; ++k) {
                const float a = 3.14159265f * k / 6.0f;
                vertex(left + 45 + 40 * std::cos(a), y + 45 - 40 * std::sin(a));
            }
        } else {
            // eight points in two rows, zig-zag: the order the strips and the
            // lists of lines and triangles take; QUADS wants each quad's corners
            // going around, so it swaps the last two of every four
            const bool quads = kinds[i] == QUADS;
            for (int n = 0; n < 8; ++n) {
                const int k = quads && n % 4 >= 2 ? n ^ 1 : n;
                vertex(left + 10 + (k / 2) * 25.0f, y + 10 + (k % 2) * 70.0f + (k % 3) * 4.0f);
            }
        }
        endShape(kinds[i] == POLYGON);
        label(names[i], left + 5, y + 110);
    }
}

void strokes(float x, float y) {
    const int   joins[]  = {STROKE_JOIN_MITER, STROKE_JOIN_BEVEL, STROKE_JOIN_ROUND};
    const int   caps[]   = {STROKE_CAP_BUTT, STROKE_CAP_SQUARE, STROKE_CAP_ROUND};
    const char* labels[] = {"miter, butt", "bevel, square", "round, round"};
    for (int i = 0; i < 3; ++i) {
        const float left = x + i * 150.0f;
        noFill();
        stroke(255, 200, 60);
        strokeWeight(12);
        strokeJoin(joins[i]);
        strokeCap(caps[i]);
        beginShape(LINE_STRIP);
        vertex(left + 10, y + 70);
        vertex(left + 50, y + 10);
        vertex(left + 90, y + 70);
        vertex(left + 120, y + 30);
        endShape();
        label(labels[i], left + 10, y + 100);
    }
    strokeCap(STROKE_CAP_BUTT);
    strokeJoin(STROKE_JOIN_BEVEL);
}

void arcs(float x, float y) {
    const int   modes[] = {OPEN, CHORD, PIE};
    const char* names[] = {"open", "chord", "pie"};
    for (int i = 0; i < 3; ++i) {
        stroke(255);
        strokeWeight(3);
        fill(220, 80, 120);
        arc(modes[i], x + 50 + i * 100.0f, y + 45, 80, 80, 0.3f, 4.6f);
        label(names[i], x + 30 + i * 100.0f, y + 110);
    }
}

void motion(float x, float y, float t) {
    pushMatrix();
    translate(x + 80, y + 60);
    rotate(t);
    noStroke();
    for (int i = 0; i < 6; ++i) {
        rotate(3.14159265f / 3.0f);
        fill(80 + i * 30, 255 - i * 30, 160);
        rect(20, -8, 40, 16);
    }
    popMatrix();
    noStroke();
    fill(255, 255, 255, 180);
    ellipse(x + 80 + 60 * std::cos(t * 1.7f), y + 60 + 40 * std::sin(t * 2.3f), 20, 20);
}

} // namespace

void arguments(const std::vector<std::string>& args) {
    for (const std::string& argument : args) {
        std::string value;
        if (option(argument, "seconds", value)) seconds_to_run = std::atof(value.c_str());
        if (option(argument, "screenshot", value)) screenshot_path = value;
    }
}

void settings() {
    size(960, 540);
}

void setup() {
    gradient = new PImage(96, 96);
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 96; ++x) {
            gradient->pixels[y * 96 + x] = 0xff000000u | (static_cast<uint32_t>(x * 255 / 95) << 16) |
                                           (static_cast<uint32_t>(y * 255 / 95) << 8) | 0x40u;
        }
    }
    font = loadFont(std::string(VELUMO_BUILD_DIR) + "/data/fonts/JetBrainsMono-Regular.ttf", 16.0f);
    if (font != nullptr) textFont(font);
    start_ms = millis();
}

void draw() {
    const float t = static_cast<float>(millis() - start_ms) / 1000.0f;
    background(24, 26, 32);
    shape_modes(20, 20);
    strokes(20, 170);
    arcs(500, 170);
    image(gradient, 20, 320);
    label("an image", 20, 440);
    motion(180, 310, t);
    fill(255);
    textSize(28);
    text("velumo", 500, 360);
    textSize(16);
    label("creative coding with OpenGL 3.3", 500, 390);
    label("frame " + std::to_string(frameCount), 500, 420);

    if (seconds_to_run > 0.0 && t >= seconds_to_run) {
        if (!screenshot_path.empty() && saveFrame(screenshot_path)) {
            console("showcase: screenshot saved to ", screenshot_path);
        }
        exit();
    }
}

void shutdown() {
    delete gradient;
    delete font;
    gradient = nullptr;
    font     = nullptr;
}
