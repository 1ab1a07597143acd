#pragma once
// The upper bounds of the detail settings and of the built-in text, far
// above what a display can resolve, so that a hostile or mistaken value
// costs bounded memory and time instead of ending the process.
//
// - ellipseDetail, arcDetail, bezierDetail, curveDetail: at most 65,536
//   segments (a circle 8,000 px across is then five millionths of a pixel
//   from its polygon); a shape built from one call holds at most 65,538
//   vertices (an arc's fan: its centre and 65,537 points).
// - sphereDetail: at most 256 slices and 256 bands (a sphere 4,000 px across
//   departs from its polygonal outline by 0.15 px); the mesh holds at most
//   393,216 vertices (24 MiB).
// - built-in glyph text: at most 262,144 glyphs per call (three 4K screens
//   full of 8 x 12 cells); the rest of a longer text is not drawn.
// A setting above its maximum is stored as the maximum with one warning per
// call; text cut short warns once per process.
#include <cstddef>
#include <cstdint>

namespace velumo {

inline constexpr int32_t MAX_SEGMENT_DETAIL       = 65536;
inline constexpr int32_t MAX_SPHERE_DETAIL        = 256;
inline constexpr size_t  MAX_BUILTIN_TEXT_GLYPHS  = size_t{1} << 18;

// value, or maximum with the warning "<setting>(<value>) is above the
// maximum of <maximum>; <maximum> is used" when value exceeds it
int32_t capped_detail(const char* setting, int32_t value, int32_t maximum);

} // namespace velumo
