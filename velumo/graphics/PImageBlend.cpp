// PImage::blend: a rectangle of a source composited onto a
// rectangle of this image with one of sixteen blend modes, per channel on
// the CPU, in pixel-buffer units.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/ImageBlendMath.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/PixelRegion.h"

namespace velumo {

// Composites a source rectangle onto this image in two stages: the clipped source is first scaled
// into a temporary block of the destination's size, then each block pixel is mixed into the pixel
// below it. blend_channel gives the plain formula for one channel in 0..1, and blend_pixel applies
// it to red, green and blue, weighted by source alpha. PImage::blend handles checks, density and
// clipping, and reports the changed region through pixels_changed once the writing is done.
float blend_channel(int mode, float s, float d) {
    switch (mode) {
        case ADD: return std::min(d + s, 1.0f);
        case SUBTRACT: return std::max(d - s, 0.0f);
        case LIGHTEST: return std::max(d, s);
        case DARKEST: return std::min(d, s);
        case MULTIPLY:
        case MULTIPLY_ALPHA: return d * s;
        case SCREEN: return 1.0f - (1.0f - d) * (1.0f - s);
        case EXCLUSION: return (d + s) - 2.0f * d * s;
        case DIFFERENCE: return std::fabs(d - s);
        // The destination picks the branch. With s = 0.5, d = 0.25 gives 0.25 and d = 0.75 gives
        // 0.75, so a mid source changes nothing. HARD_LIGHT uses the same formulas but lets the
        // source pick.
        case OVERLAY: return d < 0.5f ? 2.0f * d * s : 1.0f - 2.0f * (1.0f - d) * (1.0f - s);
        case HARD_LIGHT: return s < 0.5f ? 2.0f * d * s : 1.0f - 2.0f * (1.0f - d) * (1.0f - s);
        // s = 0.5 returns d, s = 0 darkens to d * d, and s = 1 lightens to 2d - d * d.
        case SOFT_LIGHT: return (1.0f - 2.0f * s) * d * d + 2.0f * s * d;
        // The test on s avoids dividing by zero, so a full source gives 1 even over d = 0.
        // Otherwise d = 0.25 with s = 0.5 gives 0.5.
        case DODGE: return s >= 1.0f ? 1.0f : std::min(d / (1.0f - s), 1.0f);
        // Here s = 0 would be the zero divisor and gives 0 even over d = 1. For d = 0.75 and s =
        // 0.5 the result is 1 - 0.25 / 0.5 = 0.5.
        case BURN: return s <= 0.0f ? 0.0f : 1.0f - std::min((1.0f - d) / s, 1.0f);
        default: return s; // BLEND and any code outside the table
    }
}

PackedColor blend_pixel(int mode, PackedColor source, PackedColor destination) {
    // The source replaces the pixel whole, alpha included, with no weighting.
    if (mode == REPLACE) return source;
    uint8_t sr, sg, sb, sa, dr, dg, db, da;
    color_unpack_bytes(source, sr, sg, sb, sa);
    color_unpack_bytes(destination, dr, dg, db, da);
    const float s_alpha = channel_from_byte(sa);
    const float d_alpha = channel_from_byte(da);
    auto mix = [&](uint8_t s_byte, uint8_t d_byte) {
        const float s = channel_from_byte(s_byte);
        const float d = channel_from_byte(d_byte);
        // Moves from d towards the blended value by source alpha: d = 0.2, a blended 0.8 and alpha
        // 0.5 give 0.5. Alpha 0 keeps the destination colour.
        return channel_to_byte(d + (blend_channel(mode, s, d) - d) * s_alpha);
    };
    // Only BLEND adds coverage: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. Other modes, including
    // codes outside the table, keep the destination's alpha.
    const float alpha = mode == BLEND ? s_alpha + d_alpha * (1.0f - s_alpha) : d_alpha;
    return color_pack_bytes(mix(sr, dr), mix(sg, dg), mix(sb, db), channel_to_byte(alpha));
}

void PImage::blend(PImage* src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode) {
    if (src == nullptr) src = this;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
        // exchange returns the old flag, so the warning is logged only the first time.
        if (!once_warnings().blend_degenerate.exchange(true)) {
            warning("'", "blend", "' :: ", "degenerate rectangle ( width or height <= 0 ), ignoring");
        }
        return;
    }
    if (!src->prepare_pixels() || !prepare_pixels()) {
        error("'", "blend", "' :: ", "pixel buffer not initialized");
        return;
    }
    const int     source_density      = src->get_density();
    const int     destination_density = get_density();
    // Sizes in buffer pixels: density 2 and width 100 give 200. The 64-bit product is checked
    // against the int range before the casts below.
    const int64_t source_w            = static_cast<int64_t>(source_density) * static_cast<int>(src->width);
    const int64_t source_h            = static_cast<int64_t>(source_density) * static_cast<int>(src->height);
    const int64_t destination_w       = static_cast<int64_t>(destination_density) * static_cast<int>(width);
    const int64_t destination_h       = static_cast<int64_t>(destination_density) * static_cast<int>(height);
    if (source_w <= 0 || source_h <= 0 || destination_w <= 0 || destination_h <= 0) return;
    if (source_w > INT32_MAX || source_h > INT32_MAX || destination_w > INT32_MAX || destination_h > INT32_MAX) return;

    const double s      = source_density;
    const double d      = destination_density;
    // The coordinates are scaled as doubles, so large int arguments cannot overflow here. An empty
    // result means there is nothing to draw.
    const auto   record = clip_rectangles(static_cast<int>(source_w), static_cast<int>(source_h),
                                          static_cast<int>(destination_w), static_cast<int>(destination_h), sx * s,
                                          sy * s, sw * s, sh * s, dx * d, dy * d, dw * d, dh * d);
    if (!record) return;

    // the source block at the destination's size, complete before any
    // destination pixel changes (so an overlapping source reads old content)
    const int                block_w = record->destination_width;
    const int                block_h = record->destination_height;
    std::vector<PackedColor> block(static_cast<size_t>(block_w) * static_cast<size_t>(block_h), 0);
    ClippedRectangles        into_block = *record;
    // The block holds just the clipped area, so its copy starts at 0, 0; the record keeps the real
    // position for the write back.
    into_block.destination_x            = 0;
    into_block.destination_y            = 0;
    // The filter is this image's resize_filter, not the source's.
    copy_scaled(src->pixels, static_cast<int>(source_w), into_block, block.data(), block_w, resize_filter);

    for (int j = 0; j < block_h; ++j) {
        // Rows are destination_w apart in the image but block_w apart in the block.
        PackedColor* row = pixels + static_cast<ptrdiff_t>(record->destination_y + j) * destination_w +
                           record->destination_x;
        const PackedColor* from = block.data() + static_cast<ptrdiff_t>(j) * block_w;
        for (int i = 0; i < block_w; ++i) row[i] = blend_pixel(mode, from[i], row[i]);
    }
    pixels_changed(record->destination_x, record->destination_y, record->destination_width,
                   record->destination_height);
}

} // namespace velumo
