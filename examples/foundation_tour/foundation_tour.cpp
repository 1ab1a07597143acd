// A headless tour of the framework's foundation: the three log levels, colour
// packing, seeded random numbers, noise and number formatting. No size(), so
// no window: setup() prints, the first draw() ends the run.
#include "velumo/Velumo.h"

using namespace velumo;

void setup() {
    console("Velumo foundation tour");
    warning("a warning looks like this");
    error("an error looks like this");

    const PackedColor orange = color(255, 128, 0);
    console("orange packs to ", hex(orange), " (0xAABBGGRR)");
    float hue, saturation, brightness;
    rgb_to_hsb(color_red(orange), color_green(orange), color_blue(orange), hue, saturation, brightness);
    console("  hue ", nf(hue, 1), ", saturation ", nf(saturation, 2), ", brightness ", nf(brightness, 2));

    randomSeed(42);
    console_begin("five random numbers after randomSeed(42): ");
    for (int i = 0; i < 5; ++i) console_append(nf(random(100.0f), 3, 2), i < 4 ? ", " : "");
    console_append("\n");

    console_begin("noise along x: ");
    for (int i = 0; i < 8; ++i) console_append(nfSigned(noise(i * 0.35f), 1, 3), i < 7 ? " " : "");
    console_append("\n");
}

void draw() { exit(); }
