// Gradient paints and the final fitting of an SVG image to its view box.
//
// Definitions are collected while the document is read and every shape's
// "url(" reference is resolved only after the whole document, so a shape may
// name a gradient defined after it. A finished gradient's matrix maps image
// pixels into gradient space (the inverse of how it was built), which is
// what the rasteriser samples with.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "velumo/graphics/svg/SVGParserState.h"

namespace velumo {

namespace {

// Longest chain of `xlink:href` hops followed in search of stops. Without a limit, two gradients
// that name each other would loop forever.
constexpr int MAX_REFERENCES = 32;

SVGCoordinate coordinate(float value, SVGUnits units) { return SVGCoordinate{value, static_cast<int>(units)}; }

// The list is newest first, so of two definitions with the same id the later one in the document
// is found. An empty id finds nothing, which also ends a reference chain at a gradient whose `ref`
// was not set.
SVGGradientData* find_gradient(SVGParser* p, const char* id) {
    if (!id || !id[0]) return nullptr;
    for (SVGGradientData* g = p->gradients; g; g = g->next)
        if (std::strcmp(g->id, id) == 0) return g;
    return nullptr;
}

// `first` copies the box instead of merging it: the callers start from zeros, and a merge would
// pull the origin in, turning a span of 10..20 into 0..20.
void union_bounds(float* bounds, const float* b, bool first) {
    if (first) {
        std::memcpy(bounds, b, sizeof(float) * 4);
        return;
    }
    bounds[0] = std::fmin(bounds[0], b[0]);
    bounds[1] = std::fmin(bounds[1], b[1]);
    bounds[2] = std::fmax(bounds[2], b[2]);
    bounds[3] = std::fmax(bounds[3], b[3]);
}

// Box of the shape in its own space, before its transform. The stored points already carry the
// transform, so each curve is taken back through the inverse and measured again; mapping a
// finished box back would come out too large under rotation. A shape without curves yields zeros.
void local_bounds(const SVGShape* shape, float* bounds) {
    float inverse[6];
    svg_xform_inverse(inverse, shape->transform);
    bool first = true;
    bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0.0f;
    for (const SVGPath* path = shape->paths; path; path = path->next) {
        // Neighbouring segments share an end point, hence steps of three: 7 points hold the curves
        // 0-3 and 3-6.
        for (int i = 0; i + 3 < path->point_count; i += 3) {
            float curve[8];
            for (int k = 0; k < 4; ++k)
                svg_xform_point(&curve[k * 2], &curve[k * 2 + 1], path->points[(i + k) * 2],
                                path->points[(i + k) * 2 + 1], inverse);
            float b[4];
            svg_curve_bounds(b, curve);
            union_bounds(bounds, b, first);
            first = false;
        }
    }
}

// Undefined with an id marks a paint still waiting for its gradient; whatever is still Undefined
// afterwards becomes None. Each paint gets its own allocation, because `scale_gradient` rewrites
// the matrix in place and the image frees gradients paint by paint.
void resolve_paint(SVGParser* p, SVGShape* shape, SVGPaint* paint, const char* id) {
    if (paint->type == SVGPaintType::Undefined && id[0]) {
        float bounds[4];
        local_bounds(shape, bounds);
        SVGPaintType type = SVGPaintType::Undefined;
        SVGGradient* gradient = svg_create_gradient(p, id, bounds, shape->transform, &type);
        if (gradient) {
            paint->gradient = gradient;
            paint->type     = type;
        }
    }
    if (paint->type == SVGPaintType::Undefined) paint->type = SVGPaintType::None;
}

// Space to leave before the content: 0 puts it at the start, 2 at the end, anything else in the
// middle. Content of 50 in a container of 100 gives 0, 50 or 25. The result is negative when the
// content is the larger one, as when slicing.
float alignment_offset(float content, float container, int align) {
    if (align == 0) return 0.0f;
    if (align == 2) return container - content;
    return (container - content) * 0.5f;
}

// The name carries no number, so just the unit of the parsed coordinate counts: "mm" reads as
// value 0 in Mm. An unknown name gives User, which converts like Px.
SVGUnits unit_from_name(const char* units) {
    if (!units) return SVGUnits::Px;
    const SVGCoordinate c = svg_parse_coordinate_raw(units);
    return static_cast<SVGUnits>(c.units);
}

// Up to here the matrix maps gradient space to the unfitted image. The same move and scale that
// the points receive are appended, and then it is inverted for sampling, so this must run once per
// paint. The type is tested first because a colour shares storage with the pointer.
void scale_gradient(SVGPaint* paint, float tx, float ty, float sx, float sy) {
    if (paint->type != SVGPaintType::LinearGradient && paint->type != SVGPaintType::RadialGradient) return;
    SVGGradient* g = paint->gradient;
    float t[6];
    float m[6] = {1, 0, 0, 1, tx, ty};
    svg_xform_multiply(g->transform, m);
    const float s[6] = {sx, 0, 0, sy, 0, 0};
    svg_xform_multiply(g->transform, s);
    svg_xform_inverse(t, g->transform);
    std::memcpy(g->transform, t, sizeof(t));
}

} // namespace

void svg_delete_gradient_data(SVGGradientData* data) {
    while (data) {
        SVGGradientData* next = data->next;
        std::free(data->stops);
        std::free(data);
        data = next;
    }
}

// Records a definition without resolving it. Coordinates keep their units, since a percentage
// depends on the shape that will use the gradient.
void svg_parse_gradient(SVGParser* p, const char** attr, SVGPaintType kind) {
    auto* grad = static_cast<SVGGradientData*>(std::calloc(1, sizeof(SVGGradientData)));
    if (!grad) return;
    grad->units  = 1;
    grad->type   = kind;
    grad->spread = SVGSpread::Pad;
    svg_xform_identity(grad->transform);
    if (kind == SVGPaintType::LinearGradient) {
        // The default axis runs from 0% to 100% across and stays level, so a linear gradient
        // without coordinates goes from left to right.
        grad->coordinates[0] = coordinate(0, SVGUnits::Percent);
        grad->coordinates[1] = coordinate(0, SVGUnits::Percent);
        grad->coordinates[2] = coordinate(100, SVGUnits::Percent);
        grad->coordinates[3] = coordinate(0, SVGUnits::Percent);
    } else {
        grad->coordinates[0] = coordinate(50, SVGUnits::Percent);
        grad->coordinates[1] = coordinate(50, SVGUnits::Percent);
        grad->coordinates[2] = coordinate(50, SVGUnits::Percent);
    }
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (std::strcmp(n, "id") == 0) {
            // Tested before `svg_parse_attribute`, which also accepts "id" and would store it on
            // the top record instead of here.
            svg_copy_text(grad->id, v, 64);
        } else if (svg_parse_attribute(p, n, v)) {
            // presentation attributes act on the document's top record
        } else if (std::strcmp(n, "gradientUnits") == 0) {
            grad->units = std::strcmp(v, "objectBoundingBox") == 0 ? 1 : 0;
        } else if (std::strcmp(n, "gradientTransform") == 0) {
            svg_parse_transform(grad->transform, v);
        } else if (std::strcmp(n, "cx") == 0 || std::strcmp(n, "x1") == 0) {
            // The two kinds share slots: x1, y1, x2, y2 for a linear gradient and cx, cy, r, fx,
            // fy for a radial one.
            grad->coordinates[0] = svg_parse_coordinate_raw(v);
        } else if (std::strcmp(n, "cy") == 0 || std::strcmp(n, "y1") == 0) {
            grad->coordinates[1] = svg_parse_coordinate_raw(v);
        } else if (std::strcmp(n, "r") == 0 || std::strcmp(n, "x2") == 0) {
            grad->coordinates[2] = svg_parse_coordinate_raw(v);
        } else if (std::strcmp(n, "fx") == 0 || std::strcmp(n, "y2") == 0) {
            grad->coordinates[3] = svg_parse_coordinate_raw(v);
        } else if (std::strcmp(n, "fy") == 0) {
            grad->coordinates[4] = svg_parse_coordinate_raw(v);
        } else if (std::strcmp(n, "spreadMethod") == 0) {
            if (std::strcmp(v, "pad") == 0) grad->spread = SVGSpread::Pad;
            else if (std::strcmp(v, "reflect") == 0) grad->spread = SVGSpread::Reflect;
            else if (std::strcmp(v, "repeat") == 0) grad->spread = SVGSpread::Repeat;
        } else if (std::strcmp(n, "xlink:href") == 0) {
            // `v + 1` drops the leading '#'. The test for an empty value keeps that pointer inside
            // the string.
            if (v[0]) svg_copy_text(grad->ref, v + 1, 63);
        }
    }
    // The newest gradient sits at the head, and `svg_parse_gradient_stop` adds to the head, so
    // stops must be read before another gradient opens.
    grad->next   = p->gradients;
    p->gradients = grad;
}

void svg_parse_gradient_stop(SVGParser* p, const char** attr) {
    SVGAttributes* top = svg_top_attributes(p);
    // A stop has no record of its own; it borrows the top one. The reset keeps the previous stop's
    // values from leaking into this one.
    top->stop_offset  = 0.0f;
    top->stop_color   = 0;
    top->stop_opacity = 1.0f;
    for (int i = 0; attr[i]; i += 2) svg_parse_attribute(p, attr[i], attr[i + 1]);
    SVGGradientData* grad = p->gradients;
    if (!grad) return;
    if (grad->stop_count + 1 > grad->stop_capacity) {
        const int capacity = grad->stop_capacity ? grad->stop_capacity * 2 : 4;
        auto* grown = static_cast<SVGGradientStop*>(
            capacity < (1 << 24) ? std::realloc(grad->stops, sizeof(SVGGradientStop) * static_cast<size_t>(capacity))
                                 : nullptr);
        if (!grown) {
            // When growth fails the gradient loses its stops but stays listed with consistent
            // counts, so a lookup treats it like one that was defined without stops.
            std::free(grad->stops);
            grad->stops         = nullptr;
            grad->stop_count    = 0;
            grad->stop_capacity = 0;
            return;
        }
        grad->stops         = grown;
        grad->stop_capacity = capacity;
    }
    top = svg_top_attributes(p);
    const float offset = top->stop_offset;
    int index = grad->stop_count;
    // Keeps the stops sorted by offset. The strict comparison puts equal offsets after the
    // existing ones: adding 0.5 to 0, 0.5, 1 gives index 2, so a hard colour edge keeps its
    // document order.
    for (int i = 0; i < grad->stop_count; ++i) {
        if (grad->stops[i].offset > offset) {
            index = i;
            break;
        }
    }
    std::memmove(&grad->stops[index + 1], &grad->stops[index],
                 sizeof(SVGGradientStop) * static_cast<size_t>(grad->stop_count - index));
    // Opacity goes into the top byte and is cut, not rounded: 0.5 gives 127, or 0x7F.
    grad->stops[index].color =
        top->stop_color | (static_cast<uint32_t>(static_cast<unsigned>(top->stop_opacity * 255.0f)) << 24);
    grad->stops[index].offset = offset;
    ++grad->stop_count;
}

SVGGradient* svg_create_gradient(SVGParser* p, const char* id, const float* bounds, const float* xform,
                                 SVGPaintType* paint_type) {
    SVGGradientData* data = find_gradient(p, id);
    if (!data) return nullptr;

    // `data` supplies the geometry, units, spread and transform, while `holder` supplies just the
    // stops. It is `data` itself when that has stops, otherwise the first gradient along the
    // references that does.
    const SVGGradientData* holder = data;
    for (int refs = 0; holder->stop_count == 0 && refs < MAX_REFERENCES; ++refs) {
        SVGGradientData* next = find_gradient(p, holder->ref);
        if (!next || next == holder) {
            holder = nullptr;
            break;
        }
        holder = next;
    }
    if (!holder || holder->stop_count == 0) return nullptr;
    const int count = holder->stop_count;

    // The struct already contains one stop, so `count - 1` more are added. The check above
    // guarantees at least one.
    auto* grad = static_cast<SVGGradient*>(
        std::calloc(1, sizeof(SVGGradient) + sizeof(SVGGradientStop) * static_cast<size_t>(count - 1)));
    if (!grad) return nullptr;

    float ox, oy, sw, sh;
    // Percentages refer to the shape's local box for objectBoundingBox and to the view box
    // otherwise.
    if (data->units) {
        ox = bounds[0];
        oy = bounds[1];
        sw = bounds[2] - bounds[0];
        sh = bounds[3] - bounds[1];
    } else {
        ox = p->view_minx;
        oy = p->view_miny;
        sw = p->view_width;
        sh = p->view_height;
    }
    // Diagonal divided by the root of two, the reference length for a percentage radius: a 100 x
    // 100 box gives 100, a 30 x 40 box about 35.4.
    const float sl = std::sqrt(sw * sw + sh * sh) / 1.4142135f;

    if (data->type == SVGPaintType::LinearGradient) {
        const float x1 = svg_convert_to_pixels(p, data->coordinates[0], ox, sw);
        const float y1 = svg_convert_to_pixels(p, data->coordinates[1], oy, sh);
        const float x2 = svg_convert_to_pixels(p, data->coordinates[2], ox, sw);
        const float y2 = svg_convert_to_pixels(p, data->coordinates[3], oy, sh);
        const float dx = x2 - x1, dy = y2 - y1;
        // Sends (0,0) to the start point and (0,1) to the end point, so the gradient runs along y
        // in its own space. From (0,0) to (100,0) the matrix is {0, -100, 100, 0, 0, 0}.
        const float m[6] = {dy, -dx, dx, dy, x1, y1};
        std::memcpy(grad->transform, m, sizeof(m));
    } else {
        const float cx = svg_convert_to_pixels(p, data->coordinates[0], ox, sw);
        const float cy = svg_convert_to_pixels(p, data->coordinates[1], oy, sh);
        const float r  = svg_convert_to_pixels(p, data->coordinates[2], 0.0f, sl);
        const float fx = svg_convert_to_pixels(p, data->coordinates[3], ox, sw);
        const float fy = svg_convert_to_pixels(p, data->coordinates[4], oy, sh);
        const float m[6] = {r, 0, 0, r, cx, cy};
        std::memcpy(grad->transform, m, sizeof(m));
        grad->fx = fx / r;
        grad->fy = fy / r;
    }
    // The order matters: the gradient's own transform applies first, then the shape's, which takes
    // the result to the space of the stored points.
    svg_xform_multiply(grad->transform, data->transform);
    svg_xform_multiply(grad->transform, xform);
    grad->spread     = data->spread;
    grad->stop_count = count;
    // Stops are copied because the parse-time definitions are freed before the image is handed
    // out.
    std::memcpy(grad->stops, holder->stops, sizeof(SVGGradientStop) * static_cast<size_t>(count));
    *paint_type = data->type;
    return grad;
}

void svg_resolve_gradients(SVGParser* p) {
    for (SVGShape* shape = p->image->shapes; shape; shape = shape->next) {
        resolve_paint(p, shape, &shape->fill, shape->fill_gradient_id);
        resolve_paint(p, shape, &shape->stroke, shape->stroke_gradient_id);
    }
}

// Fills in missing sizes, then moves and scales shapes, paths, gradients and stroke lengths by one
// common fit. The gradients must have been resolved first.
void svg_fit_view_box(SVGParser* p, const char* units) {
    SVGImage* image = p->image;
    float bounds[4] = {0, 0, 0, 0};
    bool first = true;
    for (SVGShape* shape = image->shapes; shape; shape = shape->next) {
        union_bounds(bounds, shape->bounds, first);
        first = false;
    }
    // A zero size counts as missing. Without an image width the view box takes the content's
    // extent: shapes spanning 10..60 give `view_minx` 10 and a width of 50.
    if (p->view_width == 0) {
        if (image->width > 0) {
            p->view_width = image->width;
        } else {
            p->view_minx  = bounds[0];
            p->view_width = bounds[2] - bounds[0];
        }
    }
    if (p->view_height == 0) {
        if (image->height > 0) {
            p->view_height = image->height;
        } else {
            p->view_miny   = bounds[1];
            p->view_height = bounds[3] - bounds[1];
        }
    }
    if (image->width == 0) image->width = p->view_width;
    if (image->height == 0) image->height = p->view_height;

    float tx = -p->view_minx;
    float ty = -p->view_miny;
    // An empty view box gives scale 0 rather than a division by zero.
    float sx = p->view_width > 0 ? image->width / p->view_width : 0.0f;
    float sy = p->view_height > 0 ? image->height / p->view_height : 0.0f;
    // A unit that converts to nothing (em without a font size) keeps pixels.
    const float one = svg_convert_to_pixels(p, coordinate(1.0f, unit_from_name(units)), 0.0f, 1.0f);
    const float us  = (one != 0.0f && std::isfinite(one)) ? 1.0f / one : 1.0f;

    if (p->align_type == 1 || p->align_type == 2) {
        // Type 1 takes the smaller scale so that everything fits, type 2 the larger so that the
        // area is covered. Type 0 skips this block and stretches each axis on its own.
        const float s = p->align_type == 1 ? std::fmin(sx, sy) : std::fmax(sx, sy);
        sx = sy = s;
        // The offset is in scaled pixels, but `tx` is added before scaling, hence the division. A
        // 50 x 50 view in a 200 x 100 image has scale 2 and a centred offset of 50, so `tx` grows
        // by 25 and x = 0 lands on 50.
        tx += alignment_offset(p->view_width * sx, image->width, p->align_x) / sx;
        ty += alignment_offset(p->view_height * sy, image->height, p->align_y) / sy;
    }
    // Applied after the alignment, which compares against the image size in pixels.
    sx *= us;
    sy *= us;
    // Widths and dashes have no direction, so they take the mean of both scales: 2 and 4 give 3.
    const float avg = (sx + sy) / 2.0f;
    for (SVGShape* shape = image->shapes; shape; shape = shape->next) {
        shape->bounds[0] = (shape->bounds[0] + tx) * sx;
        shape->bounds[1] = (shape->bounds[1] + ty) * sy;
        shape->bounds[2] = (shape->bounds[2] + tx) * sx;
        shape->bounds[3] = (shape->bounds[3] + ty) * sy;
        for (SVGPath* path = shape->paths; path; path = path->next) {
            path->bounds[0] = (path->bounds[0] + tx) * sx;
            path->bounds[1] = (path->bounds[1] + ty) * sy;
            path->bounds[2] = (path->bounds[2] + tx) * sx;
            path->bounds[3] = (path->bounds[3] + ty) * sy;
            for (int i = 0; i < path->point_count; ++i) {
                path->points[i * 2 + 0] = (path->points[i * 2 + 0] + tx) * sx;
                path->points[i * 2 + 1] = (path->points[i * 2 + 1] + ty) * sy;
            }
        }
        scale_gradient(&shape->fill, tx, ty, sx, sy);
        scale_gradient(&shape->stroke, tx, ty, sx, sy);
        shape->stroke_width *= avg;
        shape->dash_offset *= avg;
        for (int i = 0; i < shape->dash_count; ++i) shape->dash_array[i] *= avg;
    }
}

} // namespace velumo
