#pragma once
// What the image's region operations share (copy, get, set, blend): the
// clipping of a source and a destination rectangle against their pixel
// buffers, the scaled copy of the clipped source block into the clipped
// destination block, and the process-wide flags of the warnings that are
// given once. Internal to the image operations (copy, get, set, blend).
#include <atomic>
#include <optional>

#include "velumo/core/Color.h"

namespace velumo {

// A clipped pair of rectangles, in pixel-buffer units.
struct ClippedRectangles {
    int source_x = 0, source_y = 0, source_width = 0, source_height = 0;
    int destination_x = 0, destination_y = 0, destination_width = 0, destination_height = 0;
};

// Clips the source rectangle (sx, sy, sw, sh) against a source buffer of
// source_width x source_height pixels and the destination rectangle against
// a destination buffer, keeping the two in proportion: what is cut from one
// side is cut from the other at the scale between them. Nothing when either
// rectangle is empty or no part of it survives.
std::optional<ClippedRectangles> clip_rectangles(int source_width, int source_height, int destination_width,
                                                 int destination_height, double sx, double sy, double sw, double sh,
                                                 double dx, double dy, double dw, double dh);

// Copies the record's source block of `source` (rows source_row pixels long)
// into its destination block of `destination` (rows destination_row pixels
// long; 0 = the block's width): row by row when the sizes agree, otherwise
// resampled with the given resize filter (PImage::resize_filter's ids).
void copy_scaled(const PackedColor* source, int source_row, const ClippedRectangles& record,
                 PackedColor* destination, int destination_row, int filter);

// The once-per-process warning flags: each is set by the first
// warning of its kind.
struct OnceWarnings {
    std::atomic<bool> copy_degenerate{false};
    std::atomic<bool> get_degenerate{false};
    std::atomic<bool> blend_degenerate{false};
    std::atomic<bool> update_float_format{false};
};
OnceWarnings& once_warnings();
// Clears every flag, so that a test can see a first warning again.
void reset_once_warnings();

} // namespace velumo
