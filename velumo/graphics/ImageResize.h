#pragma once
// Resampling of a block of packed RGBA pixels, the one seam through which the
// image operations reach a resizer (region copies, blend, resize). Only
// ImageResize.cpp knows which library does the work, so the resizer can be
// swapped without touching the callers.
#include <cstdint>

#include "velumo/core/Color.h"

namespace velumo {

// The filter ids that PImage::resize_filter holds.
enum ResizeFilter : int32_t {
    RESIZE_FILTER_BOX          = 1,
    RESIZE_FILTER_TRIANGLE     = 2,
    RESIZE_FILTER_CUBICBSPLINE = 3,
    RESIZE_FILTER_CATMULLROM   = 4,
    RESIZE_FILTER_MITCHELL     = 5,
    RESIZE_FILTER_POINT_SAMPLE = 6,
};

// The filter an id stands for: 1..6 as they are, anything else Mitchell (5).
int resolve_resize_filter(int filter);

// Resamples the input block (in_w x in_h pixels, rows in_stride_bytes apart;
// 0 means packed rows) into the output block (out_w x out_h, rows
// out_stride_bytes apart; 0 means packed). Colour channels are treated as
// sRGB and alpha as linear, samples are weighted by alpha, and samples
// beyond the edges repeat the edge pixel. The point-sample filter takes for
// each output pixel the input pixel under its centre, unchanged. Returns
// false, writing nothing, when a size is not positive, a stride is shorter
// than its row, or the resizer fails.
bool resample_pixels(const PackedColor* in, int in_w, int in_h, int in_stride_bytes, PackedColor* out, int out_w,
                     int out_h, int out_stride_bytes, int filter);

} // namespace velumo
