#pragma once
// The framework's drawing constants: shape kinds, modes, blend codes, texture
// settings, hint codes, joins and caps.
//
// They are plain ints, not enums, because they travel through int fields of
// records shared with the tessellation, the renderers and the retained shapes,
// and sketches compare and store them as numbers. Note that `STROKE_CAP_ROUND`
// and `STROKE_JOIN_ROUND` share the value 50, and that the arc modes `OPEN`,
// `CHORD` and `PIE` reuse the values of the line shape kinds: each code is
// only meaningful in its own field.
#include "velumo/graphics/tessellation/StrokeCodes.h"

namespace velumo {

// shape kinds
inline constexpr int SHAPE_KIND_NONE = 16; // only as UShape::draw_kind: "draw by kind"
inline constexpr int TRIANGLES       = 17;
inline constexpr int TRIANGLE_STRIP  = 18;
inline constexpr int TRIANGLE_FAN    = 19;
inline constexpr int QUADS           = 20;
inline constexpr int QUAD_STRIP      = 21;
inline constexpr int POLYGON         = 22;
inline constexpr int POINTS          = 23;
inline constexpr int LINES           = 24;
inline constexpr int LINE_STRIP      = 25;
inline constexpr int LINE_LOOP       = 26;

// arc modes (first argument of arc)
inline constexpr int OPEN  = 25;
inline constexpr int CHORD = 26;
inline constexpr int PIE   = 27;

// polygon triangulation
inline constexpr int POLYGON_TRIANGULATION_FASTER = 112;
inline constexpr int POLYGON_TRIANGULATION_GOOD   = 113;
inline constexpr int POLYGON_TRIANGULATION_BETTER = 114;

// shape render orders
inline constexpr int SHAPE_RENDER_ORDER_SORTED     = 144;
inline constexpr int SHAPE_RENDER_ORDER_SUBMISSION = 145;
inline constexpr int SHAPE_RENDER_ORDER_IMMEDIATE  = 146;

// stroke render modes
inline constexpr int STROKE_RENDER_MODE_TRIANGULATE_2D     = 80;
inline constexpr int STROKE_RENDER_MODE_TUBE_3D            = 81;
inline constexpr int STROKE_RENDER_MODE_NATIVE             = 82;
inline constexpr int STROKE_RENDER_MODE_LINE_SHADER        = 83;
inline constexpr int STROKE_RENDER_MODE_BARYCENTRIC_SHADER = 84;
inline constexpr int STROKE_RENDER_MODE_GEOMETRY_SHADER    = 85;

// point render modes
inline constexpr int POINT_RENDER_MODE_NATIVE          = 96;
inline constexpr int POINT_RENDER_MODE_TRIANGULATE     = 97;
inline constexpr int POINT_RENDER_MODE_POINT_SHADER    = 98;
inline constexpr int POINT_RENDER_MODE_GEOMETRY_SHADER = 99;

// rectangle, ellipse, image and shape modes
inline constexpr int CENTER  = 0;
inline constexpr int CORNER  = 32;
inline constexpr int CORNERS = 33;
inline constexpr int RADIUS  = 34;

// text alignment (PFont's text_align_x and text_align_y; CENTER above is
// the centre on both axes). LEFT and RIGHT equal the arrow keys' scancodes.
inline constexpr int LEFT     = 80;
inline constexpr int RIGHT    = 79;
inline constexpr int TOP      = 176;
inline constexpr int BOTTOM   = 177;
inline constexpr int BASELINE = 178;

// colour modes
inline constexpr int RGB = 0;
inline constexpr int HSB = 2;

// blend modes
inline constexpr int BLEND          = 128;
inline constexpr int ADD            = 129;
inline constexpr int SUBTRACT       = 130;
inline constexpr int LIGHTEST       = 131;
inline constexpr int DARKEST        = 132;
inline constexpr int MULTIPLY       = 133;
inline constexpr int SCREEN         = 134;
inline constexpr int EXCLUSION      = 135;
inline constexpr int REPLACE        = 136;
inline constexpr int DIFFERENCE     = 137;
inline constexpr int OVERLAY        = 138;
inline constexpr int HARD_LIGHT     = 139;
inline constexpr int SOFT_LIGHT     = 140;
inline constexpr int DODGE          = 141;
inline constexpr int BURN           = 142;
inline constexpr int MULTIPLY_ALPHA = 143;

// image filter modes (PImage::filter)
inline constexpr int THRESHOLD = 224;
inline constexpr int GRAY      = 225;
inline constexpr int OPAQUE    = 226;
inline constexpr int INVERT    = 227;
inline constexpr int POSTERIZE = 228;
inline constexpr int BLUR      = 229;
inline constexpr int ERODE     = 230;
inline constexpr int DILATE    = 231;

// texture filters and wraps
inline constexpr int NEAREST         = 192;
inline constexpr int LINEAR          = 193;
inline constexpr int MIPMAP          = 194;
inline constexpr int REPEAT          = 208;
inline constexpr int CLAMP_TO_EDGE   = 209;
inline constexpr int CLAMP_TO_BORDER = 210;
inline constexpr int MIRRORED_REPEAT = 211;

// hint codes
inline constexpr int ENABLE_SMOOTH_LINES      = 160;
inline constexpr int DISABLE_SMOOTH_LINES     = 161;
inline constexpr int ENABLE_DEPTH_TEST        = 162;
inline constexpr int DISABLE_DEPTH_TEST       = 163;
inline constexpr int ENABLE_FRAMEBUFFER_COPY  = 166;
inline constexpr int DISABLE_FRAMEBUFFER_COPY = 167;
inline constexpr int ENABLE_DEPTH_SORT        = 168;
inline constexpr int DISABLE_DEPTH_SORT       = 169;

// stroke joins and caps: STROKE_JOIN_*, STROKE_CAP_* and the outline
// stroker's OUTLINE_JOIN_*, defined with the stroker in StrokeCodes.h

// 20 degrees in radians: the default angular step of round joins and caps
inline constexpr float DEFAULT_ROUND_RESOLUTION = 0.34906584f;
inline constexpr float DEFAULT_MITER_LIMIT_ANGLE = 163.0f;

} // namespace velumo
