// Rectangle clipping and the scaled block copy of the image's region
// operations; see PixelRegion.h.
#include "velumo/graphics/PixelRegion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "velumo/graphics/ImageResize.h"

namespace velumo {

namespace {

// Two rectangles are reduced to whole-pixel blocks lying inside their buffers, then pixels move
// from one block to the other. clip_rectangles runs clip_axis once per axis, and copy_scaled works
// from the resulting record without checking it against the buffers again. The warning flags are
// separate process-wide state that neither step touches.
struct AxisSpan {
    int source_start, source_length, destination_start, destination_length;
};

// One axis of clip_rectangles, in double precision; the rounded spans are
// limited to their buffers.
std::optional<AxisSpan> clip_axis(double s0, double sl, double d0, double dl, int source_size, int destination_size) {
    double s1 = s0 + sl;
    double d1 = d0 + dl;
    // The negated comparisons turn away a NaN along with a zero or negative length, so the
    // division below has a positive divisor.
    if (!(s0 < s1) || !(d0 < d1)) return std::nullopt;
    const double k = (d1 - d0) / (s1 - s0);
    if (s0 < 0) {
        d0 += (0 - s0) * k;
        s0 = 0;
    }
    if (s1 > source_size) {
        d1 -= (s1 - source_size) * k;
        s1 = source_size;
    }
    if (!(s0 < s1) || !(d0 < d1)) return std::nullopt;
    // The destination cut works on what the source cut left. Source -10 to 30 onto 0 to 80 has k =
    // 2 and becomes 0 to 30 onto 20 to 80; a destination 60 wide then cuts 20 there and 20 * 0.5 =
    // 10 from the source, leaving 0 to 20 onto 20 to 60, still at scale 2.
    const double k_back = (s1 - s0) / (d1 - d0);
    if (d0 < 0) {
        s0 += (0 - d0) * k_back;
        d0 = 0;
    }
    if (d1 > destination_size) {
        s1 -= (d1 - destination_size) * k_back;
        d1 = destination_size;
    }
    if (!(s0 < s1 && d0 < d1)) return std::nullopt;

    // every value now lies within its buffer, so the rounded ints fit
    auto limit = [](double start, double end, int size, int& out_start, int& out_length) {
        // The length is the difference of the rounded edges, so spans sharing an edge still meet:
        // 0 to 2.5 gives 3 pixels from 0, and 2.5 to 5 gives 2 from 3.
        int first  = static_cast<int>(std::round(start)); // halves away from zero
        int length = static_cast<int>(std::round(end)) - first;
        first      = std::max(std::min(first, size - 1), 0);
        length     = std::min(length, size - first);
        out_start  = first;
        out_length = length;
    };
    AxisSpan span{};
    limit(s0, s1, source_size, span.source_start, span.source_length);
    limit(d0, d1, destination_size, span.destination_start, span.destination_length);
    return span;
}

} // namespace

std::optional<ClippedRectangles> clip_rectangles(int source_width, int source_height, int destination_width,
                                                 int destination_height, double sx, double sy, double sw, double sh,
                                                 double dx, double dy, double dw, double dh) {
    const auto horizontal = clip_axis(sx, sw, dx, dw, source_width, destination_width);
    if (!horizontal) return std::nullopt;
    const auto vertical = clip_axis(sy, sh, dy, dh, source_height, destination_height);
    if (!vertical) return std::nullopt;
    ClippedRectangles record;
    record.source_x           = horizontal->source_start;
    record.source_width       = horizontal->source_length;
    record.destination_x      = horizontal->destination_start;
    record.destination_width  = horizontal->destination_length;
    record.source_y           = vertical->source_start;
    record.source_height      = vertical->source_length;
    record.destination_y      = vertical->destination_start;
    record.destination_height = vertical->destination_length;
    // Rounding can empty a span that survived clipping: 3.1 to 3.4 gives start 3 and length 0.
    if (record.source_width <= 0 || record.source_height <= 0 || record.destination_width <= 0 ||
        record.destination_height <= 0) {
        return std::nullopt;
    }
    return record;
}

void copy_scaled(const PackedColor* source, int source_row, const ClippedRectangles& r, PackedColor* destination,
                 int destination_row, int filter) {
    const PackedColor* from =
        source + static_cast<ptrdiff_t>(r.source_y) * source_row + static_cast<ptrdiff_t>(r.source_x);
    PackedColor* to = destination + static_cast<ptrdiff_t>(r.destination_y) * destination_row +
                      static_cast<ptrdiff_t>(r.destination_x);
    if (r.destination_width == r.source_width && r.destination_height == r.source_height) {
        // A destination_row of 0 means rows packed end to end; source_row has no such fallback and
        // is used as given.
        const ptrdiff_t step_to = destination_row != 0 ? destination_row : r.destination_width;
        for (int row = 0; row < r.source_height; ++row) {
            std::copy(from, from + r.source_width, to);
            from += source_row;
            to += step_to;
        }
        return;
    }
    // clip_rectangles never returns a zero width, so this only stops a record filled in some other
    // way.
    if (r.destination_width == 0) return;
    const int out_stride = destination_row != 0 ? destination_row * 4 : r.destination_width * 4;
    resample_pixels(from, r.source_width, r.source_height, source_row * 4, to, r.destination_width,
                    r.destination_height, out_stride, filter);
}

OnceWarnings& once_warnings() {
    static OnceWarnings flags;
    return flags;
}

// The flags are cleared one at a time, so another thread may see some cleared and others still
// set.
void reset_once_warnings() {
    OnceWarnings& flags = once_warnings();
    flags.copy_degenerate.store(false);
    flags.get_degenerate.store(false);
    flags.blend_degenerate.store(false);
    flags.update_float_format.store(false);
}

} // namespace velumo
