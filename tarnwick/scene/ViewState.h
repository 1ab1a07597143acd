#pragma once
// The scene view's pan and zoom, the two theme colours and the small helpers
// every drawing of the application reads. They sit with the model because
// the entities draw themselves and pick by their on-screen size, a project
// saves the view, and the editor maps the mouse through it; the view folder
// only reads them.
//
// Main thread only: every reader draws on the main thread. `view_zoom` is
// pixels per scene unit and at least `min_view_zoom`; the helpers that divide
// by it read it through `effective_view_zoom`, so a zoom broken by a hostile
// project file never divides by zero or NaN.
#include <string>

#include "velumo/core/Color.h"

namespace velumo {
class PGraphics;
class PFont;
} // namespace velumo

namespace tarnwick {

struct ViewPan {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

constexpr float min_view_zoom = 0.1f;

extern ViewPan view_pan;   // scene offset in scene units; z is 0 in practice
extern float   view_zoom;  // pixels per scene unit

extern velumo::PackedColor current_background; // default color(0.2, 0.2, 0.2, 1)
extern velumo::PackedColor current_foreground; // default color(1, 1, 1, 1)

// The application's text font, set by the set-up hook; comment
// boxes and room labels select it. Null until then. Not owned.
extern velumo::PFont* application_text_font;

velumo::PackedColor default_background();
velumo::PackedColor default_foreground();

velumo::PackedColor background_color();
velumo::PackedColor foreground_color();
// the foreground with its alpha multiplied by the opacity: 1 or more leaves it
// unchanged, a negative (or NaN) opacity gives alpha 0; the byte is truncated
velumo::PackedColor foreground_color(float opacity);

// Exactly six hexadecimal digits, optionally after one '#' (removed from the
// text): stores the opaque colour and returns true. Anything else returns false
// and leaves the colour unchanged.
bool parse_hex_color(std::string& text, velumo::PackedColor& color);

// view_zoom when it is a usable number: NaN gives 1, less than min_view_zoom
// gives min_view_zoom, +infinity the largest finite float.
float effective_view_zoom();

// The size (scene units) whose on-screen size size x zoom is clamped to 16..96 pixels.
float clamp_icon_size(float size);

// A text cursor at x with its baseline at y: a bar two units wide from the cap
// height down to the baseline, with a dot at each end, in the colour halfway
// between background and foreground.
void draw_text_cursor(velumo::PGraphics& g, float x, float y);

// view_pan = (0, 0, 0), view_zoom = 1
void reset_view();

} // namespace tarnwick
