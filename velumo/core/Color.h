#pragma once
// Packed colours and the RGB/HSB conversions.
//
// A PackedColor is 0xAABBGGRR: red in the lowest byte, so its bytes in memory
// are R, G, B, A, the pixel order of the framework's surfaces. Byte arguments
// keep only their low 8 bits (300 -> 44, -1 -> 255) and float channels are
// multiplied by 255 and truncated, wrapping outside 0..1: these functions
// never clamp. They keep no state and may be called from any thread; image
// operations call them per pixel, hence inline.
#include <cmath>
#include <cstdint>

namespace velumo {

using PackedColor = uint32_t;

inline PackedColor color_pack_bytes(int red, int green, int blue, int alpha) {
    return (static_cast<uint32_t>(alpha) & 0xFFu) << 24 | (static_cast<uint32_t>(blue) & 0xFFu) << 16 |
           (static_cast<uint32_t>(green) & 0xFFu) << 8 | (static_cast<uint32_t>(red) & 0xFFu);
}

inline PackedColor color_pack_rgb_bytes(int red, int green, int blue) {
    return color_pack_bytes(red, green, blue, 255);
}

inline PackedColor color(int gray) { return color_pack_bytes(gray, gray, gray, 255); }
inline PackedColor color(int gray, int alpha) { return color_pack_bytes(gray, gray, gray, alpha); }
inline PackedColor color(int red, int green, int blue) { return color_pack_bytes(red, green, blue, 255); }
inline PackedColor color(int red, int green, int blue, int alpha) {
    return color_pack_bytes(red, green, blue, alpha);
}

inline void color_unpack_bytes(PackedColor c, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) {
    red   = static_cast<uint8_t>(c & 0xFFu);
    green = static_cast<uint8_t>((c >> 8) & 0xFFu);
    blue  = static_cast<uint8_t>((c >> 16) & 0xFFu);
    alpha = static_cast<uint8_t>((c >> 24) & 0xFFu);
}

namespace color_detail {
// value * 255 in single precision, truncated toward zero; the caller keeps the low byte
inline int float_to_byte_wrapping(float value) {
    const float scaled = value * 255.0f;
    // out-of-range floats would be undefined to convert: keep their low bits sane
    if (!(scaled > -2147483648.0f && scaled < 2147483647.0f)) return 0;
    return static_cast<int>(scaled);
}
inline int float_to_byte_rounding(float value) {
    const float scaled = value * 255.0f + 0.5f;
    if (!(scaled > -2147483648.0f && scaled < 2147483647.0f)) return 0;
    return static_cast<int>(scaled);
}
} // namespace color_detail

inline PackedColor color_pack(float red, float green, float blue, float alpha) {
    using color_detail::float_to_byte_wrapping;
    return color_pack_bytes(float_to_byte_wrapping(red), float_to_byte_wrapping(green),
                            float_to_byte_wrapping(blue), float_to_byte_wrapping(alpha));
}

inline float color_red(PackedColor c) { return static_cast<float>(c & 0xFFu) / 255.0f; }
inline float color_green(PackedColor c) { return static_cast<float>((c >> 8) & 0xFFu) / 255.0f; }
inline float color_blue(PackedColor c) { return static_cast<float>((c >> 16) & 0xFFu) / 255.0f; }
inline float color_alpha(PackedColor c) { return static_cast<float>((c >> 24) & 0xFFu) / 255.0f; }

inline void color_unpack(PackedColor c, float& red, float& green, float& blue, float& alpha) {
    red   = color_red(c);
    green = color_green(c);
    blue  = color_blue(c);
    alpha = color_alpha(c);
}

void        rgb_to_hsb(float red, float green, float blue, float& hue, float& saturation, float& brightness);
void        hsb_to_rgb(float hue, float saturation, float brightness, float& red, float& green, float& blue);
PackedColor color_pack_hsb(float hue, float saturation, float brightness, float alpha);

} // namespace velumo
