// The 3-D canvas's depth test as a sketch meets it, through the one header a
// sketch includes (which must declare `hint`): a far opaque square drawn
// after a near one stays hidden behind it in frame 0, and covers it in
// frame 1, after `hint(DISABLE_DEPTH_TEST)`. Each check prints one line.
#include "KeepDriverLoaded.h"
#include "velumo/Velumo.h"

using namespace velumo;

namespace {

constexpr int         W    = 64;
constexpr int         H    = 48;
constexpr PackedColor RED  = 0xff0000ffu;
constexpr PackedColor BLUE = 0xffff0000u;

const char* yes_no(bool value) { return value ? "yes" : "no"; }

// a red square near the eye, then a blue one far behind it that covers more
PackedColor centre_after_near_then_far() {
    background(0);
    noStroke();
    rectMode(CENTER);
    pushMatrix();
    translate(W / 2.0f, H / 2.0f, 20);
    fill(RED);
    rect(0, 0, 16, 16);
    popMatrix();
    pushMatrix();
    translate(W / 2.0f, H / 2.0f, -60);
    fill(BLUE);
    rect(0, 0, 48, 48);
    popMatrix();
    loadPixels();
    return pixels[(H / 2) * W + W / 2];
}

} // namespace

void settings() { size(W, H, RENDERER_3D); }

void setup() { keep_gl_driver_loaded(); }

void draw() {
    const PackedColor centre = centre_after_near_then_far();
    if (frameCount == 0) {
        console("depth: the far square stays behind the near one: ", yes_no(centre == RED));
        hint(DISABLE_DEPTH_TEST);
        return;
    }
    console("depth: after hint(DISABLE_DEPTH_TEST) the far square covers the near one: ", yes_no(centre == BLUE));
    exit();
}
