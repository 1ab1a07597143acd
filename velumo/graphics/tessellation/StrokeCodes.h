#pragma once
// Join and cap codes of strokes, shared by the 2D polyline stroker (this
// layer) and the graphics core, which re-exports them through
// GraphicsConstants.h. Plain ints: they travel in int fields of shape records.
//
// STROKE_CAP_ROUND and STROKE_JOIN_ROUND share the value 50; each code only
// means something in its own field. 48 and 49 are the outline stroker's own
// join codes; stroke_polyline_2d accepts them as a join too.
namespace velumo {

inline constexpr int OUTLINE_JOIN_BEVEL = 48;
inline constexpr int OUTLINE_JOIN_MITER = 49;

inline constexpr int STROKE_JOIN_ROUND = 50;
inline constexpr int STROKE_JOIN_NONE  = 51;
inline constexpr int STROKE_JOIN_BEVEL = 52; // the framework default
inline constexpr int STROKE_JOIN_MITER = 53;

inline constexpr int STROKE_CAP_ROUND   = 50;
inline constexpr int STROKE_CAP_BUTT    = 64; // the framework default: no cap geometry
inline constexpr int STROKE_CAP_SQUARE  = 65; // the end extended by half the width
inline constexpr int STROKE_CAP_POINTED = 66; // one point half the width beyond the end

} // namespace velumo
