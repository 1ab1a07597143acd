#pragma once
// The framework's own SVG parser: the text of a document into an SVGImage.
//
// It knows a fixed subset (svg, g, path, the basic shapes, gradients, stops,
// defs and style with CSS class rules) and cuts the text up in place. It
// never logs and never fails on malformed input: what it cannot read it
// skips, and only a failure to allocate (or to read the file) gives null.
#include "velumo/graphics/svg/SVGImage.h"

namespace velumo {

// `text` is a writable NUL-terminated buffer that the parser cuts up;
// `units` a unit name ("px" for pixels). Owned result, freed with
// delete_svg_image.
SVGImage* parse_svg(char* text, const char* units, float dpi);
SVGImage* parse_svg_file(const char* path, const char* units, float dpi);

// The tokenizer alone: start gets the name and (name, value) pairs ended by a
// null name, end the name, content the text between tags. Returns 1.
using SVGStartHandler   = void (*)(void* user, const char* element, const char** attributes);
using SVGEndHandler     = void (*)(void* user, const char* element);
using SVGContentHandler = void (*)(void* user, const char* content);
int svg_tokenize(char* text, SVGStartHandler start, SVGEndHandler end, SVGContentHandler content, void* user);

// Colour text to 0x00BBGGRR; unknown texts are grey (128, 128, 128).
uint32_t svg_parse_color(const char* text);
// A locale-independent number reader; 0 for text that is not a number.
double svg_atof(const char* text);

enum class SVGUnits : int { User = 0, Px, Pt, Pc, Mm, Cm, In, Percent, Em, Ex };
struct SVGCoordinate {
    float value;
    int   units; // SVGUnits
};
SVGCoordinate svg_parse_coordinate_raw(const char* text);

// Transform lists; matrices are (a, b, c, d, e, f) as in SVG's matrix().
void svg_parse_transform(float* xform, const char* text);
void svg_xform_identity(float* t);
void svg_xform_multiply(float* t, const float* s); // t becomes "t, then s"
void svg_xform_inverse(float* inv, const float* t);
void svg_xform_point(float* dx, float* dy, float x, float y, const float* t);
// Tight bounds of one cubic segment given as 8 floats.
void svg_curve_bounds(float* bounds, const float* curve);

} // namespace velumo
