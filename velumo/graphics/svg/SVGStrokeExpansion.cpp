// The SVG rasteriser's stroke side: flattening a path into a polyline with
// corner flags, cutting dash patterns out of it, and expanding it into the
// edges of an outline polygon (caps, joins, miter limit) that the sweep
// fills with the nonzero rule.
//
// The two sides of the outline are built as running ends, `left` and
// `right`, with edges on the left side pointing backwards and on the right
// side forwards, so the closed outline winds one way. Cap divisions and
// dash cuts are bounded, so a huge width or a tiny dash pattern costs a
// bounded amount of work.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "velumo/graphics/svg/SVGRasterizerState.h"

namespace velumo {

namespace {

// Turns the paths of a shape into outline edges for its stroke. Each path is scaled and flattened
// into r->points, then stroked whole, or copied to points2 and rebuilt in r->points one dash at a
// time. prepare_stroke has to run first on every polyline, because the joins read the directions,
// miter vectors and flags it stores. expand_stroke then carries a left and a right end along the
// line; each join adds edges from the old ends and leaves new ones.
constexpr float PI         = 3.1415927f;
constexpr int   MAX_CAP    = 1024;    // divisions of a half circle
constexpr int   MAX_DASHES = 1 << 17; // dash cuts per path

// An outline point. The running left and right ends are the points the next join or cap connects
// to.
struct End {
    float x, y;
};

void normalize(float* x, float* y) {
    const float d = std::sqrt(*x * *x + *y * *y);
    if (d > 1e-6f) {
        *x /= d;
        *y /= d;
    }
}

// Divisions of a half circle of radius h, chosen so that chords stay within about tol of the arc.
// With h 10 and tol 0.25, da is about 0.443 and PI / da about 7.1, which gives 8.
int curve_divisions(float h, float tol) {
    const float da = std::acos(h / (h + tol)) * 2.0f;
    const float n  = std::ceil(PI / da);
    // For a huge h the quotient rounds to 1, da becomes 0 and n infinite; the negated test sends
    // that, and NaN, to MAX_CAP.
    if (!(n < static_cast<float>(MAX_CAP))) return MAX_CAP;
    return n < 2.0f ? 2 : static_cast<int>(n);
}

// (dx, dy) points into the line, so `back` moves the cap outwards; a square cap passes w, a butt
// cap 0. With p (10, 0), direction (1, 0), w 2 and back 2 the new ends are (8, 2) and (8, -2).
void butt_cap(SVGRasterizer* r, End* left, End* right, const SVGRasterPoint& p, float dx, float dy, float w,
              bool connect, float back) {
    const float px = p.x - dx * back, py = p.y - dy * back;
    const float nx = dy, ny = -dx;
    const End l{px - nx * w, py - ny * w};
    const End rt{px + nx * w, py + ny * w};
    svg_add_edge(r, l.x, l.y, rt.x, rt.y);
    if (connect) {
        svg_add_edge(r, left->x, left->y, l.x, l.y);
        svg_add_edge(r, rt.x, rt.y, right->x, right->y);
    }
    *left  = l;
    *right = rt;
}

void round_cap(SVGRasterizer* r, End* left, End* right, const SVGRasterPoint& p, float dx, float dy, float w,
               int ncap, bool connect) {
    const float nx = dy, ny = -dx;
    End first{0, 0}, last{0, 0}, prev{0, 0};
    // The angle runs from the left end over the tip at PI / 2 to the right end. The division by
    // ncap - 1 needs ncap to be at least 2, which curve_divisions ensures.
    for (int i = 0; i < ncap; ++i) {
        const float a  = static_cast<float>(i) / static_cast<float>(ncap - 1) * PI;
        const float ax = std::cos(a) * w, ay = std::sin(a) * w;
        const End q{p.x - nx * ax - dx * ay, p.y - ny * ax - dy * ay};
        if (i > 0) svg_add_edge(r, prev.x, prev.y, q.x, q.y);
        if (i == 0) first = q;
        prev = last = q;
    }
    if (connect) {
        svg_add_edge(r, left->x, left->y, first.x, first.y);
        svg_add_edge(r, last.x, last.y, right->x, right->y);
    }
    *left  = first;
    *right = last;
}

void cap(SVGRasterizer* r, End* left, End* right, const SVGRasterPoint& p, float dx, float dy, float w, int ncap,
         SVGLineCap kind, bool connect) {
    if (kind == SVGLineCap::Round) round_cap(r, left, right, p, dx, dy, w, ncap, connect);
    else butt_cap(r, left, right, p, dx, dy, w, connect, kind == SVGLineCap::Square ? w : 0.0f);
}

void straight_join(SVGRasterizer* r, End* left, End* right, const SVGRasterPoint& p1, float w) {
    const End l{p1.x - p1.dmx * w, p1.y - p1.dmy * w};
    const End rt{p1.x + p1.dmx * w, p1.y + p1.dmy * w};
    svg_add_edge(r, l.x, l.y, left->x, left->y);
    svg_add_edge(r, right->x, right->y, rt.x, rt.y);
    *left  = l;
    *right = rt;
}

// Both sides get two points, one offset along each segment's normal. On the inner side their edges
// can overlap the stroke, which the nonzero rule absorbs.
void bevel_join(SVGRasterizer* r, End* left, End* right, const SVGRasterPoint& p0, const SVGRasterPoint& p1,
                float w) {
    const float n0x = p0.dy, n0y = -p0.dx, n1x = p1.dy, n1y = -p1.dx;
    const End l0{p1.x - n0x * w, p1.y - n0y * w}, r0{p1.x + n0x * w, p1.y + n0y * w};
    const End l1{p1.x - n1x * w, p1.y - n1y * w}, r1{p1.x + n1x * w, p1.y + n1y * w};
    svg_add_edge(r, l0.x, l0.y, left->x, left->y);
    svg_add_edge(r, l1.x, l1.y, l0.x, l0.y);
    svg_add_edge(r, right->x, right->y, r0.x, r0.y);
    svg_add_edge(r, r0.x, r0.y, r1.x, r1.y);
    *left  = l1;
    *right = r1;
}

void miter_join(SVGRasterizer* r, End* left, End* right, const SVGRasterPoint& p0, const SVGRasterPoint& p1,
                float w) {
    const float n0x = p0.dy, n0y = -p0.dx, n1x = p1.dy, n1y = -p1.dx;
    End l1, r1;
    // The flag means the left side is the outer one: it takes the single miter point, while the
    // inner right side gets one offset point per segment. Without it the sides swap roles.
    if (p1.flags & SVG_PT_LEFT) {
        l1 = End{p1.x - p1.dmx * w, p1.y - p1.dmy * w};
        svg_add_edge(r, l1.x, l1.y, left->x, left->y);
        const End r0{p1.x + n0x * w, p1.y + n0y * w};
        r1 = End{p1.x + n1x * w, p1.y + n1y * w};
        svg_add_edge(r, right->x, right->y, r0.x, r0.y);
        svg_add_edge(r, r0.x, r0.y, r1.x, r1.y);
    } else {
        const End l0{p1.x - n0x * w, p1.y - n0y * w};
        l1 = End{p1.x - n1x * w, p1.y - n1y * w};
        svg_add_edge(r, l0.x, l0.y, left->x, left->y);
        svg_add_edge(r, l1.x, l1.y, l0.x, l0.y);
        r1 = End{p1.x + p1.dmx * w, p1.y + p1.dmy * w};
        svg_add_edge(r, right->x, right->y, r1.x, r1.y);
    }
    *left  = l1;
    *right = r1;
}

void round_join(SVGRasterizer* r, End* left, End* right, const SVGRasterPoint& p0, const SVGRasterPoint& p1,
                float w, int ncap) {
    const float n0x = p0.dy, n0y = -p0.dx, n1x = p1.dy, n1y = -p1.dx;
    const float a0 = std::atan2(n0y, n0x);
    const float a1 = std::atan2(n1y, n1x);
    float da = a1 - a0;
    // Brings the difference into the range -PI to PI so the arc takes the shorter way: 4 becomes
    // -2.28 and -4 becomes 2.28, while 0.5 is raised and then lowered back.
    if (da < PI) da += PI * 2.0f;
    if (da > PI) da -= PI * 2.0f;
    // The arc gets its share of the half circle's divisions: a quarter turn with ncap 9 gives 4.5,
    // rounded up to 5. Two is the least that the division by n - 1 allows.
    int n = static_cast<int>(std::ceil(std::fabs(da) / PI * static_cast<float>(ncap)));
    if (n < 2) n = 2;
    if (n > ncap) n = ncap;
    End lp = *left, rp = *right;
    for (int i = 0; i < n; ++i) {
        const float u  = static_cast<float>(i) / static_cast<float>(n - 1);
        const float a  = a0 + u * da;
        const float ax = std::cos(a) * w, ay = std::sin(a) * w;
        const End l1{p1.x - ax, p1.y - ay}, r1{p1.x + ax, p1.y + ay};
        svg_add_edge(r, l1.x, l1.y, lp.x, lp.y);
        svg_add_edge(r, rp.x, rp.y, r1.x, r1.y);
        lp = l1;
        rp = r1;
    }
    *left  = lp;
    *right = rp;
}

// Neighbours wrap around as on a closed path. On an open one the wrapped values at the two ends go
// unused, since the caps work out their own directions.
void prepare_stroke(SVGRasterizer* r, float miter_limit, SVGLineJoin join) {
    SVGRasterPoint* pts = r->points;
    const int n = r->point_count;
    for (int i = 0; i < n; ++i) {
        SVGRasterPoint& p0 = pts[i];
        const SVGRasterPoint& p1 = pts[(i + 1) % n];
        p0.dx  = p1.x - p0.x;
        p0.dy  = p1.y - p0.y;
        p0.len = std::sqrt(p0.dx * p0.dx + p0.dy * p0.dy);
        if (p0.len > 0.000001f) {
            p0.dx /= p0.len;
            p0.dy /= p0.len;
        }
    }
    for (int i = 0; i < n; ++i) {
        const SVGRasterPoint& p0 = pts[(i + n - 1) % n];
        SVGRasterPoint& p1 = pts[i];
        const float dlx0 = p0.dy, dly0 = -p0.dx;
        const float dlx1 = p1.dy, dly1 = -p1.dx;
        p1.dmx = (dlx0 + dlx1) * 0.5f;
        p1.dmy = (dly0 + dly1) * 0.5f;
        const float dmr2 = p1.dmx * p1.dmx + p1.dmy * p1.dmy;
        if (dmr2 > 0.000001f) {
            // The averaged normal is as long as the cosine of half the turn, and dividing by its
            // square gives the miter vector. At a right angle dmr2 is 0.5, s is 2 and the vector
            // is 1.41 long. The limit of 600 bounds the spike where a path nearly doubles back.
            float s = 1.0f / dmr2;
            if (s > 600.0f) s = 600.0f;
            p1.dmx *= s;
            p1.dmy *= s;
        }
        p1.flags = static_cast<uint8_t>(p1.flags & SVG_PT_CORNER);
        if (p1.dx * p0.dy - p0.dx * p1.dy > 0.0f) p1.flags |= SVG_PT_LEFT;
        if (p1.flags & SVG_PT_CORNER) {
            // 1 / dmr2 is the squared ratio of miter length to stroke width. At a right angle that
            // ratio is 1.41, so a limit of 4 keeps the miter and a limit of 1 bevels it.
            if (join == SVGLineJoin::Round || join == SVGLineJoin::Bevel || dmr2 * miter_limit * miter_limit < 1.0f)
                p1.flags |= SVG_PT_BEVEL;
        }
    }
}

// Needs at least two points, as the first segment is read without a check; the callers test for
// that.
void expand_stroke(SVGRasterizer* r, bool closed, SVGLineJoin join, SVGLineCap line_cap, float width) {
    SVGRasterPoint* pts = r->points;
    const int n = r->point_count;
    const float w = width * 0.5f;
    const int ncap = curve_divisions(w, r->tess_tol);
    End left{0, 0}, right{0, 0}, first_left{0, 0}, first_right{0, 0};
    int p0, p1, s, e;
    if (closed) {
        p0 = n - 1;
        p1 = 0;
        s  = 0;
        e  = n;
        float dx = pts[p1].x - pts[p0].x, dy = pts[p1].y - pts[p0].y;
        normalize(&dx, &dy);
        // A closed outline starts in the middle of the closing segment, so that all n points, the
        // first included, get a full join and the final edges meet on a straight stretch.
        const float mx = (pts[p0].x + pts[p1].x) * 0.5f, my = (pts[p0].y + pts[p1].y) * 0.5f;
        left        = End{mx - dy * w, my + dx * w};
        right       = End{mx + dy * w, my - dx * w};
        first_left  = left;
        first_right = right;
    } else {
        p0 = 0;
        p1 = 1;
        s  = 1;
        e  = n - 1;
        float dx = pts[p1].x - pts[p0].x, dy = pts[p1].y - pts[p0].y;
        normalize(&dx, &dy);
        cap(r, &left, &right, pts[p0], dx, dy, w, ncap, line_cap, false);
    }
    for (int j = s; j < e; ++j) {
        if (pts[p1].flags & SVG_PT_CORNER) {
            if (join == SVGLineJoin::Round) round_join(r, &left, &right, pts[p0], pts[p1], w, ncap);
            else if (join == SVGLineJoin::Bevel || (pts[p1].flags & SVG_PT_BEVEL)) bevel_join(r, &left, &right, pts[p0], pts[p1], w);
            else miter_join(r, &left, &right, pts[p0], pts[p1], w);
        } else {
            // Not a corner, so one miter point per side is enough and the join style plays no
            // part.
            straight_join(r, &left, &right, pts[p1], w);
        }
        p0 = p1++;
    }
    if (closed) {
        svg_add_edge(r, first_left.x, first_left.y, left.x, left.y);
        svg_add_edge(r, right.x, right.y, first_right.x, first_right.y);
    } else {
        float dx = pts[p1].x - pts[p0].x, dy = pts[p1].y - pts[p0].y;
        normalize(&dx, &dy);
        // Seen from the far end the direction is reversed and the sides trade places. Swapping the
        // ends keeps the winding, and connecting them closes the outline.
        cap(r, &right, &left, pts[p1], -dx, -dy, w, ncap, line_cap, true);
    }
}

void stroke_polyline(SVGRasterizer* r, const SVGShape* shape, bool closed, float width) {
    prepare_stroke(r, shape->miter_limit, shape->line_join);
    expand_stroke(r, closed, shape->line_join, shape->line_cap, width);
}

// A failed realloc leaves the old array and its capacity in place; the caller then draws no stroke
// for this path.
bool copy_to_second(SVGRasterizer* r) {
    if (r->point_count > r->point2_capacity) {
        auto* grown = static_cast<SVGRasterPoint*>(
            std::realloc(r->points2, sizeof(SVGRasterPoint) * static_cast<size_t>(r->point_count)));
        if (!grown) return false;
        r->points2         = grown;
        r->point2_capacity = r->point_count;
    }
    std::memcpy(r->points2, r->points, sizeof(SVGRasterPoint) * static_cast<size_t>(r->point_count));
    r->point2_count = r->point_count;
    return true;
}

// Walks a copy in points2 because each dash is built and stroked in r->points. Dash lengths are in
// image units and are scaled here, while the points already have been.
void stroke_dashed(SVGRasterizer* r, const SVGShape* shape, bool closed, float scale, float width) {
    const int count = shape->dash_count > 8 ? 8 : shape->dash_count;
    float pattern = 0.0f;
    for (int i = 0; i < count; ++i) pattern += shape->dash_array[i];
    // With an odd count the on and off roles swap in the second round, so {5, 3, 2} only repeats
    // after 20.
    if (count & 1) pattern *= 2.0f;
    if (!(pattern > 0.0f) || !std::isfinite(pattern)) {
        stroke_polyline(r, shape, closed, width);
        return;
    }
    if (closed) svg_append_point(r, r->points[0]);
    if (!copy_to_second(r)) return;
    r->point_count = 0;
    SVGRasterPoint cur = r->points2[0];
    svg_append_point(r, cur);

    float offset = std::fmod(shape->dash_offset, pattern);
    if (!std::isfinite(offset)) offset = 0.0f;
    if (offset < 0.0f) offset += pattern;
    // The offset may land in a gap: every dash passed over flips the state,
    // so a pattern shifted by its offset starts drawing where it should.
    int  index = 0;
    bool on    = true;
    // With {5, 3, 2} and offset 12 this passes over 5, 3 and 2 and stops at index 0 with the state
    // off and an offset of 2, so 3 units of gap remain.
    for (int guard = 0; offset > shape->dash_array[index] && guard < 64; ++guard) {
        offset -= shape->dash_array[index];
        index = (index + 1) % count;
        on    = !on;
    }
    float dash_length = (shape->dash_array[index] - offset) * scale;
    float travelled   = 0.0f;
    int   cuts        = 0;
    for (int j = 1; j < r->point2_count && cuts < MAX_DASHES;) {
        const SVGRasterPoint& next = r->points2[j];
        const float dx = next.x - cur.x, dy = next.y - cur.y;
        const float dist = std::sqrt(dx * dx + dy * dy);
        // A cut does not advance j: the rest of the segment is measured again from the cut. With
        // {4, 2}, no offset and scale 1, a single segment of 10 is cut at 4 and 6, and its last 4
        // units are drawn after the loop.
        if (travelled + dist > dash_length) {
            const float d = dist > 0.0f ? (dash_length - travelled) / dist : 0.0f;
            const float x = cur.x + dx * d, y = cur.y + dy * d;
            svg_add_path_point(r, x, y, SVG_PT_CORNER);
            if (r->point_count > 1 && on) stroke_polyline(r, shape, false, width);
            on = !on;
            index = (index + 1) % count;
            dash_length = shape->dash_array[index] * scale;
            cur = SVGRasterPoint{};
            cur.x = x;
            cur.y = y;
            cur.flags = SVG_PT_CORNER;
            travelled = 0.0f;
            r->point_count = 0;
            svg_append_point(r, cur);
            ++cuts;
        } else {
            travelled += dist;
            cur = next;
            svg_add_path_point(r, cur.x, cur.y, cur.flags);
            ++j;
        }
    }
    // Draws the dash still open at the path's end. After a stop at MAX_DASHES only the cut point
    // is left, so the rest of the path stays undrawn.
    if (r->point_count > 1 && on) stroke_polyline(r, shape, false, width);
}

} // namespace

void svg_flatten_shape_stroke(SVGRasterizer* r, const SVGShape* shape, float scale) {
    const float width = shape->stroke_width * scale;
    for (const SVGPath* path = shape->paths; path; path = path->next) {
        if (path->point_count < 1) continue;
        r->point_count = 0;
        svg_add_path_point(r, path->points[0] * scale, path->points[1] * scale, SVG_PT_CORNER);
        // Neighbouring cubics share a point: 7 points hold two of them, starting at 0 and 3.
        for (int i = 0; i < path->point_count - 1; i += 3) {
            const float* p = &path->points[i * 2];
            svg_flatten_cubic(r, p[0] * scale, p[1] * scale, p[2] * scale, p[3] * scale, p[4] * scale, p[5] * scale,
                              p[6] * scale, p[7] * scale, 0, SVG_PT_CORNER);
        }
        if (r->point_count < 2) continue;
        bool closed = path->closed != 0;
        const SVGRasterPoint& first = r->points[0];
        const SVGRasterPoint& last  = r->points[r->point_count - 1];
        const float dx = last.x - first.x, dy = last.y - first.y;
        // A last point that meets the first is dropped, as it would leave a closing segment of
        // almost no length; the path then counts as closed even if it was not marked so.
        if (dx * dx + dy * dy < r->dist_tol * r->dist_tol) {
            --r->point_count;
            closed = true;
        }
        if (r->point_count < 2) continue;
        if (shape->dash_count > 0) stroke_dashed(r, shape, closed, scale, width);
        else stroke_polyline(r, shape, closed, width);
    }
}

} // namespace velumo
