// The image's block updates and texture uploads: update writes
// a block into the pixels and uploads that region; updatePixels uploads the
// whole array or one region. Both use the image's logical size, without the
// pixel density.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/PixelRegion.h"

namespace velumo {

void PImage::update(PGraphics* graphics, const PackedColor* block, int w, int h, int x, int y) {
    if (block == nullptr) {
        error("invalid pixel data");
        return;
    }
    if (pixels == nullptr) {
        error("pixel array not initialized");
        return;
    }
    const int image_w = static_cast<int>(width);
    const int image_h = static_cast<int>(height);
    // in 64 bits, so that a large block cannot wrap into the bounds
    if (x < 0 || y < 0 || static_cast<int64_t>(x) + w > image_w || static_cast<int64_t>(y) + h > image_h) {
        error("subregion is out of bounds");
        return;
    }
    if (w > 0 && h > 0) {
        for (int j = 0; j < h; ++j) {
            const PackedColor* from = block + static_cast<ptrdiff_t>(j) * w;
            std::copy(from, from + w, pixels + static_cast<ptrdiff_t>(y + j) * image_w + x);
        }
    }
    if (graphics != nullptr) graphics->upload_texture(this, pixels, w, h, x, y);
}

void PImage::update(PGraphics* graphics, const PackedColor* block) {
    update(graphics, block, static_cast<int>(width), static_cast<int>(height), 0, 0);
}

void PImage::update(PGraphics* graphics, const float* block, int w, int h, int x, int y) {
    if (!once_warnings().update_float_format.exchange(true)) {
        warning("'", "update_f", "' :: ",
                "PImage::update() might mix up colors due to different color formats ( RGBA <-> ABGR )");
    }
    // a negative size converts nothing; the packed form then reports the missing data
    const int64_t count = w > 0 && h > 0 ? static_cast<int64_t>(w) * h : 0;
    // a block larger than the image cannot fit anywhere: refuse it before converting it
    if (block != nullptr && count > pixel_count()) {
        error(pixels == nullptr ? "pixel array not initialized" : "subregion is out of bounds");
        return;
    }
    std::vector<PackedColor> packed(static_cast<size_t>(count), 0);
    if (block != nullptr) {
        for (int64_t i = 0; i < count; ++i) {
            const float* p = block + 4 * i;
            packed[static_cast<size_t>(i)] =
                color_pack(std::clamp(p[0], 0.0f, 1.0f), std::clamp(p[1], 0.0f, 1.0f), std::clamp(p[2], 0.0f, 1.0f),
                           std::clamp(p[3], 0.0f, 1.0f));
        }
    }
    update(graphics, block != nullptr && count > 0 ? packed.data() : nullptr, w, h, x, y);
}

void PImage::update(PGraphics* graphics) { updatePixels(graphics); }

void PImage::updatePixels() {
    PGraphics* graphics = g.get();
    if (graphics == nullptr) return;
    if (pixels == nullptr) {
        error("pixel array not initialized");
        return;
    }
    graphics->upload_texture(this, pixels, static_cast<int>(width), static_cast<int>(height), 0, 0);
}

void PImage::updatePixels(PGraphics* graphics) {
    if (graphics == nullptr) return;
    if (pixels == nullptr) {
        error("pixel array not initialized");
        return;
    }
    graphics->upload_texture(this, pixels, static_cast<int>(width), static_cast<int>(height), 0, 0);
}

void PImage::updatePixels(PGraphics* graphics, int x, int y, int w, int h) {
    if (pixels == nullptr) {
        error("pixel array not initialized");
        return;
    }
    if (x < 0 || y < 0 || static_cast<int64_t>(x) + w > static_cast<int>(width) ||
        static_cast<int64_t>(y) + h > static_cast<int>(height) || graphics == nullptr) {
        return;
    }
    graphics->upload_texture(this, pixels, w, h, x, y);
}

} // namespace velumo
