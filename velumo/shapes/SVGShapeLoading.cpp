// load_svg_shape and set_svg_default_font (see SVGShapeLoading.h).
//
// The file is read twice: the SVG parser gives the geometry, and an XML
// reading of the same text gives the `text` elements, which the parser does
// not know. Each child keeps the PShape defaults for joins, caps and the
// fill rule: the shape model has no place for the SVG ones.
#include "velumo/shapes/SVGShapeLoading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "velumo/core/Color.h"
#include "velumo/core/DataURI.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NameLoading.h"
#include "velumo/core/PathUtils.h"
#include "velumo/data/xml/XML.h"
#include "velumo/graphics/svg/SVGParser.h"
#include "velumo/shapes/SVGText.h"

namespace velumo {

namespace {

// Byte 0 is the lowest eight bits. For color 0x80402010 and byte 1 the shift and mask give 0x20,
// so the result is 32/255, about 0.125.
float channel(uint32_t color, int byte) { return static_cast<float>((color >> (8 * byte)) & 0xFFu) / 255.0f; }

// The start point, then 12 points per cubic segment; none when the path
// has no segment.
std::vector<Point3> flatten(const SVGPath& path) {
    std::vector<Point3> points;
    if (path.point_count < 4 || path.points == nullptr) return points;
    const float* p = path.points;
    points.push_back({p[0], p[1], 0.0f});
    // Neighbouring segments share an anchor, so the step is 3 points: 7 points give segments at i
    // = 0 and i = 3, and 1 + 2 * 12 = 25 output points. Points left over after the last full
    // segment are ignored.
    for (int i = 0; i + 3 < path.point_count; i += 3) {
        const float*        s = p + 2 * i;
        std::vector<Point3> curve =
            cubic_points({s[0], s[1], 0.0f}, {s[2], s[3], 0.0f}, {s[4], s[5], 0.0f}, {s[6], s[7], 0.0f},
                         SVG_SHAPE_CURVE_DETAIL);
        points.insert(points.end(), curve.begin(), curve.end());
    }
    return points;
}

PShape* shape_from_svg(const SVGShape& source) {
    auto child = std::make_unique<PShape>();
    // The id may fill its array to the end without a terminator, so the read is bounded by the
    // array's size.
    child->name = std::string(source.id, strnlen(source.id, sizeof source.id));
    child->beginShape(POLYGON);

    bool outline_done  = false;
    bool outline_close = true;
    for (const SVGPath* path = source.paths; path != nullptr; path = path->next) {
        const std::vector<Point3> points = flatten(*path);
        if (points.empty()) continue;
        // The first path that yields points becomes the shape's own outline and later ones become
        // contours. Testing outline_done rather than the path's position keeps an empty first path
        // from taking the outline's place.
        if (outline_done) child->beginContour();
        for (const Point3& point : points) child->vertex(point[0], point[1]);
        if (outline_done) {
            child->endContour(path->closed != 0);
        } else {
            outline_done  = true;
            outline_close = path->closed != 0;
        }
    }
    child->endShape(outline_close);

    const float opacity = source.opacity;
    switch (source.fill.type) {
        case SVGPaintType::Color: {
            const uint32_t c = source.fill.color;
            // The shape's opacity scales alpha alone: an alpha byte of 128 with opacity 0.5 gives
            // about 0.25.
            child->setFill(color_pack(channel(c, 0), channel(c, 1), channel(c, 2), channel(c, 3) * opacity));
            break;
        }
        case SVGPaintType::LinearGradient:
        case SVGPaintType::RadialGradient:
            child->setFill(true);
            if (source.fill.gradient != nullptr) {
                // The gradient is evaluated at the vertices and nowhere between them, so this loop
                // has to run after the paths are recorded.
                for (int i = 0; i < child->getVertexCount(); ++i) {
                    child->setFill(i, svg_gradient_color_at(*source.fill.gradient, source.fill.type, opacity,
                                                        child->getVertexX(i), child->getVertexY(i)));
                }
            }
            break;
        default: child->setFill(false); break;
    }

    if (source.stroke.type == SVGPaintType::Color) {
        const uint32_t c = source.stroke.color;
        child->setStroke(color_pack(channel(c, 0), channel(c, 1), channel(c, 2), channel(c, 3) * opacity));
        child->setStrokeWeight(source.stroke_width);
    } else {
        child->setStroke(false);
    }
    return child.release();
}

void add_text_pass(const std::string& resolved, PShape* group) {
    const std::vector<std::string> lines = loadStrings(resolved);
    if (lines.empty()) return;
    std::string text;
    // The line breaks are put back because they count as white space in XML: without them a tag
    // split over two lines could run its attributes together.
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    const XML root = XML::parse(text);
    if (root.getName().empty()) return;
    svg_add_text(root, MAT3_IDENTITY, "", group);
}

} // namespace

PackedColor svg_gradient_color_at(const SVGGradient& gradient, SVGPaintType type, float opacity, float x, float y) {
    const float* m = gradient.transform;
    // The transform maps the image point into gradient space, where a linear gradient runs along v
    // from 0 to 1 and a radial one has its centre at the origin and radius 1.
    const float  v = m[1] * x + m[3] * y + m[5];
    float        t = 0.0f;
    if (type == SVGPaintType::LinearGradient) {
        t = std::clamp(v, 0.0f, 1.0f);
    } else {
        const float u = m[0] * x + m[2] * y + m[4];
        t             = std::min(std::sqrt(u * u + v * v), 1.0f);
    }
    // Infinities have already been limited to the range 0 to 1, but NaN passes through both clamp
    // and min, and would fail the stop comparisons below.
    if (!std::isfinite(t)) t = 0.0f; // a degenerate gradient reads as its first stop

    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const int count = gradient.stop_count;
    if (count > 0) {
        const SVGGradientStop* stops = gradient.stops;
        uint32_t               from  = stops[0].color;
        uint32_t               to    = stops[0].color;
        float                  g     = 0.0f;
        if (t <= stops[0].offset) {
            from = to = stops[0].color;
        } else if (t >= stops[count - 1].offset) {
            from = to = stops[count - 1].color;
        } else {
            // Looks for the pair of stops around t: with stops at 0.2 and 0.6, t = 0.3 gives g =
            // 0.25, three quarters of the first colour and one of the second. Two stops at the
            // same offset would divide by zero, so g is 0 there. If no pair matches, the first
            // stop's colour set above stands.
            for (int j = 0; j + 1 < count; ++j) {
                const float a = stops[j].offset;
                const float b = stops[j + 1].offset;
                if (a <= t && t <= b) {
                    from = stops[j].color;
                    to   = stops[j + 1].color;
                    g    = b > a ? (t - a) / (b - a) : 0.0f;
                    break;
                }
            }
        }
        for (int k = 0; k < 4; ++k) rgba[k] = channel(from, k) * (1.0f - g) + channel(to, k) * g;
    }
    return color_pack(rgba[0], rgba[1], rgba[2], rgba[3] * opacity);
}

// resolve_font tests this path as given, without dataPath, and does so when a text element's own
// family is not found.
void set_svg_default_font(const std::string& font_file) { svg_default_font = font_file; }

PShape* load_svg_shape(const std::string& path) {
    const std::string resolved = dataPath(path);
    if (!file_exists(resolved)) {
        error("load_svg_shape() file not found: '", logged_name(resolved), "'"); // the name it was given ends it
        return nullptr;
    }
    SVGImage* image = parse_svg_file(resolved.c_str(), "px", 96.0f);
    if (image == nullptr) {
        error("load_svg_shape() failed to parse SVG: ", logged_name(path));
        return nullptr;
    }

    // the tree is built under one guard so that running out of memory
    // leaves neither the image nor a half-built group behind
    std::unique_ptr<PShape> group;
    try {
        group                  = std::make_unique<PShape>(GROUP);
        group->svg_source_path = resolved;
        for (const SVGShape* shape = image->shapes; shape != nullptr; shape = shape->next) {
            if ((shape->flags & SVG_FLAGS_VISIBLE) == 0 || shape->paths == nullptr) continue;
            // addChild takes ownership. The new shape has no parent and cannot be an ancestor of
            // the group, so none of its refusals applies.
            group->addChild(shape_from_svg(*shape));
        }
    } catch (const std::bad_alloc&) {
        delete_svg_image(image);
        error("load_svg_shape() failed to parse SVG: ", logged_name(path));
        return nullptr;
    }
    // The points, names and colours have been copied into the group by now, and the text pass
    // reads the file again, so the image is no longer needed.
    delete_svg_image(image);

    try {
        add_text_pass(resolved, group.get());
    } catch (const std::bad_alloc&) {
        // the geometry stands; text that could not be laid out is left out
        warning("load_svg_shape(): out of memory while adding text :: skipping text");
    }
    return group.release();
}

} // namespace velumo
