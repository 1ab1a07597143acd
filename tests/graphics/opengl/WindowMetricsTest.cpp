// The main window's density rule: whole-number densities divide the drawable
// into the window exactly, anything else runs at the drawable's resolution
// with scaled pointer input; missing platform values fall back in order.
#include <gtest/gtest.h>

#include "velumo/graphics/opengl/WindowMetrics.h"

namespace velumo_test {
namespace {

using velumo::resolve_window_metrics;
using velumo::WindowMetrics;

// Rows are filled by position, so the field order matters: the window and drawable sizes and the
// reported density go in, and everything from density on is expected back.
struct MetricsCase {
    const char* name;
    int         window_w, window_h, pixel_w, pixel_h;
    float       reported;
    int         density, logical_w, logical_h;
    float       scale_x, scale_y;
    bool        non_integer;
};

TEST(WindowMetricsTest, DensityAndLogicalSize) {
    // In the fractional row 1920 / 1280 = 1.5 is no whole number, so density is 1, the logical
    // size is the drawable's and the pointer is scaled by 1.5. In the last row the axes disagree,
    // 700 / 400 = 1.75 and 600 / 300 = 2, so the reported 2 is not used and each axis gets its own
    // scale.
    const MetricsCase cases[] = {
        {"plain", 800, 600, 800, 600, 1.0f, 1, 800, 600, 1.0f, 1.0f, false},
        {"double density", 1280, 720, 2560, 1440, 2.0f, 2, 1280, 720, 1.0f, 1.0f, false},
        {"fractional density", 1280, 720, 1920, 1080, 1.5f, 1, 1920, 1080, 1.5f, 1.5f, true},
        {"density zero taken as one", 640, 480, 640, 480, 0.0f, 1, 640, 480, 1.0f, 1.0f, false},
        {"no pixel size: the window's", 640, 480, 0, 0, 1.0f, 1, 640, 480, 1.0f, 1.0f, false},
        {"no window size: the setting's", 0, 0, 0, 0, 1.0f, 1, 320, 240, 1.0f, 1.0f, false},
        {"density reported 2 but drawable not doubled", 400, 300, 700, 600, 2.0f, 1, 700, 600, 1.75f, 2.0f, true},
    };
    for (const MetricsCase& c : cases) {
        // The last two arguments are the setting's size, which decides the result only in the row
        // with neither a window nor a drawable size.
        const WindowMetrics m =
            resolve_window_metrics(c.window_w, c.window_h, c.pixel_w, c.pixel_h, c.reported, 320.0f, 240.0f);
        EXPECT_EQ(m.density, c.density) << c.name;
        EXPECT_EQ(m.logical_width, c.logical_w) << c.name;
        EXPECT_EQ(m.logical_height, c.logical_h) << c.name;
        EXPECT_FLOAT_EQ(m.input_scale_x, c.scale_x) << c.name;
        EXPECT_FLOAT_EQ(m.input_scale_y, c.scale_y) << c.name;
        EXPECT_EQ(m.non_integer, c.non_integer) << c.name;
    }
}

TEST(WindowMetricsTest, ReportedDensityKeptForTheReport) {
    // The same sizes as the fractional row, where density becomes 1, yet the reported 1.5 must
    // survive beside it. The zero setting size goes unused because the window has one.
    const WindowMetrics m = resolve_window_metrics(1280, 720, 1920, 1080, 1.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(m.reported_density, 1.5f);
    EXPECT_EQ(m.pixel_width, 1920);
    EXPECT_EQ(m.window_width, 1280);
}

} // namespace
} // namespace velumo_test
