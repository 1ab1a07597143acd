// The main window's sizes and density: see WindowMetrics.h.
#include "velumo/graphics/opengl/WindowMetrics.h"

#include <algorithm>
#include <cmath>

namespace velumo {

// The reported density only proposes a whole multiple; the pixel size must confirm it exactly on
// both axes, otherwise logical units become pixels.
WindowMetrics resolve_window_metrics(int window_width, int window_height, int pixel_width, int pixel_height,
                                     float reported_density, float setting_width, float setting_height) {
    WindowMetrics m;
    // One bad side replaces both, so width and height come from the same source.
    if (window_width < 1 || window_height < 1) {
        window_width  = static_cast<int>(setting_width);
        window_height = static_cast<int>(setting_height);
    }
    m.window_width     = window_width;
    m.window_height    = window_height;
    m.reported_density = reported_density > 0.0f ? reported_density : 1.0f;
    if (pixel_width < 1 || pixel_height < 1) {
        pixel_width  = window_width;
        pixel_height = window_height;
    }
    m.pixel_width  = pixel_width;
    m.pixel_height = pixel_height;

    // Rounding can give 0 for a density such as 0.4, hence the floor of 1.
    const int multiple = std::max(1, static_cast<int>(std::lround(m.reported_density)));
    if (pixel_width == window_width * multiple && pixel_height == window_height * multiple) {
        m.density        = multiple;
        m.logical_width  = pixel_width / multiple;
        m.logical_height = pixel_height / multiple;
        return m;
    }
    // For example, an 800x600 window with 1200x900 pixels at 1.5 tries 2, fails against 1600, and
    // gets a 1200x900 logical size with input scales of 1.5.
    m.density        = 1;
    m.logical_width  = pixel_width;
    m.logical_height = pixel_height;
    m.non_integer    = true;
    // The settings used as a fallback may also be below 1, so this keeps the divisors from being
    // zero.
    if (window_width >= 1 && window_height >= 1) {
        m.input_scale_x = static_cast<float>(pixel_width) / static_cast<float>(window_width);
        m.input_scale_y = static_cast<float>(pixel_height) / static_cast<float>(window_height);
    }
    return m;
}

} // namespace velumo
