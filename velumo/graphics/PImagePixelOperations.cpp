// The image's region operations: scaled copy, get, set, mask
// and clear. They work on the pixel array through the image's three seams
// (prepare_pixels, get_density, pixels_changed), so the same code serves a
// PGraphics, whose buffer is density times larger. resize lives in
// PImageResize.cpp, the uploads in PImageUpdate.cpp, blend and filter in
// PImageBlend.cpp and PImageFilter.cpp.
#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/PixelRegion.h"

namespace velumo {

namespace {

// density x (int)size, or -1 when it does not fit an int
int buffer_extent(int density, float size) {
    const int64_t extent = static_cast<int64_t>(density) * static_cast<int64_t>(static_cast<int>(size));
    return extent > INT32_MAX ? -1 : static_cast<int>(extent);
}

// `from`'s rectangle into `into`'s, both arrays prepared
void copy_prepared(PImage& from, PImage& into, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    const int source_density      = from.get_density();
    const int destination_density = into.get_density();
    const int source_w            = buffer_extent(source_density, from.width);
    const int source_h            = buffer_extent(source_density, from.height);
    const int destination_w       = buffer_extent(destination_density, into.width);
    const int destination_h       = buffer_extent(destination_density, into.height);
    if (source_w <= 0 || source_h <= 0 || destination_w <= 0 || destination_h <= 0) return;

    const double s = source_density;
    const double d = destination_density;
    const auto   record = clip_rectangles(source_w, source_h, destination_w, destination_h, sx * s, sy * s, sw * s,
                                          sh * s, dx * d, dy * d, dw * d, dh * d);
    if (!record) return;

    if (&from != &into) {
        copy_scaled(from.pixels, source_w, *record, into.pixels, destination_w, into.resize_filter);
    } else {
        // the source block as it was before the copy, so overlapping blocks read old content
        const size_t block_w = static_cast<size_t>(record->source_width);
        std::vector<PackedColor> block(block_w * static_cast<size_t>(record->source_height));
        for (int row = 0; row < record->source_height; ++row) {
            const PackedColor* source_row = into.pixels + static_cast<ptrdiff_t>(record->source_y + row) * source_w +
                                            record->source_x;
            std::copy(source_row, source_row + block_w, block.data() + row * block_w);
        }
        ClippedRectangles from_block = *record;
        from_block.source_x          = 0;
        from_block.source_y          = 0;
        copy_scaled(block.data(), record->source_width, from_block, into.pixels, destination_w, into.resize_filter);
    }
    into.pixels_changed(record->destination_x, record->destination_y, record->destination_width,
                        record->destination_height);
}

} // namespace

void PImage::copy(PImage* src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    if (src == nullptr) src = this;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
        if (!once_warnings().copy_degenerate.exchange(true)) {
            warning("'", "copy", "' :: ", "degenerate rectangle ( width or height <= 0 ), ignoring");
        }
        return;
    }
    if (!src->prepare_pixels() || !prepare_pixels()) {
        error("'", "copy", "' :: ", "pixel buffer not initialized");
        return;
    }
    copy_prepared(*src, *this, sx, sy, sw, sh, dx, dy, dw, dh);
}

// A picture that cannot be read (its read said why) gives an image of the size asked, zeroed and marked as holding
// no picture: a loop over that size reads it, and saveImage() refuses it. Filled from the array it would hold
// whatever the array held, and be saved as if it were the picture.
PImage* PImage::get(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        if (!once_warnings().get_degenerate.exchange(true)) {
            warning("'", "get", "' :: ", "degenerate rectangle ( width or height <= 0 ), returning empty image");
        }
        return new PImage();
    }
    if (!prepare_pixels()) {
        error("'", "get", "' :: ", "the picture could not be read, returning an image of the size asked without it");
        auto* unread        = new PImage(w, h);
        unread->read_refused = true;
        return unread;
    }
    auto* region = new PImage(w, h);
    if (region->pixels != nullptr) copy_prepared(*this, *region, x, y, w, h, 0, 0, w, h);
    region->read_refused = read_refused; // a part of an image that holds no picture holds none either
    return region;
}

void PImage::set(int x, int y, PImage* src) {
    if (src == nullptr) {
        warning("'", "set", "' :: ", "source image is null ( note: `set(x, y, 0)` resolves to this overload )");
        return;
    }
    const int w = static_cast<int>(src->width);
    const int h = static_cast<int>(src->height);
    if (w < 1 || h < 1) return;
    copy(src, 0, 0, w, h, x, y, w, h);
}

void PImage::mask(const PImage* mask_image) {
    if (mask_image == nullptr) {
        error("'", "mask", "' :: ", "mask image is null");
        return;
    }
    // preparing a graphics' buffer makes it current: a read, not a change of the mask
    auto* mask_source = const_cast<PImage*>(mask_image);
    if (!mask_source->prepare_pixels() || !prepare_pixels()) {
        error("'", "mask", "' :: ", "pixel buffer not initialized");
        return;
    }
    const int mask_density = mask_source->get_density();
    const int own_density  = get_density();
    const int mask_w       = buffer_extent(mask_density, mask_source->width);
    const int mask_h       = buffer_extent(mask_density, mask_source->height);
    const int own_w        = buffer_extent(own_density, width);
    const int own_h        = buffer_extent(own_density, height);
    if (mask_w != own_w || mask_h != own_h) {
        error("'", "mask", "' :: ", "mask dimensions (", mask_w, "x", mask_h, ") must match image dimensions (", own_w,
              "x", own_h, ")");
        return;
    }
    if (own_w <= 0 || own_h <= 0) return;
    const size_t count = static_cast<size_t>(own_w) * static_cast<size_t>(own_h);
    for (size_t i = 0; i < count; ++i) {
        const PackedColor alpha = (mask_source->pixels[i] >> 16) & 0xFFu; // the mask's blue byte
        pixels[i]               = (pixels[i] & 0x00FFFFFFu) | (alpha << 24);
    }
    pixels_changed(0, 0, own_w, own_h);
}

void PImage::mask(const std::vector<PackedColor>& mask_pixels) {
    const int     density = get_density();
    const int64_t own_w   = static_cast<int64_t>(density) * static_cast<int>(width);
    const int64_t own_h   = static_cast<int64_t>(density) * static_cast<int>(height);
    const int64_t count   = own_w > 0 && own_h > 0 ? own_w * own_h : 0;
    if (static_cast<int64_t>(mask_pixels.size()) != count) {
        error("'", "mask", "' :: ", "mask length (", mask_pixels.size(), ") must match image length (", count, ")");
        return;
    }
    // a temporary image borrows the vector's data (owns false) and frees nothing
    PImage borrowed;
    borrowed.init(const_cast<PackedColor*>(mask_pixels.data()), static_cast<int>(own_w), static_cast<int>(own_h),
                  false);
    mask(&borrowed);
}

void PImage::clear(PGraphics* graphics, PackedColor color) {
    if (pixels == nullptr) {
        error("'", "clear", "' :: ", "pixel array not initialized");
        return;
    }
    std::fill(pixels, pixels + pixel_count(), color);
    if (graphics != nullptr) {
        graphics->upload_texture(this, pixels, static_cast<int>(width), static_cast<int>(height), 0, 0);
    }
}

} // namespace velumo
