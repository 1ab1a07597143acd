#pragma once
// The main window's sizes as the OpenGL subsystem uses them: the window in
// screen units, its drawable in pixels, and from these the whole-number
// pixel density and the graphics size the sketch sees.
//
// A density that does not divide the drawable into the window exactly (1.5
// on a scaled desktop) is not rounded: the graphics then runs at the
// drawable's full resolution with density 1, and pointer input is scaled
// into it, so no pixel of the drawable is resampled.
namespace velumo {

struct WindowMetrics {
    int   window_width     = 0;
    int   window_height    = 0;
    int   pixel_width      = 0;
    int   pixel_height     = 0;
    float reported_density = 1.0f;
    int   density          = 1;
    int   logical_width    = 0;
    int   logical_height   = 0;
    float input_scale_x    = 1.0f;
    float input_scale_y    = 1.0f;
    bool  non_integer      = false;
};

// What the platform reported, and the size setting that stands in for a
// window size below 1; a pixel size below 1 is taken as the window size, a
// reported density not above 0 as 1.
WindowMetrics resolve_window_metrics(int window_width, int window_height, int pixel_width, int pixel_height,
                                     float reported_density, float setting_width, float setting_height);

} // namespace velumo
