// Colour and style functions on `g`; see GlobalColor.h.
#include "velumo/graphics/GlobalColor.h"

#include "velumo/core/Logging.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

// A plain bool without a lock, shared by the seven extractors and cleared by
// reset_color_extractor_warning.
bool extractor_warning_given = false;

// the extractors' answer without `g`: one warning per process, shared by all seven
float channel_without_graphics() {
    // The 0 returned below looks the same as a real channel value of 0, so this warning is the
    // only sign that there was no graphics object.
    if (!extractor_warning_given) {
        extractor_warning_given = true;
        warning("graphics functions called before graphics system was initialized.");
    }
    return 0.0f;
}

// value / 255 packed by color_pack is value * 255 / 255 truncated: taken
// straight from the value so that 128 cannot come out as 127.99999 -> 127
int byte_of(double value) {
    // Converting a double outside int's range is undefined, so such values become 0. The test is
    // written as a negation because each comparison with NaN is false, which sends NaN to 0 as
    // well.
    if (!(value > -2147483648.0 && value < 2147483647.0)) return 0;
    // The cast drops the fraction toward zero: 127.9 gives 127 and -0.5 gives 0. Nothing is
    // limited to 0..255 here, so 300 is passed on as 300.
    return static_cast<int>(value);
}

// The fallback of the color functions while there is no `g`. All four values, alpha included,
// count in bytes.
PackedColor pack_byte_units(double ch1, double ch2, double ch3, double alpha) {
    return color_pack_bytes(byte_of(ch1), byte_of(ch2), byte_of(ch3), byte_of(alpha));
}

} // namespace

// The pattern of the forwarding functions below: `g` is looked up anew on each call, and without a
// graphics object the call is dropped, not stored. A mode set too early therefore has no effect on
// a graphics object that becomes current later.
void colorMode(int mode, float max) {
    if (PGraphics* graphics = g.get()) graphics->colorMode(mode, max);
}
void colorMode(int mode, float max1, float max2, float max3) {
    if (PGraphics* graphics = g.get()) graphics->colorMode(mode, max1, max2, max3);
}
void colorMode(int mode, float max1, float max2, float max3, float max_alpha) {
    if (PGraphics* graphics = g.get()) graphics->colorMode(mode, max1, max2, max3, max_alpha);
}

void noFill() {
    if (PGraphics* graphics = g.get()) graphics->noFill();
}
void noStroke() {
    if (PGraphics* graphics = g.get()) graphics->noStroke();
}
void noTint() {
    if (PGraphics* graphics = g.get()) graphics->noTint();
}

void fill(PackedColor color) {
    if (PGraphics* graphics = g.get()) graphics->fill(color);
}
void stroke(PackedColor color) {
    if (PGraphics* graphics = g.get()) graphics->stroke(color);
}
void tint(PackedColor color) {
    if (PGraphics* graphics = g.get()) graphics->tint(color);
}
void background(PackedColor color) {
    if (PGraphics* graphics = g.get()) graphics->background(color);
}
void background(PImage* image) {
    if (PGraphics* graphics = g.get()) graphics->background(image);
}

void fill(float gray) {
    if (PGraphics* graphics = g.get()) graphics->fill(gray);
}
// An int matches this overload exactly, so fill(128) is a gray in g's colour mode and not a packed
// colour. It needs no check of its own, since the float form looks up `g`. A float holds whole
// numbers exactly only up to 16777216.
void fill(int gray) { fill(static_cast<float>(gray)); }
void fill(double gray) { fill(static_cast<float>(gray)); }
// From two channels on there is one overload per channel count, so int and double arguments
// convert to float without ambiguity. The same holds for stroke, tint and background.
void fill(float gray, float alpha) {
    if (PGraphics* graphics = g.get()) graphics->fill(gray, alpha);
}
void fill(float ch1, float ch2, float ch3) {
    if (PGraphics* graphics = g.get()) graphics->fill(ch1, ch2, ch3);
}
void fill(float ch1, float ch2, float ch3, float alpha) {
    if (PGraphics* graphics = g.get()) graphics->fill(ch1, ch2, ch3, alpha);
}

void stroke(float gray) {
    if (PGraphics* graphics = g.get()) graphics->stroke(gray);
}
void stroke(int gray) { stroke(static_cast<float>(gray)); }
void stroke(double gray) { stroke(static_cast<float>(gray)); }
void stroke(float gray, float alpha) {
    if (PGraphics* graphics = g.get()) graphics->stroke(gray, alpha);
}
void stroke(float ch1, float ch2, float ch3) {
    if (PGraphics* graphics = g.get()) graphics->stroke(ch1, ch2, ch3);
}
void stroke(float ch1, float ch2, float ch3, float alpha) {
    if (PGraphics* graphics = g.get()) graphics->stroke(ch1, ch2, ch3, alpha);
}

// tint's gray forms are separate virtual operations of g, so each is forwarded as it is
void tint(float gray) {
    if (PGraphics* graphics = g.get()) graphics->tint(gray);
}
// The int is handed on unconverted. Going through tint(float), as fill(int) does with its float
// form, would bypass a graphics class that overrides the int operation.
void tint(int gray) {
    if (PGraphics* graphics = g.get()) graphics->tint(gray);
}
void tint(double gray) {
    if (PGraphics* graphics = g.get()) graphics->tint(gray);
}
void tint(float gray, float alpha) {
    if (PGraphics* graphics = g.get()) graphics->tint(gray, alpha);
}
void tint(float ch1, float ch2, float ch3) {
    if (PGraphics* graphics = g.get()) graphics->tint(ch1, ch2, ch3);
}
void tint(float ch1, float ch2, float ch3, float alpha) {
    if (PGraphics* graphics = g.get()) graphics->tint(ch1, ch2, ch3, alpha);
}

void background(float gray) {
    if (PGraphics* graphics = g.get()) graphics->background(gray);
}
// Unlike tint, the int and double grays of background go through the float form, so the graphics
// object sees a single gray operation.
void background(int gray) { background(static_cast<float>(gray)); }
void background(double gray) { background(static_cast<float>(gray)); }
void background(float gray, float alpha) {
    if (PGraphics* graphics = g.get()) graphics->background(gray, alpha);
}
void background(float ch1, float ch2, float ch3) {
    if (PGraphics* graphics = g.get()) graphics->background(ch1, ch2, ch3);
}
void background(float ch1, float ch2, float ch3, float alpha) {
    if (PGraphics* graphics = g.get()) graphics->background(ch1, ch2, ch3, alpha);
}

// The green parameter is called g_ because a parameter named g would hide the current graphics `g`
// that the body needs.
void fill_f(float r, float g_, float b, float a) {
    if (PGraphics* graphics = g.get()) graphics->fill_f(r, g_, b, a);
}
void fill_f(float gray, float a) {
    if (PGraphics* graphics = g.get()) graphics->fill_f(gray, a);
}
// Opaque by way of the two-argument form, which also does the check for `g`.
void fill_f(float gray) { fill_f(gray, 1.0f); }
void stroke_f(float r, float g_, float b, float a) {
    if (PGraphics* graphics = g.get()) graphics->stroke_f(r, g_, b, a);
}
void stroke_f(float gray, float a) {
    if (PGraphics* graphics = g.get()) graphics->stroke_f(gray, a);
}
void stroke_f(float gray) { stroke_f(gray, 1.0f); }
void tint_f(float r, float g_, float b, float a) {
    if (PGraphics* graphics = g.get()) graphics->tint_f(r, g_, b, a);
}
void tint_f(float gray, float a) {
    if (PGraphics* graphics = g.get()) graphics->tint_f(gray, a);
}
void background_f(float r, float g_, float b, float a) {
    if (PGraphics* graphics = g.get()) graphics->background_f(r, g_, b, a);
}
// Passed to the graphics object's own one-argument form, so the alpha is settled there and not
// here, unlike fill_f(gray) and stroke_f(gray).
void background_f(float gray) {
    if (PGraphics* graphics = g.get()) graphics->background_f(gray);
}

void strokeWeight(float weight) {
    if (PGraphics* graphics = g.get()) graphics->strokeWeight(weight);
}
void strokeJoin(int join) {
    if (PGraphics* graphics = g.get()) graphics->strokeJoin(join);
}
void strokeCap(int cap) {
    if (PGraphics* graphics = g.get()) graphics->strokeCap(cap);
}
void stroke_properties(float join_resolution, float cap_resolution, float miter_limit_angle) {
    if (PGraphics* graphics = g.get()) graphics->stroke_properties(join_resolution, cap_resolution, miter_limit_angle);
}
// pushStyle and popStyle each look up `g` separately, so a pair works on one object only if `g` is
// the same at both calls.
void pushStyle() {
    if (PGraphics* graphics = g.get()) graphics->pushStyle();
}
void popStyle() {
    if (PGraphics* graphics = g.get()) graphics->popStyle();
}
void pointSize(float size) {
    if (PGraphics* graphics = g.get()) graphics->pointSize(size);
}

// With `g` the gray is narrowed to float and read in its colour mode; without it the gray counts
// in bytes with alpha 255. So color(128.0) packs 128, 128, 128, 255 before there is a graphics
// object, while color(0.5) truncates to 0 and gives opaque black.
PackedColor color(double gray) {
    if (PGraphics* graphics = g.get()) return graphics->color(static_cast<float>(gray));
    return pack_byte_units(gray, gray, gray, 255.0);
}
// Without `g` the alpha is in bytes too: an alpha of 127.5 is packed as 127.
PackedColor color(double gray, double alpha) {
    if (PGraphics* graphics = g.get()) return graphics->color(static_cast<float>(gray), static_cast<float>(alpha));
    return pack_byte_units(gray, gray, gray, alpha);
}
// Without `g` an earlier colorMode call cannot matter, since it was dropped, so the channels go
// straight into the bytes.
PackedColor color(double ch1, double ch2, double ch3) {
    if (PGraphics* graphics = g.get())
        return graphics->color(static_cast<float>(ch1), static_cast<float>(ch2), static_cast<float>(ch3));
    return pack_byte_units(ch1, ch2, ch3, 255.0);
}
// The same arguments can mean very different colours: color(0.2, 0.2, 0.2, 1) without `g` packs
// the bytes 0, 0, 0 and alpha 1 of 255, which is almost invisible.
PackedColor color(double ch1, double ch2, double ch3, double alpha) {
    if (PGraphics* graphics = g.get())
        return graphics->color(static_cast<float>(ch1), static_cast<float>(ch2), static_cast<float>(ch3),
                               static_cast<float>(alpha));
    return pack_byte_units(ch1, ch2, ch3, alpha);
}
// Neither color_f nor lerpColor consults `g`, so they give the same result with and without a
// graphics object; lerpColor is a static member of PGraphics.
PackedColor color_f(float r, float g_, float b, float a) { return color_pack(r, g_, b, a); }
PackedColor color_f(float gray, float a) { return color_pack(gray, gray, gray, a); }
PackedColor lerpColor(PackedColor c1, PackedColor c2, float amount) { return PGraphics::lerpColor(c1, c2, amount); }

// Here and in the six extractors below the scale of the answer follows the colour mode of `g`, so
// one packed colour can give different numbers after a colorMode call or a change of `g`.
float red(PackedColor color) {
    if (PGraphics* graphics = g.get()) return graphics->red(color);
    return channel_without_graphics();
}
float green(PackedColor color) {
    if (PGraphics* graphics = g.get()) return graphics->green(color);
    return channel_without_graphics();
}
float blue(PackedColor color) {
    if (PGraphics* graphics = g.get()) return graphics->blue(color);
    return channel_without_graphics();
}
float alpha(PackedColor color) {
    if (PGraphics* graphics = g.get()) return graphics->alpha(color);
    return channel_without_graphics();
}
float hue(PackedColor color) {
    if (PGraphics* graphics = g.get()) return graphics->hue(color);
    return channel_without_graphics();
}
float saturation(PackedColor color) {
    if (PGraphics* graphics = g.get()) return graphics->saturation(color);
    return channel_without_graphics();
}
float brightness(PackedColor color) {
    if (PGraphics* graphics = g.get()) return graphics->brightness(color);
    return channel_without_graphics();
}

// Only clears the flag; the warning itself is logged by the next extractor call that finds no `g`.
void reset_color_extractor_warning() { extractor_warning_given = false; }

} // namespace velumo
