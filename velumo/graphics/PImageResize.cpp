// PImage::resize: a new owned pixel array of the new size,
// resampled from the old one, and the texture rebuilt from it.
#include <cmath>
#include <new>

#include "velumo/core/Logging.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/ImageResize.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"

namespace velumo {

void PImage::resize(int new_width_arg, int new_height_arg, PGraphics* graphics) {
    if (new_width_arg <= 0 && new_height_arg <= 0) {
        warning("'", "resize", "' :: ", "invalid dimensions for resize: width=", new_width_arg,
                ", height=", new_height_arg, ". one must be greater than 0");
        return;
    }
    const int old_w = static_cast<int>(width);
    const int old_h = static_cast<int>(height);
    if (new_width_arg == old_w && new_height_arg == old_h) return;
    if (pixels == nullptr || width <= 0 || height <= 0) {
        warning("'", "resize", "' :: ", "cannot resize an image with no pixels or zero source dimensions.");
        return;
    }

    // one side given: the other keeps the aspect ratio and may be fractional
    float new_width  = static_cast<float>(new_width_arg);
    float new_height = static_cast<float>(new_height_arg);
    if (new_width_arg <= 0) {
        new_width = static_cast<float>(new_height_arg) / height * width;
    } else if (new_height_arg <= 0) {
        new_height = static_cast<float>(new_width_arg) / width * height;
    }
    // a derived side too large to address (or not finite) cannot be allocated
    if (!(new_width < 2147483520.0f) || !(new_height < 2147483520.0f)) {
        error("'", "resize", "' :: ", "could not allocate pixels for width=", new_width, ", height=", new_height);
        return;
    }
    const int     new_w = static_cast<int>(new_width);
    const int     new_h = static_cast<int>(new_height);
    const int64_t count = new_w > 0 && new_h > 0 ? checked_pixel_count(new_w, new_h) : 0;
    if (count < 0) {
        error("'", "resize", "' :: ", "could not allocate pixels for width=", new_w, ", height=", new_h);
        return;
    }
    // cleared, so that a resample that fails leaves transparent black, not garbage
    auto* resized = new (std::nothrow) PackedColor[static_cast<size_t>(count)]();
    if (resized == nullptr) {
        error("'", "resize", "' :: ", "could not allocate ", count, " pixels");
        return;
    }
    if (new_w > 0 && old_w > 0 && old_h > 0) {
        resample_pixels(pixels, old_w, old_h, 0, resized, new_w, new_h, new_w * 4, resize_filter);
    }
    if (owns_pixels) delete[] pixels;
    pixels      = resized;
    owns_pixels = true;
    width       = new_width;
    height      = new_height;

    if (graphics != nullptr) {
        graphics->release_texture(this);
        graphics->upload_texture(this, pixels, static_cast<int>(width), static_cast<int>(height), 0, 0);
        return;
    }
    PGraphics* current = g.get();
    if (current == nullptr) {
        texture_id = -1;
        return;
    }
    current->release_texture(this);
    if (PGraphics* still = g.get()) {
        still->upload_texture(this, pixels, static_cast<int>(width), static_cast<int>(height), 0, 0);
    }
}

} // namespace velumo
