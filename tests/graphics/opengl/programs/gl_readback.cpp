// The main canvas read back in a running sketch: synchronously and one frame
// late through pixel-pack buffers. Frame 0 is red, frame 1 blue; the second
// asynchronous read must hand back frame 0's red picture.
#include <vector>

#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"

using namespace velumo;

namespace {

std::vector<PackedColor> first_sync;

// through the canvas's own slot, as the graphics core reaches it
std::vector<PackedColor> read(bool synchronous) {
    PGraphics& canvas = *g;
    std::vector<PackedColor> pixels(static_cast<size_t>(canvas.framebuffer_width) * canvas.framebuffer_height, 0u);
    canvas.download_colorbuffer(pixels.data(), synchronous, canvas.width, canvas.height);
    return pixels;
}

const char* yes_no(bool value) { return value ? "yes" : "no"; }

} // namespace

void settings() { size(64, 48); }

void setup() { keep_gl_driver_loaded(); }

void draw() {
    background(frameCount == 0 ? color(255, 0, 0) : color(0, 0, 255));
    fill(255);
    rect(8, 8, 16, 16);
    if (frameCount == 0) {
        first_sync              = read(true);
        const auto first_async = read(false);
        console("readback: top left of frame 0 is red: ", yes_no(first_sync[0] == 0xff0000ffu));
        console("readback: first asynchronous read is the current picture: ", yes_no(first_async == first_sync));
        return;
    }
    const auto second_async = read(false);
    const auto second_sync  = read(true);
    console("readback: second asynchronous read is the picture before: ", yes_no(second_async == first_sync));
    console("readback: synchronous read of frame 1 is blue: ", yes_no(second_sync[0] == 0xffff0000u));
    console("readback: white square at (10, 10): ", yes_no(second_sync[10 * 64 + 10] == 0xffffffffu));
    exit();
}
