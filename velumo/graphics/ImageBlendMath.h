#pragma once
// The per-pixel arithmetic of PImage::blend and PImage::filter:
// byte <-> channel conversions, luminance, and the blend of one channel and
// one pixel. Exposed so that the formulas can be checked on their own.
#include <cmath>
#include <cstdint>

#include "velumo/core/Color.h"

namespace velumo {

// the nearest single-precision float to 1/255
inline constexpr float BYTE_TO_CHANNEL = 0.003921569f;

inline float channel_from_byte(uint8_t b) { return static_cast<float>(b) * BYTE_TO_CHANNEL; }

// 255 above 1, otherwise v x 255 rounded half away from zero; below 0 gives 0
inline uint8_t channel_to_byte(float v) {
    if (v > 1.0f) return 255;
    if (!(v > 0.0f)) return 0;
    return static_cast<uint8_t>(std::lroundf(v * 255.0f));
}

// (77 r + 151 g + 28 b) >> 8; the weights add up to 256, so white stays 255
inline int luminance(uint8_t r, uint8_t g, uint8_t b) { return (77 * r + 151 * g + 28 * b) >> 8; }

inline int luminance(PackedColor c) {
    return luminance(static_cast<uint8_t>(c & 0xFFu), static_cast<uint8_t>((c >> 8) & 0xFFu),
                     static_cast<uint8_t>((c >> 16) & 0xFFu));
}

// The blended value of one colour channel (source s over destination d,
// both in 0..1) for a blend-mode code; BLEND and unknown codes give s.
float blend_channel(int mode, float s, float d);

// One source pixel blended onto one destination pixel: REPLACE takes the
// source whole; every other mode moves each colour channel from d towards
// blend_channel by the source alpha, and only BLEND changes the alpha
// (source-over).
PackedColor blend_pixel(int mode, PackedColor source, PackedColor destination);

} // namespace velumo
