#pragma once
// The state of one parse, shared by the document, geometry and gradient
// parts of the parser. Internal to velumo/graphics/svg.
//
// The attribute stack is a fixed array of 128 records: groups nested deeper
// than that share the top record instead of growing anything, so no document
// can make the parser allocate or recurse in proportion to its nesting.
#include <cstdint>

#include "velumo/graphics/svg/SVGImage.h"
#include "velumo/graphics/svg/SVGParser.h"

namespace velumo {

inline constexpr int SVG_MAX_ATTRIBUTE_RECORDS = 128;
inline constexpr int SVG_MAX_ATTRIBUTES        = 128; // pairs + terminator in one tag
inline constexpr int SVG_MAX_DASHES            = 8;

struct SVGAttributes {
    char        id[64];
    float       transform[6];
    uint32_t    fill_color;
    uint32_t    stroke_color;
    float       opacity;
    float       fill_opacity;
    float       stroke_opacity;
    char        fill_gradient_id[64];
    char        stroke_gradient_id[64];
    float       stroke_width;
    float       dash_offset;
    float       dash_array[SVG_MAX_DASHES];
    int         dash_count;
    SVGLineJoin line_join;
    SVGLineCap  line_cap;
    float       miter_limit;
    SVGFillRule fill_rule;
    float       font_size;
    uint32_t    stop_color;
    float       stop_opacity;
    float       stop_offset;
    uint8_t     fill_kind;   // 0 none, 1 colour, 2 gradient reference
    uint8_t     stroke_kind;
    uint8_t     visible;
    uint8_t     paint_order;
};

struct SVGStyleRule {
    char*         class_name;
    char*         declarations;
    SVGStyleRule* next;
};

struct SVGGradientData {
    char             id[64];
    char             ref[64];
    SVGPaintType     type;
    SVGCoordinate    coordinates[5]; // slots 1..5 of the attribute table at 0..4
    SVGSpread        spread;
    uint8_t          units; // 0 user space, 1 object bounding box
    float            transform[6];
    int              stop_count;
    int              stop_capacity;
    SVGGradientStop* stops;
    SVGGradientData* next;
};

struct SVGParser {
    SVGAttributes    attributes[SVG_MAX_ATTRIBUTE_RECORDS];
    int              attr_head;
    float*           points;
    int              point_count;
    int              point_capacity;
    SVGPath*         pending_paths;
    SVGImage*        image;
    SVGStyleRule*    style_rules;
    SVGGradientData* gradients;
    SVGShape*        shapes_tail;
    float            view_minx, view_miny, view_width, view_height;
    int              align_x, align_y, align_type;
    float            dpi;
    uint8_t          defs_flag;
    uint8_t          style_flag;
    int              style_depth; // nesting of style/class application (a rule may name its own class)
};

// Document level (SVGParser.cpp)
int   svg_parse_attribute(SVGParser* p, const char* name, const char* value);
void  svg_parse_style(SVGParser* p, const char* declarations);
float svg_convert_to_pixels(SVGParser* p, SVGCoordinate c, float origin, float length);
float svg_parse_length(SVGParser* p, const char* text, float origin, float length); // coordinate, then pixels
float svg_actual_length(SVGParser* p);  // view box diagonal / sqrt(2)
const char* svg_parse_number_token(const char* s, char* buffer, int size);
SVGAttributes* svg_top_attributes(SVGParser* p);
void svg_push_attributes(SVGParser* p);
void svg_pop_attributes(SVGParser* p);

// Geometry (SVGPathGeometry.cpp)
void svg_reset_path(SVGParser* p);
void svg_add_point(SVGParser* p, float x, float y);
void svg_move_to(SVGParser* p, float x, float y);
void svg_line_to(SVGParser* p, float x, float y);
void svg_cubic_to(SVGParser* p, float x1, float y1, float x2, float y2, float x3, float y3);
void svg_add_path(SVGParser* p, bool closed);
void svg_add_shape(SVGParser* p);
void svg_parse_path(SVGParser* p, const char** attributes);
void svg_parse_rect(SVGParser* p, const char** attributes);
void svg_parse_circle(SVGParser* p, const char** attributes);
void svg_parse_ellipse(SVGParser* p, const char** attributes);
void svg_parse_line(SVGParser* p, const char** attributes);
void svg_parse_poly(SVGParser* p, const char** attributes, bool close);
// Reads one path-data item (number or one-character command) into `item`.
const char* svg_get_next_path_item(const char* s, char* item, bool arc_flag);

// Gradients and view box (SVGGradients.cpp)
void svg_parse_gradient(SVGParser* p, const char** attributes, SVGPaintType kind);
void svg_parse_gradient_stop(SVGParser* p, const char** attributes);
SVGGradient* svg_create_gradient(SVGParser* p, const char* id, const float* local_bounds, const float* xform,
                                 SVGPaintType* paint_type);
void svg_resolve_gradients(SVGParser* p);
void svg_fit_view_box(SVGParser* p, const char* units);
void svg_delete_gradient_data(SVGGradientData* data);

// Bounded copy: at most size - 1 characters, always NUL-terminated.
void svg_copy_text(char* dst, const char* src, int size);
bool svg_is_space(char c);
bool svg_is_digit(char c);

} // namespace velumo
