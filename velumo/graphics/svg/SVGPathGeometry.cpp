// Geometry of the SVG parser: the point buffer, path data with its
// elliptical arcs, the basic shapes, and the step that turns the pending
// paths of one element into a shape of the image.
//
// Every segment, straight ones included, is stored as a cubic, so a path is
// always 1 + 3k points; a closed path always gets its closing segment even
// when it has zero length.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "velumo/graphics/svg/SVGParserState.h"

namespace velumo {

namespace {

constexpr float PI    = 3.1415927f;
constexpr float KAPPA = 0.5522847f; // control distance of a cubic quarter circle

// Growth doubles from 8 and stops exactly at this power of two. Indexes into the buffer run up to
// twice the point count, about 1 << 27, so they still fit an int.
constexpr int MAX_POINT_CAPACITY = 1 << 26;

float sqr(float x) { return x * x; }

float vector_magnitude(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed angle from u to v, positive when the cross product ux * vy - uy * vx is not negative: (1,
// 0) to (0, 1) gives +PI / 2. Rounding can push the cosine slightly past 1, where acos would
// return NaN, hence the clamp. A zero-length vector divides 0 by 0; that NaN passes both
// comparisons and reaches the caller, which has to test for it.
float vector_angle(float ux, float uy, float vx, float vy) {
    float r = (ux * vx + uy * vy) / (vector_magnitude(ux, uy) * vector_magnitude(vx, vy));
    if (r < -1.0f) r = -1.0f;
    if (r > 1.0f) r = 1.0f;
    return ((ux * vy < uy * vx) ? -1.0f : 1.0f) * std::acos(r);
}

// Tells a number from a command letter by its first characters only; a lone sign does not count as
// a number.
bool is_coordinate(const char* s) {
    if (*s == '-' || *s == '+') ++s;
    return svg_is_digit(*s) || *s == '.';
}

// Numbers one round of the command consumes. 0 marks a close and -1 an unknown letter, and
// svg_parse_path treats the two differently.
int argument_count(char cmd) {
    switch (cmd) {
    case 'v': case 'V': case 'h': case 'H': return 1;
    case 'm': case 'M': case 'l': case 'L': case 't': case 'T': return 2;
    case 'q': case 'Q': case 's': case 'S': return 4;
    case 'c': case 'C': return 6;
    case 'a': case 'A': return 7;
    case 'z': case 'Z': return 0;
    }
    return -1;
}

// Arc flags may be written with nothing between them and the next number, so exactly one character
// is taken. In "a5 5 0 0110 0" the flags are 0 and 1 and the end point is 10, 0; an ordinary
// number reader would swallow "0110" whole. On any other character item is left untouched, so the
// caller must empty it first and fall back to the general reader.
const char* next_arc_flag_item(const char* s, char* item) {
    while (*s && (svg_is_space(*s) || *s == ',')) ++s;
    if (!*s) return s;
    if (*s == '0' || *s == '1') {
        item[0] = *s++;
        item[1] = '\0';
    }
    return s;
}

// Converts SVG's end point form of an arc to centre form, then emits one cubic per slice of at
// most about a quarter turn. args holds rx, ry, rotation in degrees, large-arc flag, sweep flag,
// x, y; relative affects only the end point. The start point must already be the last one in the
// buffer, since only the cubics are added here.
void arc_to(SVGParser* p, float* cpx, float* cpy, const float* args, bool relative) {
    float x1 = *cpx, y1 = *cpy;
    float x2 = args[5], y2 = args[6];
    if (relative) {
        x2 += *cpx;
        y2 += *cpy;
    }
    bool finite = true;
    for (int i = 0; i < 7; ++i) finite = finite && std::isfinite(args[i]);
    float rx = std::fabs(args[0]), ry = std::fabs(args[1]);
    const float rotx = args[2] / 180.0f * PI;
    const bool large_arc = std::fabs(args[3]) > 1e-6f;
    const bool sweep     = std::fabs(args[4]) > 1e-6f;
    float dx = x1 - x2, dy = y1 - y2;
    const float d = std::sqrt(dx * dx + dy * dy);
    auto straight = [&] {
        svg_line_to(p, x2, y2);
        *cpx = x2;
        *cpy = y2;
    };
    // Coinciding end points or a vanishing radius would lead to divisions by zero below, so these
    // cases become a plain line to the end point.
    if (!finite || d < 1e-6f || rx < 1e-6f || ry < 1e-6f) {
        straight();
        return;
    }
    const float sinrx = std::sin(rotx), cosrx = std::cos(rotx);
    // Half the chord, rotated into the ellipse's own axes. The centre is found in this frame and
    // rotated back afterwards.
    const float x1p = cosrx * dx / 2.0f + sinrx * dy / 2.0f;
    const float y1p = -sinrx * dx / 2.0f + cosrx * dy / 2.0f;
    float lambda = sqr(x1p) / sqr(rx) + sqr(y1p) / sqr(ry);
    // Above 1 the radii are too short to span the chord, and both grow by the same factor until
    // they just do. For points 10 apart on the x axis with radii 2 and no rotation, lambda is 25 /
    // 4 = 6.25, its root 2.5, and the radii become 5.
    if (lambda > 1.0f) {
        lambda = std::sqrt(lambda);
        rx *= lambda;
        ry *= lambda;
    }
    float sa = sqr(rx) * sqr(ry) - sqr(rx) * sqr(y1p) - sqr(ry) * sqr(x1p);
    const float sb = sqr(rx) * sqr(y1p) + sqr(ry) * sqr(x1p);
    // After the radii were enlarged the exact value is 0, and rounding may leave it slightly
    // negative, which would make the square root NaN.
    if (sa < 0.0f) sa = 0.0f;
    float s = sb > 0.0f ? std::sqrt(sa / sb) : 0.0f;
    // Two ellipses of this size pass through both points, with centres on opposite sides of the
    // chord. The two flags together choose the side.
    if (large_arc == sweep) s = -s;
    const float cxp = s * rx * y1p / ry;
    const float cyp = s * -ry * x1p / rx;
    const float cx  = (x1 + x2) / 2.0f + cosrx * cxp - sinrx * cyp;
    const float cy  = (y1 + y2) / 2.0f + sinrx * cxp + cosrx * cyp;
    const float ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const float vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const float a1 = vector_angle(1.0f, 0.0f, ux, uy);
    float da = vector_angle(ux, uy, vx, vy);
    // vector_angle returns the shorter way round. The sweep flag fixes the direction, so an angle
    // of the wrong sign is replaced by its complement: +90 degrees without sweep becomes -270.
    if (!sweep && da > 0.0f) da -= 2.0f * PI;
    else if (sweep && da < 0.0f) da += 2.0f * PI;
    // Catches the NaN of a degenerate vector_angle as well as overflow in the centre, before any
    // point of the arc has been added.
    if (!std::isfinite(a1) || !std::isfinite(da) || !std::isfinite(cx) || !std::isfinite(cy)) {
        straight();
        return;
    }
    const float t[6] = {cosrx, sinrx, -sinrx, cosrx, cx, cy};
    // An arc of 100 degrees gives 1.11 + 1, cut to 2 slices of 50 degrees. The added 1 also keeps
    // the divisor at 1 or more for a tiny arc.
    const int divisions = static_cast<int>(std::fabs(da) / (PI * 0.5f) + 1.0f);
    float hda = (da / static_cast<float>(divisions)) / 2.0f;
    // (1 - cos h) / sin h equals tan(h / 2). Near zero it would be 0 / 0, so h / 2 stands in. For
    // a quarter turn h is 45 degrees, and 4 / 3 * 0.41421 gives 0.5523, the same value as KAPPA.
    if (hda < 1e-3f && hda > -1e-3f) hda *= 0.5f;
    else hda = (1.0f - std::cos(hda)) / std::sin(hda);
    float kappa = std::fabs(4.0f / 3.0f * hda);
    // The tangents must point along the direction of travel, so a negative angle needs a negative
    // control distance.
    if (da < 0.0f) kappa = -kappa;
    float px = 0, py = 0, ptanx = 0, ptany = 0;
    for (int i = 0; i <= divisions; ++i) {
        const float a  = a1 + da * (static_cast<float>(i) / static_cast<float>(divisions));
        const float cs = std::cos(a), sn = std::sin(a);
        float x, y, tanx, tany;
        svg_xform_point(&x, &y, cs * rx, sn * ry, t);
        // Tangents are directions, so they go through the rotation part of t only, without the
        // centre offset that svg_xform_point adds.
        tanx = -sn * rx * kappa * t[0] + cs * ry * kappa * t[2];
        tany = -sn * rx * kappa * t[1] + cs * ry * kappa * t[3];
        // The first round only records the start point and its tangent; each later one joins the
        // previous point to the current one.
        if (i > 0) svg_cubic_to(p, px + ptanx, py + ptany, x - tanx, y - tany, x, y);
        px = x;
        py = y;
        ptanx = tanx;
        ptany = tany;
    }
    *cpx = x2;
    *cpy = y2;
}

// Reads one geometry length of a basic shape.
float position_x(SVGParser* p, const char* v) { return svg_parse_length(p, v, p->view_minx, p->view_width); }
float position_y(SVGParser* p, const char* v) { return svg_parse_length(p, v, p->view_miny, p->view_height); }
// Sizes pass 0 as origin, unlike positions: a width has no place in the view box, so view_minx
// must not enter it.
float size_x(SVGParser* p, const char* v) { return svg_parse_length(p, v, 0.0f, p->view_width); }
float size_y(SVGParser* p, const char* v) { return svg_parse_length(p, v, 0.0f, p->view_height); }

// Four quarter curves starting at the rightmost point and heading towards larger y. With the
// closing segment the path has 1 + 4 * 3 + 3 = 16 points.
void ellipse_path(SVGParser* p, float cx, float cy, float rx, float ry) {
    svg_reset_path(p);
    svg_move_to(p, cx + rx, cy);
    svg_cubic_to(p, cx + rx, cy + ry * KAPPA, cx + rx * KAPPA, cy + ry, cx, cy + ry);
    svg_cubic_to(p, cx - rx * KAPPA, cy + ry, cx - rx, cy + ry * KAPPA, cx - rx, cy);
    svg_cubic_to(p, cx - rx, cy - ry * KAPPA, cx - rx * KAPPA, cy - ry, cx, cy - ry);
    svg_cubic_to(p, cx + rx * KAPPA, cy - ry, cx + rx, cy - ry * KAPPA, cx + rx, cy);
    svg_add_path(p, true);
    svg_add_shape(p);
}

// Puts the opacity into the top byte, truncated: 0.5 gives 127, or 0x7F. It needs an opacity
// within 0..1 and a colour whose top byte is clear, since nothing is clamped or masked here.
uint32_t paint_color(uint32_t color, float opacity) {
    return color | (static_cast<uint32_t>(static_cast<unsigned>(opacity * 255.0f)) << 24);
}

void set_paint(SVGPaint* paint, uint8_t kind, uint32_t color, float opacity) {
    if (kind == 0) {
        paint->type = SVGPaintType::None;
    } else if (kind == 1) {
        paint->type  = SVGPaintType::Color;
        paint->color = paint_color(color, opacity);
    } else {
        // A gradient reference has no colour yet. The paint stays Undefined, and the id that
        // svg_add_shape copies into the shape tells which gradient was meant.
        paint->type = SVGPaintType::Undefined;
    }
}

} // namespace

// Keeps the allocation, so one buffer serves path after path.
void svg_reset_path(SVGParser* p) { p->point_count = 0; }

// At the capacity limit or when realloc fails, the point is dropped without notice and the old
// buffer stays valid. svg_add_path therefore checks the count before it uses the points.
void svg_add_point(SVGParser* p, float x, float y) {
    if (p->point_count + 1 > p->point_capacity) {
        if (p->point_capacity >= MAX_POINT_CAPACITY) return;
        const int capacity = p->point_capacity ? p->point_capacity * 2 : 8;
        auto* grown = static_cast<float*>(std::realloc(p->points, sizeof(float) * 2 * static_cast<size_t>(capacity)));
        if (!grown) return;
        p->points         = grown;
        p->point_capacity = capacity;
    }
    p->points[p->point_count * 2 + 0] = x;
    p->points[p->point_count * 2 + 1] = y;
    ++p->point_count;
}

// With points already present this overwrites the last one instead of starting a new subpath. To
// begin afresh, call svg_reset_path first.
void svg_move_to(SVGParser* p, float x, float y) {
    if (p->point_count > 0) {
        p->points[(p->point_count - 1) * 2 + 0] = x;
        p->points[(p->point_count - 1) * 2 + 1] = y;
    } else {
        svg_add_point(p, x, y);
    }
}

// Control points at one and two thirds make the cubic a straight line with even speed: from 0 to 9
// they lie at 3 and 6. Without a start point nothing is added.
void svg_line_to(SVGParser* p, float x, float y) {
    if (p->point_count <= 0) return;
    const float px = p->points[(p->point_count - 1) * 2 + 0];
    const float py = p->points[(p->point_count - 1) * 2 + 1];
    const float dx = x - px, dy = y - py;
    svg_add_point(p, px + dx / 3.0f, py + dy / 3.0f);
    svg_add_point(p, x - dx / 3.0f, y - dy / 3.0f);
    svg_add_point(p, x, y);
}

void svg_cubic_to(SVGParser* p, float x1, float y1, float x2, float y2, float x3, float y3) {
    if (p->point_count <= 0) return;
    svg_add_point(p, x1, y1);
    svg_add_point(p, x2, y2);
    svg_add_point(p, x3, y3);
}

// Copies the point buffer into a new pending path, transformed by the attributes on top of the
// stack. It must run after the element's attributes are read, or their transform would be missed.
// The buffer is left as it was; resetting it is the caller's task.
void svg_add_path(SVGParser* p, bool closed) {
    // Four points are the shortest path, a start and one cubic. This also discards the lone start
    // point that svg_parse_path leaves behind after a close.
    if (p->point_count < 4) return;
    if (closed) svg_line_to(p, p->points[0], p->points[1]);
    // A point dropped by svg_add_point leaves a broken last cubic, and such a path is discarded
    // whole.
    if ((p->point_count - 1) % 3 != 0) return;
    auto* path = static_cast<SVGPath*>(std::calloc(1, sizeof(SVGPath)));
    if (!path) return;
    path->points = static_cast<float*>(std::malloc(sizeof(float) * 2 * static_cast<size_t>(p->point_count)));
    if (!path->points) {
        std::free(path);
        return;
    }
    path->point_count = p->point_count;
    path->closed      = closed ? 1 : 0;
    const float* t = svg_top_attributes(p)->transform;
    for (int i = 0; i < p->point_count; ++i)
        svg_xform_point(&path->points[i * 2], &path->points[i * 2 + 1], p->points[i * 2], p->points[i * 2 + 1], t);
    // Neighbouring cubics share an end point, hence the step of 3. The first one sets the bounds,
    // because the zeros from calloc would wrongly pull the origin into them.
    for (int i = 0; i + 3 < path->point_count; i += 3) {
        float b[4];
        svg_curve_bounds(b, &path->points[i * 2]);
        if (i == 0) {
            std::memcpy(path->bounds, b, sizeof(b));
        } else {
            path->bounds[0] = std::fmin(path->bounds[0], b[0]);
            path->bounds[1] = std::fmin(path->bounds[1], b[1]);
            path->bounds[2] = std::fmax(path->bounds[2], b[2]);
            path->bounds[3] = std::fmax(path->bounds[3], b[3]);
        }
    }
    // Paths are put in front, so the pending list runs opposite to the order in which they were
    // added.
    path->next       = p->pending_paths;
    p->pending_paths = path;
}

// Turns all pending paths into one shape and hands their ownership to it, leaving the pending list
// empty for the next element. Without pending paths no shape is made, so elements with no usable
// geometry vanish here.
void svg_add_shape(SVGParser* p) {
    if (!p->pending_paths) return;
    auto* shape = static_cast<SVGShape*>(std::calloc(1, sizeof(SVGShape)));
    if (!shape) return;
    const SVGAttributes* attr = svg_top_attributes(p);
    std::memcpy(shape->id, attr->id, sizeof(shape->id));
    std::memcpy(shape->fill_gradient_id, attr->fill_gradient_id, sizeof(shape->fill_gradient_id));
    std::memcpy(shape->stroke_gradient_id, attr->stroke_gradient_id, sizeof(shape->stroke_gradient_id));
    std::memcpy(shape->transform, attr->transform, sizeof(shape->transform));
    const float* t = attr->transform;
    // Points are already transformed, so stroke lengths must be scaled to match. A single width
    // cannot follow uneven scaling, so the mean of both axes is used: scale(2, 4) turns a width of
    // 1 into 3. The miter limit is a ratio and stays as it is.
    const float scale = (std::sqrt(t[0] * t[0] + t[2] * t[2]) + std::sqrt(t[1] * t[1] + t[3] * t[3])) / 2.0f;
    shape->stroke_width = attr->stroke_width * scale;
    shape->dash_offset  = attr->dash_offset * scale;
    shape->dash_count   = static_cast<int8_t>(attr->dash_count);
    for (int i = 0; i < attr->dash_count; ++i) shape->dash_array[i] = attr->dash_array[i] * scale;
    shape->line_join   = attr->line_join;
    shape->line_cap    = attr->line_cap;
    shape->miter_limit = attr->miter_limit;
    shape->fill_rule   = attr->fill_rule;
    shape->opacity     = attr->opacity;
    shape->paint_order = attr->paint_order;
    shape->paths       = p->pending_paths;
    p->pending_paths   = nullptr;
    // The list is known to be non-empty here, so the first path can seed the bounds.
    std::memcpy(shape->bounds, shape->paths->bounds, sizeof(shape->bounds));
    for (SVGPath* path = shape->paths->next; path; path = path->next) {
        shape->bounds[0] = std::fmin(shape->bounds[0], path->bounds[0]);
        shape->bounds[1] = std::fmin(shape->bounds[1], path->bounds[1]);
        shape->bounds[2] = std::fmax(shape->bounds[2], path->bounds[2]);
        shape->bounds[3] = std::fmax(shape->bounds[3], path->bounds[3]);
    }
    set_paint(&shape->fill, attr->fill_kind, attr->fill_color, attr->fill_opacity);
    set_paint(&shape->stroke, attr->stroke_kind, attr->stroke_color, attr->stroke_opacity);
    shape->flags = attr->visible ? SVG_FLAGS_VISIBLE : 0;
    // Appending through the tail keeps shapes in the order in which they are added, without
    // walking the list.
    if (p->shapes_tail) p->shapes_tail->next = shape;
    else p->image->shapes = shape;
    p->shapes_tail = shape;
}

// Skips spaces and commas, then returns the position after the item. An empty item means that only
// separators were left.
const char* svg_get_next_path_item(const char* s, char* item, bool) {
    item[0] = '\0';
    while (*s && (svg_is_space(*s) || *s == ',')) ++s;
    if (!*s) return s;
    if (*s == '-' || *s == '+' || *s == '.' || svg_is_digit(*s)) {
        s = svg_parse_number_token(s, item, 64);
    } else {
        item[0] = *s++;
        item[1] = '\0';
    }
    return s;
}

// A small state machine: a command letter sets cmd and the number of arguments it needs, numbers
// collect in args, and a full set draws one segment. (cpx, cpy) is the current point and (cpx2,
// cpy2) the last control point, which the smooth commands mirror. All subpaths of the element end
// up in one shape.
void svg_parse_path(SVGParser* p, const char** attr) {
    const char* d = nullptr;
    for (int i = 0; attr[i]; i += 2)
        if (std::strcmp(attr[i], "d") == 0) d = attr[i + 1];
    if (!d) return;

    svg_reset_path(p);
    float cpx = 0, cpy = 0, cpx2 = 0, cpy2 = 0;
    float args[10];
    int   nargs = 0, rargs = 0;
    char  cmd   = 0;
    bool  moved = false;
    char  item[64];
    const char* s = d;
    while (*s) {
        item[0] = '\0';
        // The fourth and fifth arc arguments are the flags.
        if ((cmd == 'A' || cmd == 'a') && (nargs == 3 || nargs == 4)) s = next_arc_flag_item(s, item);
        if (!item[0]) s = svg_get_next_path_item(s, item, false);
        if (!item[0]) break;
        if (cmd != 0 && is_coordinate(item)) {
            if (nargs < 10) args[nargs++] = static_cast<float>(svg_atof(item));
            // nargs returns to 0 after each full set while cmd stays, so a command repeats without
            // its letter: "L 1 2 3 4" draws two lines.
            if (nargs >= rargs) {
                const bool rel = cmd >= 'a' && cmd <= 'z';
                const float ox = rel ? cpx : 0.0f, oy = rel ? cpy : 0.0f;
                switch (cmd) {
                case 'm': case 'M':
                    cpx = args[0] + ox;
                    cpy = args[1] + oy;
                    svg_move_to(p, cpx, cpy);
                    // Further pairs after a move are lines, so "M 0 0 10 0" moves and then draws
                    // to (10, 0). The case of the letter is kept for relative coordinates.
                    cmd = rel ? 'l' : 'L';
                    rargs = 2;
                    // Setting the control point to the current point makes a following smooth
                    // command mirror it onto itself, so its first control point is the current
                    // point.
                    cpx2 = cpx;
                    cpy2 = cpy;
                    break;
                case 'l': case 'L':
                    cpx = args[0] + ox;
                    cpy = args[1] + oy;
                    svg_line_to(p, cpx, cpy);
                    cpx2 = cpx;
                    cpy2 = cpy;
                    break;
                case 'h': case 'H':
                    cpx = args[0] + ox;
                    svg_line_to(p, cpx, cpy);
                    cpx2 = cpx;
                    cpy2 = cpy;
                    break;
                case 'v': case 'V':
                    cpy = args[0] + oy;
                    svg_line_to(p, cpx, cpy);
                    cpx2 = cpx;
                    cpy2 = cpy;
                    break;
                case 'c': case 'C': {
                    const float x1 = args[0] + ox, y1 = args[1] + oy;
                    const float x2 = args[2] + ox, y2 = args[3] + oy;
                    const float x  = args[4] + ox, y  = args[5] + oy;
                    svg_cubic_to(p, x1, y1, x2, y2, x, y);
                    cpx2 = x2;
                    cpy2 = y2;
                    cpx  = x;
                    cpy  = y;
                    break;
                }
                case 's': case 'S': {
                    // Mirrors the last control point through the current one: at 10 with a control
                    // at 8 the new control is 12.
                    const float x1 = 2 * cpx - cpx2, y1 = 2 * cpy - cpy2;
                    const float x2 = args[0] + ox, y2 = args[1] + oy;
                    const float x  = args[2] + ox, y  = args[3] + oy;
                    svg_cubic_to(p, x1, y1, x2, y2, x, y);
                    cpx2 = x2;
                    cpy2 = y2;
                    cpx  = x;
                    cpy  = y;
                    break;
                }
                case 'q': case 'Q': case 't': case 'T': {
                    float qx, qy, x, y;
                    if (cmd == 'q' || cmd == 'Q') {
                        qx = args[0] + ox;
                        qy = args[1] + oy;
                        x  = args[2] + ox;
                        y  = args[3] + oy;
                    } else {
                        qx = 2 * cpx - cpx2;
                        qy = 2 * cpy - cpy2;
                        x  = args[0] + ox;
                        y  = args[1] + oy;
                    }
                    // Raises the quadratic to an equal cubic by moving each end two thirds of the
                    // way to the control point. Start 0, control 3 and end 6 give controls 2 and
                    // 4.
                    const float cx1 = cpx + 2.0f / 3.0f * (qx - cpx), cy1 = cpy + 2.0f / 3.0f * (qy - cpy);
                    const float cx2 = x + 2.0f / 3.0f * (qx - x), cy2 = y + 2.0f / 3.0f * (qy - y);
                    svg_cubic_to(p, cx1, cy1, cx2, cy2, x, y);
                    // Stores the quadratic control, not the cubic ones, because a following t
                    // mirrors that point.
                    cpx2 = qx;
                    cpy2 = qy;
                    cpx  = x;
                    cpy  = y;
                    break;
                }
                case 'a': case 'A':
                    arc_to(p, &cpx, &cpy, args, rel);
                    cpx2 = cpx;
                    cpy2 = cpy;
                    break;
                default:
                    break; // numbers after a close are read and dropped
                }
                nargs = 0;
            }
        } else {
            cmd   = item[0];
            rargs = argument_count(cmd);
            nargs = 0;
            if (cmd == 'M' || cmd == 'm') {
                // A new move ends the current subpath, which is kept open.
                if (p->point_count > 0) svg_add_path(p, false);
                svg_reset_path(p);
                moved = true;
            } else if (rargs < 0 || !moved) {
                // With cmd at 0, following numbers also land in this branch; a digit is no known
                // command, so they are skipped until a usable letter comes.
                cmd = 0; // unknown command, or drawing before the first move
            } else if (cmd == 'Z' || cmd == 'z') {
                if (p->point_count > 0) {
                    // Closing brings the current point back to the start of the subpath, from
                    // where relative commands go on.
                    cpx  = p->points[0];
                    cpy  = p->points[1];
                    cpx2 = cpx;
                    cpy2 = cpy;
                    svg_add_path(p, true);
                }
                svg_reset_path(p);
                // Drawing may continue after a close without a new move, and the line and curve
                // functions need a start point in the buffer.
                svg_move_to(p, cpx, cpy);
            }
        }
    }
    if (p->point_count) svg_add_path(p, false);
    svg_add_shape(p);
}

// Attributes that svg_parse_attribute accepts go to the top record; only the rest are compared
// with the geometry names. The same split is used by the shapes below.
void svg_parse_rect(SVGParser* p, const char** attr) {
    float x = 0, y = 0, w = 0, h = 0, rx = -1, ry = -1;
    for (int i = 0; attr[i]; i += 2) {
        if (svg_parse_attribute(p, attr[i], attr[i + 1])) continue;
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (std::strcmp(n, "x") == 0) x = position_x(p, v);
        else if (std::strcmp(n, "y") == 0) y = position_y(p, v);
        else if (std::strcmp(n, "width") == 0) w = size_x(p, v);
        else if (std::strcmp(n, "height") == 0) h = size_y(p, v);
        else if (std::strcmp(n, "rx") == 0) rx = std::fabs(size_x(p, v));
        else if (std::strcmp(n, "ry") == 0) ry = std::fabs(size_y(p, v));
    }
    // -1 marks a radius that was not given, and it takes the value of the other one. The order
    // matters: this comes before the negative values are set to 0 and before each radius is
    // limited to half its side, so rx 80 on a width of 100 becomes 50.
    if (rx < 0.0f && ry > 0.0f) rx = ry;
    if (ry < 0.0f && rx > 0.0f) ry = rx;
    if (rx < 0.0f) rx = 0.0f;
    if (ry < 0.0f) ry = 0.0f;
    if (rx > w / 2.0f) rx = w / 2.0f;
    if (ry > h / 2.0f) ry = h / 2.0f;
    if (w == 0.0f || h == 0.0f) return;
    svg_reset_path(p);
    // Only three sides are drawn here; closing the path adds the fourth.
    if (rx < 0.00001f || ry < 0.0001f) {
        svg_move_to(p, x, y);
        svg_line_to(p, x + w, y);
        svg_line_to(p, x + w, y + h);
        svg_line_to(p, x, y + h);
    } else {
        // Control points measured from the corner instead of the arc's start: with a radius of 10
        // the curve begins 10 before the corner and its control lies 4.48 before it.
        const float k = 1.0f - KAPPA;
        svg_move_to(p, x + rx, y);
        svg_line_to(p, x + w - rx, y);
        svg_cubic_to(p, x + w - rx * k, y, x + w, y + ry * k, x + w, y + ry);
        svg_line_to(p, x + w, y + h - ry);
        svg_cubic_to(p, x + w, y + h - ry * k, x + w - rx * k, y + h, x + w - rx, y + h);
        svg_line_to(p, x + rx, y + h);
        svg_cubic_to(p, x + rx * k, y + h, x, y + h - ry * k, x, y + h - ry);
        svg_line_to(p, x, y + ry);
        svg_cubic_to(p, x, y + ry * k, x + rx * k, y, x + rx, y);
    }
    svg_add_path(p, true);
    svg_add_shape(p);
}

void svg_parse_circle(SVGParser* p, const char** attr) {
    float cx = 0, cy = 0, r = 0;
    for (int i = 0; attr[i]; i += 2) {
        if (svg_parse_attribute(p, attr[i], attr[i + 1])) continue;
        const char* n = attr[i];
        const char* v = attr[i + 1];
        // A radius belongs to neither axis, so its reference length comes from the view box
        // diagonal and not from width or height.
        if (std::strcmp(n, "cx") == 0) cx = position_x(p, v);
        else if (std::strcmp(n, "cy") == 0) cy = position_y(p, v);
        else if (std::strcmp(n, "r") == 0) r = std::fabs(svg_parse_length(p, v, 0.0f, svg_actual_length(p)));
    }
    if (r > 0.0f) ellipse_path(p, cx, cy, r, r);
}

void svg_parse_ellipse(SVGParser* p, const char** attr) {
    float cx = 0, cy = 0, rx = 0, ry = 0;
    for (int i = 0; attr[i]; i += 2) {
        if (svg_parse_attribute(p, attr[i], attr[i + 1])) continue;
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (std::strcmp(n, "cx") == 0) cx = position_x(p, v);
        else if (std::strcmp(n, "cy") == 0) cy = position_y(p, v);
        else if (std::strcmp(n, "rx") == 0) rx = std::fabs(size_x(p, v));
        else if (std::strcmp(n, "ry") == 0) ry = std::fabs(size_y(p, v));
    }
    if (rx > 0.0f && ry > 0.0f) ellipse_path(p, cx, cy, rx, ry);
}

void svg_parse_line(SVGParser* p, const char** attr) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (int i = 0; attr[i]; i += 2) {
        if (svg_parse_attribute(p, attr[i], attr[i + 1])) continue;
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (std::strcmp(n, "x1") == 0) x1 = position_x(p, v);
        else if (std::strcmp(n, "y1") == 0) y1 = position_y(p, v);
        else if (std::strcmp(n, "x2") == 0) x2 = position_x(p, v);
        else if (std::strcmp(n, "y2") == 0) y2 = position_y(p, v);
    }
    svg_reset_path(p);
    svg_move_to(p, x1, y1);
    svg_line_to(p, x2, y2);
    svg_add_path(p, false);
    svg_add_shape(p);
}

// Points go into the buffer untransformed while attributes are still being read, so a transform
// written after the points attribute still applies when svg_add_path runs. A single point makes no
// path and thus no shape.
void svg_parse_poly(SVGParser* p, const char** attr, bool close) {
    svg_reset_path(p);
    for (int i = 0; attr[i]; i += 2) {
        if (svg_parse_attribute(p, attr[i], attr[i + 1])) continue;
        if (std::strcmp(attr[i], "points") != 0) continue;
        const char* s = attr[i + 1];
        float args[2];
        int   nargs = 0, npoints = 0;
        char  item[64];
        while (*s) {
            s = svg_get_next_path_item(s, item, false);
            args[nargs++] = static_cast<float>(svg_atof(item));
            if (nargs >= 2) {
                if (npoints == 0) svg_move_to(p, args[0], args[1]);
                else svg_line_to(p, args[0], args[1]);
                ++npoints;
                nargs = 0;
            }
        }
    }
    svg_add_path(p, close);
    svg_add_shape(p);
}

} // namespace velumo
