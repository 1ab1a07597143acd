// The global pixel functions' work on a graphics object; see
// SketchPixelTransfer.h.
#include "velumo/graphics/SketchPixelTransfer.h"

#include <cstdint>
#include <mutex>
#include <utility>

#include "velumo/core/Logging.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

// the entry of (x, y) in an array of w x h entries (row length w) holding
// `count` entries, or -1 when (x, y) lies outside
int64_t index_of(int x, int y, int w, int h, size_t count) {
    if (x < 0 || y < 0 || x >= w || y >= h) return -1;
    const int64_t index = static_cast<int64_t>(y) * w + x;
    return static_cast<uint64_t>(index) < count ? index : -1;
}

int sketch_side(float size) { return size >= 1.0f && size < 2147483520.0f ? static_cast<int>(size) : 0; }

// Below density 2 the sketch's array is the canvas's own while the two have one size; while a fullscreen switch
// has given the sketch another, it is the sketch's own, as from density 2 on.
bool pixels_are_the_canvas(PGraphics* graphics, const SketchPixels& sketch) {
    return graphics->pixelDensity() < 2 && sketch_side(graphics->width) == sketch_side(sketch.width) &&
           sketch_side(graphics->height) == sketch_side(sketch.height);
}

// Whether `key` is another than the one said last of its kind (remembered from here on); a default key ends the
// one said. A refusal a sketch meets in every frame of a state is said once for that state.
template <class Key>
bool first_said(const Key& key) {
    static std::mutex                 lock;
    static Key                        said{};
    const std::lock_guard<std::mutex> hold(lock);
    if (said == key) return false;
    said = key;
    return true;
}

// The gap between a size change and the canvas taking it is no fault of the sketch's, and a pixel sketch meets it
// in every frame of it: the refusal is said once a gap, as a note. A transfer that goes through ends the gap.
struct SizeGap {
    int canvas_width = 0, canvas_height = 0, sketch_width = 0, sketch_height = 0;
    bool operator==(const SizeGap&) const = default;
};

// A canvas left at the window's density under a sketch that asked for more (pixelDensity(2) on a window of density
// 1) has no room for the scaled array: said once for each pair of sizes, as a warning. A scaled write that goes
// through ends it.
using ScaledSizes = std::pair<uint64_t, uint64_t>; // the canvas's buffer, the scaled array

// the checks shared by updatePixels and loadPixels; false when reported
bool transfer_possible(PGraphics* graphics, const SketchPixels& sketch) {
    if (graphics->pixels == nullptr || sketch.pixels == nullptr) {
        error("pixels is null, cannot access pixel buffer.");
        return false;
    }
    const uint64_t product = static_cast<uint64_t>(sketch_side(sketch.width)) * sketch_side(sketch.height);
    if (sketch.count != product || sketch.count == 0) {
        error("pixel buffer size (", sketch.count, ") does not match the surface size (", product, "). skipping.");
        return false;
    }
    // a fullscreen switch gives the sketch its size before the window, and the canvas, take it
    const SizeGap gap{sketch_side(graphics->width), sketch_side(graphics->height), sketch_side(sketch.width),
                      sketch_side(sketch.height)};
    if (gap.canvas_width != gap.sketch_width || gap.canvas_height != gap.sketch_height) {
        if (first_said(gap)) {
            console("the canvas (", gap.canvas_width, "x", gap.canvas_height, ") does not have the sketch's size (",
                    gap.sketch_width, "x", gap.sketch_height, ") until it takes the window's new size. skipping.");
        }
        return false;
    }
    first_said(SizeGap{});
    return true;
}

} // namespace

PackedColor sketch_pixel_get(PGraphics* graphics, const SketchPixels& sketch, int x, int y) {
    if (graphics == nullptr) return 0;
    if (pixels_are_the_canvas(graphics, sketch)) {
        if (graphics->pixels == nullptr) return 0;
        const int     w     = static_cast<int>(graphics->width);
        const int     h     = static_cast<int>(graphics->height);
        const int64_t index = index_of(x, y, w, h, static_cast<size_t>(w > 0 && h > 0 ? int64_t{w} * h : 0));
        return index < 0 ? 0 : graphics->pixels[index];
    }
    if (sketch.pixels == nullptr) {
        error("'", "get", "' :: ", "pixels is null, cannot get pixel.");
        return 0;
    }
    const int64_t index = index_of(x, y, sketch_side(sketch.width), sketch_side(sketch.height), sketch.count);
    return index < 0 ? 0 : sketch.pixels[index];
}

void sketch_pixel_set(PGraphics* graphics, const SketchPixels& sketch, int x, int y, PackedColor color) {
    if (graphics == nullptr) return;
    if (pixels_are_the_canvas(graphics, sketch)) {
        if (graphics->pixels == nullptr) return;
        const int     w     = static_cast<int>(graphics->width);
        const int     h     = static_cast<int>(graphics->height);
        const int64_t index = index_of(x, y, w, h, static_cast<size_t>(w > 0 && h > 0 ? int64_t{w} * h : 0));
        if (index >= 0) graphics->pixels[index] = color;
        return;
    }
    if (sketch.pixels == nullptr) {
        error("'", "set", "' :: ", "pixels is null, cannot set pixel.");
        return;
    }
    const int64_t index = index_of(x, y, sketch_side(sketch.width), sketch_side(sketch.height), sketch.count);
    if (index >= 0) sketch.pixels[index] = color;
}

void sketch_pixels_update(PGraphics* graphics, const SketchPixels& sketch, bool scale_up) {
    if (graphics == nullptr) return;
    if (!transfer_possible(graphics, sketch)) return;
    const int density = graphics->pixelDensity();
    if (scale_up && density >= 2) {
        const int64_t w           = sketch_side(sketch.width);
        const int64_t h           = sketch_side(sketch.height);
        const int64_t row         = w * density;
        const int64_t destination = row * h * density;
        // the image part's buffer must hold the scaled sketch before anything is written
        if (graphics->pixel_buffer_count != static_cast<uint64_t>(destination)) {
            if (first_said(ScaledSizes{graphics->pixel_buffer_count, static_cast<uint64_t>(destination)})) {
                warning("pixel buffer size (", graphics->pixel_buffer_count, ") does not match the surface size (",
                        destination, "). skipping.");
            }
            return;
        }
        first_said(ScaledSizes{});
        for (int64_t y = 0; y < h; ++y) {
            for (int64_t x = 0; x < w; ++x) {
                const PackedColor colour = sketch.pixels[y * w + x];
                for (int64_t j = 0; j < density; ++j) {
                    PackedColor* block_row = graphics->pixels + (y * density + j) * row + x * density;
                    for (int64_t i = 0; i < density; ++i) block_row[i] = colour;
                }
            }
        }
    }
    graphics->upload_colorbuffer(graphics->pixels);
}

void sketch_pixels_load(PGraphics* graphics, const SketchPixels& sketch, bool scale_down, bool logical_size) {
    if (graphics == nullptr) return;
    if (!transfer_possible(graphics, sketch)) return;
    graphics->flush();
    graphics->forget_last_read();
    if (graphics->pixelDensity() >= 2 && scale_down) {
        graphics->download_colorbuffer(sketch.pixels, sketch_side(sketch.width), sketch_side(sketch.height),
                                       logical_size, sketch.width, sketch.height);
        return;
    }
    graphics->download_colorbuffer(graphics->pixels, logical_size, sketch.width, sketch.height);
}

} // namespace velumo
