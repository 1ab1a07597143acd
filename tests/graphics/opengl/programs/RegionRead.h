#pragma once
// get(0, 0, width, height) as a sketch reads a region of its picture: the
// image's size ("region: <iw>x<ih> for <w>x<h>, <n> red", n the pixels whose
// red byte is full, every pixel of the size asked read by the loop a sketch
// writes), then saveImage() of it into `path` ("region to file: yes" or
// "region to file: no"). An image without pixels says "region: no pixels"
// instead of the loop.
#include <string>

#include "velumo/Velumo.h"

inline void read_region(const std::string& path) {
    using namespace velumo;
    const int w      = static_cast<int>(width);
    const int h      = static_cast<int>(height);
    PImage*   region = get(0, 0, w, h);
    if (region == nullptr) return;
    if (region->pixels == nullptr) {
        console("region: no pixels");
    } else {
        long red = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) red += (region->pixels[y * w + x] & 0xffu) == 0xffu ? 1 : 0;
        }
        console("region: ", static_cast<int>(region->width), "x", static_cast<int>(region->height), " for ", w, "x", h,
                ", ", red, " red");
    }
    console("region to file: ", saveImage(*region, path) ? "yes" : "no");
    delete region;
}
