// A resizable SDL 2-D sketch of 640 x 360 that reads its own picture at the
// start of every frame, before anything else is drawn in it, while the test
// has the window manager drag its window smaller and back. The environment
// says how it reads (RESIZABLE_SKETCH):
//   "pixels"  loadPixels(), then every pixel of `width` x `height` looked at
//             and set red, and updatePixels(): the picture is red whole;
//   "copy"    a copy() of the whole picture one pixel down and right, as a
//             feedback sketch does, then a red square at the top left;
//   "get"     get(0, 0, width, height), every pixel of it looked at, then
//             background(red).
// A read is refused when the canvas logs an error during it. Every refused
// read names its line ("read refused: <line>"); a read of "pixels" or "get"
// whose picture is not the red the frame before left, at the size it had,
// says "read: not the picture, <n> pixels of <w> x <h> not red" (the copy
// is not looked at). Every change of the sketch's size is told ("size: <w>
// x <h>"), and a right click in the window ends the run after a summary,
// "reads: <n> read, <n> refused" (a drag that misses the frame's corner
// presses the left button in the window, which ends nothing).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "velumo/Velumo.h"

using namespace velumo;

namespace {

std::string kind() {
    const char* named = std::getenv("RESIZABLE_SKETCH");
    return named != nullptr ? named : "pixels";
}

std::string errors_logged; // the lines logged since the last look
int         reads = 0, refused = 0;
float       last_width = 0, last_height = 0;

// the lines logged since the last call
std::string take_errors() {
    std::string lines;
    lines.swap(errors_logged);
    return lines;
}

// After a read: refused (with its line) or read; a read at the size the frame before drew red whole gives red.
void judge_read(int not_red) {
    const std::string lines = take_errors();
    if (!lines.empty()) {
        ++refused;
        console("read refused: ", lines);
        return;
    }
    ++reads;
    const bool same_size = width == last_width && height == last_height;
    if (same_size && not_red > 0) {
        console("read: not the picture, ", not_red, " pixels of ", width, " x ", height, " not red");
    }
}

} // namespace

void settings() {
    size(640, 360, RENDERER_SDL_2D);
    resizable = true;
}

void setup() {
    const LogSink errors = error_sink();
    set_error_sink([errors](const std::string& line) {
        errors_logged += line;
        if (errors) {
            errors(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    });
    background(255, 0, 0);
}

void draw() {
    if (width != last_width || height != last_height) console("size: ", width, " x ", height);
    const int         w = static_cast<int>(width), h = static_cast<int>(height);
    const PackedColor red = color(255, 0, 0);
    const std::string way = kind();
    if (way == "copy") {
        copy(0, 0, w, h, 1, 1, w, h);
        judge_read(0);
        noStroke();
        fill(255, 0, 0);
        rect(0, 0, 20, 20);
    } else if (way == "get") {
        PImage* region  = get(0, 0, w, h);
        int     not_red = 0;
        if (region != nullptr && region->pixels != nullptr && region->width == width && region->height == height) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) not_red += region->pixels[y * w + x] != red;
            }
        }
        delete region;
        judge_read(not_red);
        background(255, 0, 0);
    } else {
        loadPixels();
        int not_red = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                not_red += pixels[y * w + x] != red;
                pixels[y * w + x] = red;
            }
        }
        judge_read(not_red);
        updatePixels();
        take_errors(); // the write's lines are not the read's
    }
    last_width  = width;
    last_height = height;
}

void mousePressed() {
    if (mouseButton != 3) return;
    console("reads: ", reads, " read, ", refused, " refused");
    exit();
}
