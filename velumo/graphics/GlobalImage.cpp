// Image-part functions on `g`; see GlobalImage.h.
#include "velumo/graphics/GlobalImage.h"

#include "velumo/core/Logging.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

// g as an image, or null after reporting the call that needed it
PImage* image_part_or_report(const char* name) {
    // Callers test the returned pointer, so the null check on `g` and its log line are written
    // once for the whole group.
    PGraphics* graphics = g.get();
    if (graphics == nullptr) {
        error("'", name, "' :: ", "graphics is null.");
        return nullptr;
    }
    // Converts implicitly to the PImage base, which needs the full class from PGraphics.h. Callers
    // then see the PImage members alone, not overloads that PGraphics may add.
    return graphics;
}

} // namespace

void copy(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    if (PImage* image = image_part_or_report("copy")) image->copy(source, sx, sy, sw, sh, dx, dy, dw, dh);
}
// The null source stands for `g` itself. Going through the nine-argument form keeps the check
// there, so a missing `g` is logged once.
void copy(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    copy(nullptr, sx, sy, sw, sh, dx, dy, dw, dh);
}
void blend(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode) {
    if (PImage* image = image_part_or_report("blend")) image->blend(source, sx, sy, sw, sh, dx, dy, dw, dh, mode);
}
void blend(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode) {
    blend(nullptr, sx, sy, sw, sh, dx, dy, dw, dh, mode);
}
// Both filter overloads report the same name, so the log does not tell which one was called.
void filter(int mode) {
    if (PImage* image = image_part_or_report("filter")) image->filter(mode);
}
void filter(int mode, float parameter) {
    if (PImage* image = image_part_or_report("filter")) image->filter(mode, parameter);
}
void mask(const PImage* mask_image) {
    if (PImage* image = image_part_or_report("mask")) image->mask(mask_image);
}
void mask(const std::vector<PackedColor>& values) {
    if (PImage* image = image_part_or_report("mask")) image->mask(values);
}
// Null means that `g` was missing, so test the result before using it.
PImage* get(int x, int y, int w, int h) {
    PImage* image = image_part_or_report("get");
    return image != nullptr ? image->get(x, y, w, h) : nullptr;
}
// A null source is not caught here; it goes on to PImage::set unchanged.
void set(int x, int y, PImage* source) {
    if (PImage* image = image_part_or_report("set")) image->set(x, y, source);
}

} // namespace velumo
