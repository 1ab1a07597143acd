#pragma once
// Colour and style functions a sketch calls without naming a graphics
// object: each acts on the current graphics `g` and does nothing (or
// answers 0) while there is none, so they are safe before `setup()`.
//
// `color` with a floating-point channel is the colour-mode form; with int
// channels only it is the byte form of velumo/core/Color.h, so
// `color(255, 0, 0)` packs bytes and `color(0.2, 0.2, 0.2, 1)` is read in
// g's colour mode. Without `g` the colour-mode form counts in bytes, the
// byte forms' answer in the default colour mode.
#include <type_traits>

#include "velumo/core/Color.h"

namespace velumo {

class PImage;

void colorMode(int mode, float max);
void colorMode(int mode, float max1, float max2, float max3);
void colorMode(int mode, float max1, float max2, float max3, float max_alpha);

void noFill();
void noStroke();
void noTint();

// packed colours
void fill(PackedColor color);
void stroke(PackedColor color);
void tint(PackedColor color);
void background(PackedColor color);
void background(PImage* image);

// colour-mode units
void fill(float gray);
void fill(int gray);
void fill(double gray);
void fill(float gray, float alpha);
void fill(float ch1, float ch2, float ch3);
void fill(float ch1, float ch2, float ch3, float alpha);
void stroke(float gray);
void stroke(int gray);
void stroke(double gray);
void stroke(float gray, float alpha);
void stroke(float ch1, float ch2, float ch3);
void stroke(float ch1, float ch2, float ch3, float alpha);
void tint(float gray);
void tint(int gray);
void tint(double gray);
void tint(float gray, float alpha);
void tint(float ch1, float ch2, float ch3);
void tint(float ch1, float ch2, float ch3, float alpha);
void background(float gray);
void background(int gray);
void background(double gray);
void background(float gray, float alpha);
void background(float ch1, float ch2, float ch3);
void background(float ch1, float ch2, float ch3, float alpha);

// floats from 0 to 1, whatever the colour mode
void fill_f(float r, float g, float b, float a);
void fill_f(float gray, float a);
void fill_f(float gray); // alpha 1
void stroke_f(float r, float g, float b, float a);
void stroke_f(float gray, float a);
void stroke_f(float gray); // alpha 1
void tint_f(float r, float g, float b, float a);
void tint_f(float gray, float a);
void background_f(float r, float g, float b, float a);
void background_f(float gray);

void strokeWeight(float weight);
void strokeJoin(int join);
void strokeCap(int cap);
void stroke_properties(float join_resolution, float cap_resolution, float miter_limit_angle);
void pushStyle();
void popStyle();
void pointSize(float size);

// colour values
PackedColor color(double gray);
PackedColor color(double gray, double alpha);
PackedColor color(double ch1, double ch2, double ch3);
PackedColor color(double ch1, double ch2, double ch3, double alpha);
// mixed channels such as (0.2, 0.2, 0.2, 1): the colour-mode form above
template <typename... Channels>
    requires(sizeof...(Channels) >= 1 && sizeof...(Channels) <= 4 && (std::is_arithmetic_v<Channels> && ...) &&
             (std::is_floating_point_v<Channels> || ...))
PackedColor color(Channels... channels) {
    return color(static_cast<double>(channels)...);
}
PackedColor color_f(float r, float g, float b, float a);
PackedColor color_f(float gray, float a);
PackedColor lerpColor(PackedColor c1, PackedColor c2, float amount);

// Channels in g's colour mode. Without `g` they answer 0; the first such call
// of any of the seven logs one warning for all of them.
float red(PackedColor color);
float green(PackedColor color);
float blue(PackedColor color);
float alpha(PackedColor color);
float hue(PackedColor color);
float saturation(PackedColor color);
float brightness(PackedColor color);

// Lets the next extractor call without `g` warn again (tests).
void reset_color_extractor_warning();

} // namespace velumo
