#pragma once
// The parsed SVG image: shapes made of cubic Bézier paths in image pixels,
// with their paint and stroke style. Every consumer (the rasteriser, the
// image loader, the shape builder) reads this model and never changes it.
//
// The records are plain data with explicit ownership: the image owns its
// shapes, a shape its paths and gradient paints, a path its points. They are
// allocated with malloc so that `delete_svg_image` can free a partly built
// image on any path; nothing here is virtual and nothing logs.
#include <cstdint>

namespace velumo {

enum class SVGPaintType : int8_t { Undefined = -1, None = 0, Color = 1, LinearGradient = 2, RadialGradient = 3 };
enum class SVGSpread : uint8_t { Pad = 0, Reflect = 1, Repeat = 2 };
enum class SVGLineJoin : uint8_t { Miter = 0, Round = 1, Bevel = 2 };
enum class SVGLineCap : uint8_t { Butt = 0, Round = 1, Square = 2 };
enum class SVGFillRule : uint8_t { NonZero = 0, EvenOdd = 1 };

inline constexpr uint8_t SVG_FLAGS_VISIBLE = 0x01;
// paint order: three 2-bit fields, first painted in the low bits
inline constexpr uint8_t SVG_PAINT_FILL    = 0;
inline constexpr uint8_t SVG_PAINT_MARKERS = 1;
inline constexpr uint8_t SVG_PAINT_STROKE  = 2;
inline constexpr uint8_t SVG_PAINT_ORDER_DEFAULT = 24; // fill, stroke, markers

struct SVGGradientStop {
    uint32_t color;  // 0xAABBGGRR, alpha = stop opacity x 255
    float    offset; // not clamped
};

struct SVGGradient {
    float           transform[6]; // image pixels -> gradient space
    SVGSpread       spread;
    float           fx, fy;       // focal point divided by the radius
    int             stop_count;
    SVGGradientStop stops[1];     // stop_count entries in the same allocation
};

struct SVGPaint {
    SVGPaintType type;
    union {
        uint32_t     color;    // 0xAABBGGRR when type is Color
        SVGGradient* gradient; // owned when type is a gradient kind
    };
};

struct SVGPath {
    float*   points;      // 2 x point_count floats, owned
    int      point_count; // 1 + 3 x segments
    char     closed;
    float    bounds[4];   // tight bounds of the curve: minx, miny, maxx, maxy
    SVGPath* next;
};

struct SVGShape {
    char        id[64];
    SVGPaint    fill;
    SVGPaint    stroke;
    float       opacity;
    float       stroke_width;
    float       dash_offset;
    float       dash_array[8];
    int8_t      dash_count;
    SVGLineJoin line_join;
    SVGLineCap  line_cap;
    float       miter_limit;
    SVGFillRule fill_rule;
    uint8_t     paint_order;
    uint8_t     flags;
    float       bounds[4];
    char        fill_gradient_id[64];
    char        stroke_gradient_id[64];
    float       transform[6];
    SVGPath*    paths;
    SVGShape*   next;
};

struct SVGImage {
    float     width;
    float     height;
    SVGShape* shapes; // document order
};

// Frees the image and everything it owns; null is accepted.
void delete_svg_image(SVGImage* image);

// A copy of one path (points, count, closed, bounds) with a null `next`;
// null for a null path or when memory runs out.
SVGPath* duplicate_svg_path(const SVGPath* path);

// Frees one path list (points and records).
void delete_svg_paths(SVGPath* path);

} // namespace velumo
