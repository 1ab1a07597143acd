// The resizer behind resample_pixels: stb_image_resize (the older, v0.9x
// resizer of Debian's libstb-dev), compiled privately into this file, plus a
// point-sample filter of its own, which that resizer lacks.
#include "velumo/graphics/ImageResize.h"

#include <cstddef>
#include <cstdint>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define VELUMO_STB_HEADER <stb_image_resize.h>
#include "velumo/graphics/StbInclude.h"

namespace velumo {

namespace {

constexpr int BYTES_PER_PIXEL = 4;

stbir_filter stb_filter_of(int filter) {
    switch (filter) {
        case RESIZE_FILTER_BOX: return STBIR_FILTER_BOX;
        case RESIZE_FILTER_TRIANGLE: return STBIR_FILTER_TRIANGLE;
        case RESIZE_FILTER_CUBICBSPLINE: return STBIR_FILTER_CUBICBSPLINE;
        case RESIZE_FILTER_CATMULLROM: return STBIR_FILTER_CATMULLROM;
        default: return STBIR_FILTER_MITCHELL;
    }
}

// Output pixel i takes the input pixel whose cell holds the centre of the
// output cell: floor((i + 0.5) * in / out), kept inside the input.
int point_source(int i, int in_size, int out_size) {
    const int64_t source = ((2 * static_cast<int64_t>(i) + 1) * in_size) / (2 * static_cast<int64_t>(out_size));
    return source < in_size ? static_cast<int>(source) : in_size - 1;
}

void point_sample(const PackedColor* in, int in_w, int in_h, int in_stride_bytes, PackedColor* out, int out_w,
                  int out_h, int out_stride_bytes) {
    const auto* in_bytes  = reinterpret_cast<const uint8_t*>(in);
    auto*       out_bytes = reinterpret_cast<uint8_t*>(out);
    for (int y = 0; y < out_h; ++y) {
        const auto* in_row =
            reinterpret_cast<const PackedColor*>(in_bytes + static_cast<ptrdiff_t>(point_source(y, in_h, out_h)) *
                                                                 in_stride_bytes);
        auto* out_row = reinterpret_cast<PackedColor*>(out_bytes + static_cast<ptrdiff_t>(y) * out_stride_bytes);
        for (int x = 0; x < out_w; ++x) out_row[x] = in_row[point_source(x, in_w, out_w)];
    }
}

} // namespace

int resolve_resize_filter(int filter) {
    return filter >= RESIZE_FILTER_BOX && filter <= RESIZE_FILTER_POINT_SAMPLE ? filter : RESIZE_FILTER_MITCHELL;
}

bool resample_pixels(const PackedColor* in, int in_w, int in_h, int in_stride_bytes, PackedColor* out, int out_w,
                     int out_h, int out_stride_bytes, int filter) {
    if (in == nullptr || out == nullptr || in_w <= 0 || in_h <= 0 || out_w <= 0 || out_h <= 0) return false;
    // rows longer than an int can count in bytes are outside what the resizer addresses
    if (in_w > INT32_MAX / BYTES_PER_PIXEL || out_w > INT32_MAX / BYTES_PER_PIXEL) return false;
    if (in_stride_bytes == 0) in_stride_bytes = in_w * BYTES_PER_PIXEL;
    if (out_stride_bytes == 0) out_stride_bytes = out_w * BYTES_PER_PIXEL;
    if (in_stride_bytes < in_w * BYTES_PER_PIXEL || out_stride_bytes < out_w * BYTES_PER_PIXEL) return false;

    const int resolved = resolve_resize_filter(filter);
    if (resolved == RESIZE_FILTER_POINT_SAMPLE) {
        point_sample(in, in_w, in_h, in_stride_bytes, out, out_w, out_h, out_stride_bytes);
        return true;
    }
    const stbir_filter stb_filter = stb_filter_of(resolved);
    // RGBA, alpha in the fourth byte and linear, colours sRGB, alpha-weighted
    return stbir_resize(in, in_w, in_h, in_stride_bytes, out, out_w, out_h, out_stride_bytes, STBIR_TYPE_UINT8,
                        BYTES_PER_PIXEL, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, stb_filter, stb_filter,
                        STBIR_COLORSPACE_SRGB, nullptr) != 0;
}

} // namespace velumo
