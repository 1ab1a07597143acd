// Text dumps of parsed SVG images (see SVGDump.h).
#include "SVGDump.h"

#include <cstdio>
#include <vector>

#include "support/TextJoin.h"
#include "velumo/graphics/svg/SVGParser.h"

namespace velumo_test {

namespace {

// Six significant digits are enough to tell values apart without showing the last bits of float
// rounding: a third prints as 0.333333. The longest results, such as -1.17549e-38, fit easily in
// the buffer.
std::string number(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.6g", static_cast<double>(v));
    std::string out = buffer;
    // Negative zero equals zero but prints with a sign, and which of the two a calculation gives
    // can depend on the order of its steps. Folding them keeps equal models equal as text.
    if (out == "-0") out = "0";
    return out;
}

// Leading zeros are kept, so 0xff gives 000000ff and colours line up at eight digits.
std::string hex(uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%08x", v);
    return buffer;
}

} // namespace

SVGImagePtr parse_svg_text(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    // The parser is handed a bare pointer with no length, so the copy has to end in a zero byte.
    // Empty text still gives a valid one-byte buffer.
    buffer.push_back('\0');
    return SVGImagePtr(velumo::parse_svg(buffer.data(), "px", 96.0f));
}

std::string dump_paint(const velumo::SVGPaint& paint) {
    using velumo::SVGPaintType;
    switch (paint.type) {
    case SVGPaintType::Undefined: return "undefined";
    case SVGPaintType::None: return "none";
    case SVGPaintType::Color: return joined("color ", hex(paint.color));
    case SVGPaintType::LinearGradient:
    case SVGPaintType::RadialGradient: {
        // A paint of either gradient type must have its gradient set, because it is dereferenced
        // unchecked.
        const velumo::SVGGradient& g = *paint.gradient;
        std::string out = paint.type == SVGPaintType::LinearGradient ? "linear [" : "radial [";
        for (int i = 0; i < 6; ++i) out += joined(i ? " " : "", number(g.transform[i]));
        // Enums are dumped as their numbers, here and in dump_shape, so renumbering an enumerator
        // changes the expected texts.
        out += joined("] spread ", std::to_string(static_cast<int>(g.spread)), " stops");
        for (int i = 0; i < g.stop_count; ++i) out += joined(" ", number(g.stops[i].offset), ":", hex(g.stops[i].color));
        return out;
    }
    }
    return "?";
}

std::string dump_path(const velumo::SVGPath& path) {
    std::string out = path.closed ? "closed" : "open";
    // Points are stored as x, y pairs in one float array: point 2 is at indices 4 and 5.
    for (int i = 0; i < path.point_count; ++i)
        out += joined(" ", number(path.points[i * 2]), ",", number(path.points[i * 2 + 1]));
    return out;
}

std::string dump_shape(const velumo::SVGShape& s) {
    std::string out = joined("shape '", s.id, "' fill ", dump_paint(s.fill), " stroke ", dump_paint(s.stroke));
    out += joined(" width ", number(s.stroke_width), " opacity ", number(s.opacity));
    out += joined(" join ", std::to_string(static_cast<int>(s.line_join)), " cap ",
                  std::to_string(static_cast<int>(s.line_cap)));
    out += joined(" miter ", number(s.miter_limit), " rule ", std::to_string(static_cast<int>(s.fill_rule)));
    out += joined(" order ", std::to_string(s.paint_order), " flags ", std::to_string(s.flags));
    // A solid stroke prints neither dashes nor an offset, so an offset set without dashes does not
    // appear in the dump.
    if (s.dash_count > 0) {
        out += " dash";
        for (int i = 0; i < s.dash_count; ++i) out += joined(" ", number(s.dash_array[i]));
        out += joined(" offset ", number(s.dash_offset));
    }
    out += joined(" bounds ", number(s.bounds[0]), ",", number(s.bounds[1]), ",", number(s.bounds[2]), ",",
                  number(s.bounds[3]));
    return out;
}

std::string dump_image(const velumo::SVGImage& image) {
    std::string out = joined("image ", number(image.width), "x", number(image.height), "\n");
    for (const velumo::SVGShape* s = image.shapes; s; s = s->next) {
        out += joined(dump_shape(*s), "\n");
        for (const velumo::SVGPath* p = s->paths; p; p = p->next) out += joined("  ", dump_path(*p), "\n");
    }
    return out;
}

// The pointers are borrowed from the image's linked list, in list order, and are valid only as
// long as the image lives.
std::vector<const velumo::SVGShape*> shapes_of(const velumo::SVGImage& image) {
    std::vector<const velumo::SVGShape*> out;
    for (const velumo::SVGShape* s = image.shapes; s; s = s->next) out.push_back(s);
    return out;
}

std::vector<const velumo::SVGPath*> paths_of(const velumo::SVGShape& shape) {
    std::vector<const velumo::SVGPath*> out;
    for (const velumo::SVGPath* p = shape.paths; p; p = p->next) out.push_back(p);
    return out;
}

// A path is a start point followed by three points for each cubic segment, so 7 points make 2
// segments. One point, or none, gives 0 because the division truncates.
int segment_count(const velumo::SVGPath& path) { return (path.point_count - 1) / 3; }

} // namespace velumo_test
