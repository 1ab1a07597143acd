// Colour and style state of a PGraphics: fill, stroke, tint and background
// in every form, colour modes, the style stack and stroke properties.
//
// Float setters (fill_f, stroke_f, tint_f, background_f) check their range
// once per process and family: the first call decides whether a warning is
// given, later calls are never tested. Values are stored as given either
// way, never clamped.
#include <cmath>

#include "velumo/core/Logging.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

// process-wide "already tested" flags, one per float setter family
bool fill_range_tested        = false;
// Stroke and tint keep one flag for the four-value form and one for the gray form, whereas both
// fill_f forms share a single flag.
bool stroke4_range_tested     = false;
bool stroke2_range_tested     = false;
bool tint4_range_tested       = false;
bool tint2_range_tested       = false;
bool background_range_tested  = false;

bool outside_unit_range(float value) { return value < 0.0f || value > 1.0f; } // NaN passes

// The fold stops at the first value outside the range.
template <typename... Values>
bool any_outside_unit_range(Values... values) {
    return (outside_unit_range(values) || ...);
}

template <typename... Values>
void test_range_once(bool& tested, const char* name, Values... values) {
    // tested refers to the caller's family flag and is set before the values are looked at, so a
    // first call within range also ends the testing.
    if (tested) return;
    tested = true;
    if (any_outside_unit_range(values...)) warning("'", name, "' :: ", "values should be in range [0, 1].");
}

} // namespace

// ---- colour-mode units ---------------------------------------------------------

void PGraphics::normalize_color(ColorRGBA& out, float ch1, float ch2, float ch3, float alpha) const {
    // Divides each channel by its maximum, so with maxima of 255 the value 127.5 becomes 0.5. In
    // any other mode out is not written at all: color() and background() handle that case
    // themselves, while fill, stroke and tint keep their earlier colour.
    if (color_mode == RGB || color_mode == 1) {
        out = {ch1 / color_max[0], ch2 / color_max[1], ch3 / color_max[2], alpha / color_max[3]};
    } else if (color_mode == HSB) {
        float r = 0, g = 0, b = 0;
        // Hue is converted to degrees and the other channels to 0..1: a hue of 127.5 with a
        // maximum of 255 becomes 180.
        hsb_to_rgb(ch1 / color_max[0] * 360.0f, ch2 / color_max[1], ch3 / color_max[2], r, g, b);
        out = {r, g, b, alpha / color_max[3]};
    }
}

void PGraphics::colour_units_to_rgba(ColorRGBA& target, float ch1, float ch2, float ch3, float alpha) const {
    normalize_color(target, ch1, ch2, ch3, alpha);
}

// The single maximum also applies to alpha, while the three-maximum form keeps the current alpha
// maximum.
void PGraphics::colorMode(int mode, float max) { colorMode(mode, max, max, max, max); }

void PGraphics::colorMode(int mode, float max1, float max2, float max3) {
    colorMode(mode, max1, max2, max3, color_max[3]);
}

// The maxima only affect later conversions. Colours already set are held as normalized RGBA and do
// not change.
void PGraphics::colorMode(int mode, float max1, float max2, float max3, float max_alpha) {
    color_mode = mode;
    color_max  = {max1, max2, max3, max_alpha};
}

// ---- fill ------------------------------------------------------------------------

void PGraphics::noFill() { fill_enabled = false; }

// A packed colour is unpacked directly, so neither the colour mode nor its maxima matter. Like
// every fill setter it turns filling back on after noFill.
void PGraphics::fill(PackedColor c) {
    color_unpack(c, fill_color[0], fill_color[1], fill_color[2], fill_color[3]);
    fill_enabled = true;
}

// Takes normalized RGBA and bypasses the colour mode; fill(ch1, ch2, ch3, alpha) is the form that
// scales by the maxima.
void PGraphics::fill_f(float r, float g, float b, float a) {
    test_range_once(fill_range_tested, "fill_f", r, g, b, a);
    fill_color   = {r, g, b, a};
    fill_enabled = true;
}

void PGraphics::fill_f(float gray, float a) {
    test_range_once(fill_range_tested, "fill_f", gray, a);
    fill_color   = {gray, gray, gray, a};
    fill_enabled = true;
}

// Passing the alpha maximum means opaque, since the division by the same maximum gives 1. The gray
// goes through all three channels, so under HSB it also serves as hue and saturation.
void PGraphics::fill(float gray) { fill(gray, gray, gray, color_max[3]); }
void PGraphics::fill(float gray, float alpha) { fill(gray, gray, gray, alpha); }
void PGraphics::fill(float ch1, float ch2, float ch3) { fill(ch1, ch2, ch3, color_max[3]); }
void PGraphics::fill(float ch1, float ch2, float ch3, float alpha) {
    colour_units_to_rgba(fill_color, ch1, ch2, ch3, alpha);
    fill_enabled = true;
}

// ---- stroke ------------------------------------------------------------------------

void PGraphics::noStroke() { stroke_enabled = false; }

// Mirrors fill for the stroke: each setter stores the colour and enables stroking again.
void PGraphics::stroke(PackedColor c) {
    color_unpack(c, stroke_color[0], stroke_color[1], stroke_color[2], stroke_color[3]);
    stroke_enabled = true;
}

void PGraphics::stroke_f(float r, float g, float b, float a) {
    test_range_once(stroke4_range_tested, "stroke_f", r, g, b, a);
    stroke_color   = {r, g, b, a};
    stroke_enabled = true;
}

// Has its own flag, so a first gray call does not use up the range test of the four-value form.
void PGraphics::stroke_f(float gray, float a) {
    test_range_once(stroke2_range_tested, "stroke_f", gray, a);
    stroke_color   = {gray, gray, gray, a};
    stroke_enabled = true;
}

void PGraphics::stroke(float gray) { stroke(gray, gray, gray, color_max[3]); }
void PGraphics::stroke(float gray, float alpha) { stroke(gray, gray, gray, alpha); }
void PGraphics::stroke(float ch1, float ch2, float ch3) { stroke(ch1, ch2, ch3, color_max[3]); }
// Colour-mode forms all end here, so the conversion and the enabling of the stroke happen in one
// place.
void PGraphics::stroke(float ch1, float ch2, float ch3, float alpha) {
    colour_units_to_rgba(stroke_color, ch1, ch2, ch3, alpha);
    stroke_enabled = true;
}

// ---- tint: every colour-mode form reaches the four-value one -------------------------

void PGraphics::noTint() { tint_enabled = false; }

void PGraphics::tint(PackedColor c) {
    color_unpack(c, tint_color[0], tint_color[1], tint_color[2], tint_color[3]);
    tint_enabled = true;
}

void PGraphics::tint(float gray) { tint(gray, gray, gray, color_max[3]); }
// Exact matches for int and double arguments, so tint(128) is read as a gray in colour-mode units.
void PGraphics::tint(int gray) { tint(static_cast<float>(gray)); }
void PGraphics::tint(double gray) { tint(static_cast<float>(gray)); }
void PGraphics::tint(float gray, float alpha) { tint(gray, gray, gray, alpha); }
void PGraphics::tint(float ch1, float ch2, float ch3) { tint(ch1, ch2, ch3, color_max[3]); }
// The tint is stored as normalized RGBA, so a later colorMode call leaves it as it is.
void PGraphics::tint(float ch1, float ch2, float ch3, float alpha) {
    colour_units_to_rgba(tint_color, ch1, ch2, ch3, alpha);
    tint_enabled = true;
}

// Expects normalized values; an out-of-range value is stored unchanged.
void PGraphics::tint_f(float r, float g, float b, float a) {
    test_range_once(tint4_range_tested, "tint_f", r, g, b, a);
    tint_color   = {r, g, b, a};
    tint_enabled = true;
}

void PGraphics::tint_f(float gray, float a) {
    test_range_once(tint2_range_tested, "tint_f", gray, a);
    tint_color   = {gray, gray, gray, a};
    tint_enabled = true;
}

// ---- background ------------------------------------------------------------------------

void PGraphics::background_f(float r, float g, float b, float a) {
    // The test is written out because its message has a different form from the one in
    // test_range_once.
    if (!background_range_tested) {
        background_range_tested = true;
        if (any_outside_unit_range(r, g, b, a)) warning("`background_f()` values should be in range [0, 1].");
    }
    // Shapes still waiting must be drawn before the clear; flushed later, they would appear on top
    // of the new background.
    flush();
    clear_surface(r, g, b, a);
}

void PGraphics::background_f(float gray) { background_f(gray, gray, gray, 1.0f); }

void PGraphics::background(PackedColor c) {
    // Goes through normalized floats and background_f, so it gets the same flush before the clear
    // and ignores the colour mode.
    float r = 0, g = 0, b = 0, a = 0;
    color_unpack(c, r, g, b, a);
    background_f(r, g, b, a);
}

void PGraphics::background(float gray) { background(gray, gray, gray, color_max[3]); }
void PGraphics::background(float gray, float alpha) { background(gray, gray, gray, alpha); }
void PGraphics::background(float ch1, float ch2, float ch3) { background(ch1, ch2, ch3, color_max[3]); }
void PGraphics::background(float ch1, float ch2, float ch3, float alpha) {
    // an unknown colour mode has no colour: the surface is left untouched
    if (color_mode != RGB && color_mode != 1 && color_mode != HSB) return;
    // A local colour, so setting the background leaves fill, stroke and tint alone.
    ColorRGBA rgba{};
    colour_units_to_rgba(rgba, ch1, ch2, ch3, alpha);
    background_f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// The image covers the surface at its logical size (not the framebuffer's
// device size, which differs under a pixel density above 1); the fill is
// white while it draws and restored afterwards.
void PGraphics::background(PImage* image) {
    if (image == nullptr) return;
    clear();
    // Saves the flag as well as the colour, because fill_f switches filling on and a preceding
    // noFill has to survive this call.
    fill_stack.push_back({fill_color, fill_enabled});
    fill_f(1.0f, 1.0f);
    // The parameter hides the method of the same name, so the call needs this->.
    this->image(image, 0.0f, 0.0f, width, height);
    // Taking back() of an empty vector is undefined, so the restore first checks that an entry is
    // there.
    if (!fill_stack.empty()) {
        fill_color   = fill_stack.back().fill_color;
        fill_enabled = fill_stack.back().fill_enabled;
        fill_stack.pop_back();
    }
}

// ---- colour values -----------------------------------------------------------------------

PackedColor PGraphics::color(float gray) { return color(gray, gray, gray, color_max[3]); }
PackedColor PGraphics::color(float gray, float alpha) { return color(gray, gray, gray, alpha); }
PackedColor PGraphics::color(float ch1, float ch2, float ch3) { return color(ch1, ch2, ch3, color_max[3]); }
// Converts with the current mode and maxima and only returns the packed result; no drawing state
// changes.
PackedColor PGraphics::color(float ch1, float ch2, float ch3, float alpha) {
    ColorRGBA rgba{0.0f, 0.0f, 0.0f, 0.0f}; // an unknown colour mode gives transparent black
    normalize_color(rgba, ch1, ch2, ch3, alpha);
    return color_pack(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// The color_f forms pack normalized values as they come, without the range test of the float
// setters; the three-value form is opaque.
PackedColor PGraphics::color_f(float gray, float alpha) { return color_pack(gray, gray, gray, alpha); }
PackedColor PGraphics::color_f(float r, float g, float b) { return color_pack(r, g, b, 1.0f); }
PackedColor PGraphics::color_f(float r, float g, float b, float a) { return color_pack(r, g, b, a); }

// Reverses the scaling of the colour mode: a component of 0.5 with a maximum of 255 reads as
// 127.5. The four maxima are used by position whatever the mode, so red takes the first one even
// under HSB.
float PGraphics::red(PackedColor c) const { return color_red(c) * color_max[0]; }
float PGraphics::green(PackedColor c) const { return color_green(c) * color_max[1]; }
float PGraphics::blue(PackedColor c) const { return color_blue(c) * color_max[2]; }
float PGraphics::alpha(PackedColor c) const { return color_alpha(c) * color_max[3]; }

float PGraphics::hue(PackedColor c) const {
    float h = 0, s = 0, v = 0;
    rgb_to_hsb(color_red(c), color_green(c), color_blue(c), h, s, v);
    // The conversion yields degrees, so 180 with a first maximum of 255 gives 127.5, matching the
    // scaling in normalize_color.
    return h / 360.0f * color_max[0];
}

// Saturation comes back as 0..1 and is scaled by the second maximum; hue and brightness are
// computed along the way and dropped.
float PGraphics::saturation(PackedColor c) const {
    float h = 0, s = 0, v = 0;
    rgb_to_hsb(color_red(c), color_green(c), color_blue(c), h, s, v);
    return s * color_max[1];
}

float PGraphics::brightness(PackedColor c) const {
    float h = 0, s = 0, v = 0;
    rgb_to_hsb(color_red(c), color_green(c), color_blue(c), h, s, v);
    return v * color_max[2];
}

PackedColor PGraphics::lerpColor(PackedColor c1, PackedColor c2, float amount) {
    // Amounts outside 0..1 return one of the end colours instead of extrapolating. NaN fails both
    // comparisons and goes on into the mix.
    const float t = amount < 0.0f ? 0.0f : (amount > 1.0f ? 1.0f : amount);
    float a[4], b[4];
    color_unpack(c1, a[0], a[1], a[2], a[3]);
    color_unpack(c2, b[0], b[1], b[2], b[3]);
    float mixed[4];
    // Mixes the RGBA channels, alpha included, linearly and independently of the colour mode. With
    // t = 0.25, channels 0 and 1 give 0.25.
    for (int i = 0; i < 4; ++i) mixed[i] = (1.0f - t) * a[i] + t * b[i];
    return color_pack(mixed[0], mixed[1], mixed[2], mixed[3]);
}

// ---- style --------------------------------------------------------------------------------

void PGraphics::strokeWeight(float weight) {
    stroke_weight = weight;
    // Points follow the line width. A later pointSize call changes the points alone, until the
    // next strokeWeight.
    pointSize(weight);
}

void PGraphics::pointSize(float size) { point_size = size; }
void PGraphics::blendMode(int mode) { blend_mode = mode; }
void PGraphics::strokeJoin(int join) { stroke_join = join; }
void PGraphics::strokeCap(int cap) { stroke_cap = cap; }

void PGraphics::stroke_properties(float join_resolution, float cap_resolution, float miter_limit_angle) {
    // One warning covers both values. Each is then checked on its own, so a valid resolution is
    // kept when the other is replaced by the default.
    if (join_resolution <= 0.0f || cap_resolution <= 0.0f) {
        warning("'", "stroke_properties", "' :: ",
                "round join/cap resolution must be > 0; clamping non-positive value(s).");
    }
    // the comparisons are false for NaN, which is replaced silently
    stroke_join_round_resolution = join_resolution > 0.0f ? join_resolution : DEFAULT_ROUND_RESOLUTION;
    stroke_cap_round_resolution  = cap_resolution > 0.0f ? cap_resolution : DEFAULT_ROUND_RESOLUTION;
    // Stored as given; only the two resolutions are checked.
    stroke_miter_limit_angle     = miter_limit_angle;
}

void PGraphics::pushStyle() {
    // Saves stroke and fill, each with its colour and enabled flag, plus the stroke weight. Other
    // style values, such as tint, blend mode, joins and caps, are not part of the saved state.
    style_stack.push_back({stroke_color, stroke_enabled, fill_color, fill_enabled, stroke_weight});
}

void PGraphics::popStyle() {
    // A popStyle without a matching pushStyle changes nothing.
    if (style_stack.empty()) return;
    // Has to be a copy: a reference to the last element would dangle after pop_back.
    const StyleState saved = style_stack.back();
    style_stack.pop_back();
    // Both enabled flags return with their colours, so a noFill or noStroke made after pushStyle
    // is undone here.
    stroke_color   = saved.stroke_color;
    stroke_enabled = saved.stroke_enabled;
    fill_color     = saved.fill_color;
    fill_enabled   = saved.fill_enabled;
    stroke_weight  = saved.stroke_weight;
}

} // namespace velumo
