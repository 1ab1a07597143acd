// RGB <-> HSB. Two HSB-to-RGB formulations exist on purpose: hsb_to_rgb
// expects a hue in [0, 360) and returns floats for the colour-mode code,
// color_pack_hsb wraps any hue and rounds to the nearest byte.
#include "velumo/core/Color.h"

#include <algorithm>

namespace velumo {

// The largest channel picks the formula: its 120-degree position (red 0, green 120, blue 240) is
// shifted by up to 60 degrees by the difference of the other two. Black has no maximum to divide
// by, so its saturation is set to 0, and any gray gets hue 0.
void rgb_to_hsb(float red, float green, float blue, float& hue, float& saturation, float& brightness) {
    const float max   = std::max({red, green, blue});
    const float min   = std::min({red, green, blue});
    const float delta = max - min;
    brightness        = max;
    saturation        = max == 0.0f ? 0.0f : delta / max;
    if (delta == 0.0f) {
        hue = 0.0f;
        return;
    }
    if (max == red) {
        hue = 60.0f * std::fmod((green - blue) / delta, 6.0f);
    } else if (max == green) {
        hue = 60.0f * ((blue - red) / delta + 2.0f);
    } else {
        hue = 60.0f * ((red - green) / delta + 4.0f);
    }
    // Only the red formula can go below zero, when blue exceeds green: (1, 0, 0.5) gives -0.5 * 60
    // = -30, stored as 330.
    if (hue < 0.0f) hue += 360.0f;
}

void hsb_to_rgb(float hue, float saturation, float brightness, float& red, float& green, float& blue) {
    const float chroma = saturation * brightness;
    // The middle channel, rising and falling within each 120 degrees: at hue 90, 1.5 - 1 leaves
    // 0.5, so x is half the chroma.
    const float x      = chroma * (1.0f - std::fabs(std::fmod(hue / 60.0f, 2.0f) - 1.0f));
    const float m      = brightness - chroma;
    float       r = 0, g = 0, b = 0;
    if (hue < 60.0f) {
        r = chroma, g = x, b = 0;
    } else if (hue < 120.0f) {
        r = x, g = chroma, b = 0;
    } else if (hue < 180.0f) {
        r = 0, g = chroma, b = x;
    } else if (hue < 240.0f) {
        r = 0, g = x, b = chroma;
    } else if (hue < 300.0f) {
        r = x, g = 0, b = chroma;
    } else {
        // Hue 360 also lands here and still gives red, since x is then 0. A negative hue would
        // take the first branch with a wrong x, so callers wrap it beforehand.
        r = chroma, g = 0, b = x;
    }
    red   = r + m;
    green = g + m;
    blue  = b + m;
}

PackedColor color_pack_hsb(float hue, float saturation, float brightness, float alpha) {
    float red, green, blue;
    if (saturation == 0.0f) {
        red = green = blue = brightness;
    } else {
        // fmod keeps the sign, hence the added turn: -30 becomes 330, then 5.5, which is sector 5
        // with f = 0.5.
        float h = std::fmod(hue, 360.0f);
        if (h < 0.0f) h += 360.0f;
        h /= 60.0f;
        const int   i = static_cast<int>(h);
        const float f = h - static_cast<float>(i);
        const float v = brightness;
        const float p = brightness * (1.0f - saturation);
        const float q = brightness * (1.0f - saturation * f);
        const float t = brightness * (1.0f - saturation * (1.0f - f));
        switch (i) {
            case 0: red = v, green = t, blue = p; break;
            case 1: red = q, green = v, blue = p; break;
            case 2: red = p, green = v, blue = t; break;
            case 3: red = p, green = q, blue = v; break;
            case 4: red = t, green = p, blue = v; break;
            default: red = v, green = p, blue = q; break;
        }
    }
    using color_detail::float_to_byte_rounding;
    // Rounding makes 0.5 into byte 128, where color_pack truncates to 127. Values above 1 still
    // wrap: 2.0 becomes 510, stored as 254.
    return color_pack_bytes(float_to_byte_rounding(red), float_to_byte_rounding(green),
                            float_to_byte_rounding(blue), float_to_byte_rounding(alpha));
}

} // namespace velumo
