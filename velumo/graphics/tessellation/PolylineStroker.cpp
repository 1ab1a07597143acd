// The 2D polyline stroker; see PolylineStroker.h.
//
// Invariants the paths keep:
// - Normals are the directions turned +90 degrees, so minus the normal is the
//   outer side of a left turn (in y-up terms), plus the normal of a right one.
// - A quad of a segment runs from its start line to its end line; the cheap
//   miter path moves those lines to the miter lines of its joints, and the
//   union of quads and join triangles is the segments' rectangles plus the
//   join pieces on the outer sides (inner overlaps are covered twice).
// - Every piece of the outline path is convex and turned the same way, so a
//   fan from its first point covers exactly the piece, and the pieces' fans
//   together cover their union: places where pieces overlap (the inner side
//   of a turn, segments shorter than the width folding back) are covered
//   once per piece.
#include "velumo/graphics/tessellation/PolylineStroker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace velumo {

namespace {

constexpr float  radians_to_degrees = 57.29578f;
constexpr float  pi_f               = 3.1415927f;
constexpr float  two_pi_f           = 6.2831855f;
constexpr float  half_pi_f          = 1.5707964f;
constexpr float  parallel_cross     = 1e-6f;

StrokePoint operator+(StrokePoint a, StrokePoint b) { return {a.x + b.x, a.y + b.y}; }
StrokePoint operator-(StrokePoint a, StrokePoint b) { return {a.x - b.x, a.y - b.y}; }
StrokePoint operator-(StrokePoint a) { return {-a.x, -a.y}; }
StrokePoint operator*(StrokePoint a, float f) { return {a.x * f, a.y * f}; }
float       cross(StrokePoint a, StrokePoint b) { return a.x * b.y - a.y * b.x; }
float       dot(StrokePoint a, StrokePoint b) { return a.x * b.x + a.y * b.y; }

bool finite(StrokePoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Appends one triangle with the quads' winding (negative signed area); drops
// it when a coordinate is not finite or its area is at the rounding noise of
// its coordinates (a join between collinear segments, a bevel of a reversal).
void emit(std::vector<StrokePoint>& out, StrokePoint a, StrokePoint b, StrokePoint c) {
    if (!finite(a) || !finite(b) || !finite(c)) return;
    const double abx = static_cast<double>(b.x) - a.x, aby = static_cast<double>(b.y) - a.y;
    const double acx = static_cast<double>(c.x) - a.x, acy = static_cast<double>(c.y) - a.y;
    const double bcx = static_cast<double>(c.x) - b.x, bcy = static_cast<double>(c.y) - b.y;
    const double doubled_area = abx * acy - aby * acx;
    const double longest      = std::sqrt(std::max({abx * abx + aby * aby, acx * acx + acy * acy, bcx * bcx + bcy * bcy}));
    const double magnitude    = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y),
                                          std::fabs(c.x), std::fabs(c.y)});
    const double noise        = 8.0 * FLT_EPSILON * (magnitude + longest) * longest;
    if (!(std::fabs(doubled_area) > noise)) return;
    if (doubled_area > 0) std::swap(b, c);
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// The two triangles (start + u, end + u, start - u), (start - u, end + u, end - u).
void emit_quad(std::vector<StrokePoint>& out, StrokePoint start_plus, StrokePoint end_plus, StrokePoint start_minus,
               StrokePoint end_minus) {
    emit(out, start_plus, end_plus, start_minus);
    emit(out, start_minus, end_plus, end_minus);
}

void emit_segment_quad(std::vector<StrokePoint>& out, const StrokeSegment& s, float half_width) {
    const StrokePoint u = s.normal * half_width;
    emit_quad(out, s.start + u, s.end + u, s.start - u, s.end - u);
}

// The bevel triangle at the joint of q (before) and s (after), on the outer side.
void emit_bevel(std::vector<StrokePoint>& out, const StrokeSegment& q, const StrokeSegment& s, float half_width) {
    const float c = cross(s.direction, q.direction);
    const float e = dot(s.direction, q.direction);
    const float a = std::atan2(c, e) * radians_to_degrees;
    const float side = a > 0 ? half_width : -half_width;
    emit(out, s.start, q.end + q.normal * side, s.start + s.normal * side);
}

// Where the line through a along da meets the line through b along db, with
// turn = da x db (not near zero).
StrokePoint lines_meet(StrokePoint a, StrokePoint da, StrokePoint b, StrokePoint db, float turn) {
    const float t = ((b.x - a.x) * db.y - (b.y - a.y) * db.x) / turn;
    return a + da * t;
}

// Steps and step size of a round arc over range radians: about range / step
// steps (a last step that almost fits counts), at most STROKE_MAX_ARC_STEPS.
struct ArcSteps {
    int    count = 0;
    double step  = 0;
};

ArcSteps arc_steps(float range, float step) {
    ArcSteps steps;
    if (!(range > 0)) return steps;
    const double quotient = static_cast<double>(range) / step;
    if (!(step > 0) || !(quotient <= STROKE_MAX_ARC_STEPS)) {
        steps.count = STROKE_MAX_ARC_STEPS;
        steps.step  = static_cast<double>(range) / STROKE_MAX_ARC_STEPS;
        return steps;
    }
    steps.count = static_cast<int>(std::floor(quotient + 1e-4));
    steps.step  = step;
    return steps;
}

// An arc of radius hw around center from the unit offset `from` to the unit
// offset `to`, turning by range radians in the sense of sign (+1
// counter-clockwise in y-up terms): the points at from's angle + sign k step
// while within range. Its first point is exactly center + from x hw and a
// last step that lands on the end gives exactly center + to x hw: the same
// floats as the corners of the neighbouring pieces, so that pieces meet
// without hairline cracks. With to_the_end, a last step that falls short is
// followed by the end point.
void add_arc(std::vector<StrokePoint>& points, StrokePoint center, StrokePoint from, StrokePoint to, double sign,
             float range, float step, float hw, bool to_the_end) {
    const ArcSteps steps = arc_steps(range, step);
    const double   first = std::atan2(static_cast<double>(from.y), static_cast<double>(from.x));
    points.push_back(center + from * hw);
    for (int k = 1; k <= steps.count; ++k) {
        if (std::fabs(range - k * steps.step) <= 1e-4 * steps.step) {
            points.push_back(center + to * hw);
            return;
        }
        const double a = first + sign * k * steps.step;
        points.push_back(
            {center.x + static_cast<float>(std::cos(a)) * hw, center.y + static_cast<float>(std::sin(a)) * hw});
    }
    if (to_the_end && range - steps.count * steps.step > 1e-4 * steps.step) points.push_back(center + to * hw);
}

// The points that remain after repeated points are dropped (and, when closed,
// a last point that repeats the first); closed is cleared for two points.
std::vector<StrokePoint> distinct_points(const std::vector<StrokePoint>& points, bool& closed) {
    std::vector<StrokePoint> kept;
    kept.reserve(points.size());
    for (const StrokePoint& p : points) {
        if (!kept.empty()) {
            const StrokePoint d = p - kept.back();
            if (!(d.x * d.x + d.y * d.y > STROKE_DEGENERATE_LENGTH_SQUARED)) continue;
        }
        kept.push_back(p);
    }
    while (closed && kept.size() > 1) {
        const StrokePoint d = kept.back() - kept.front();
        if (d.x * d.x + d.y * d.y > STROKE_DEGENERATE_LENGTH_SQUARED) break;
        kept.pop_back();
    }
    // all points in one place: stroked as a zero-length line (round caps draw a disc)
    if (kept.size() == 1 && points.size() >= 2) kept.push_back(kept.front());
    if (kept.size() == 2) closed = false;
    return kept;
}

} // namespace

std::vector<StrokeSegment> build_stroke_segments(const std::vector<StrokePoint>& points, bool closed) {
    std::vector<StrokeSegment> segments;
    const size_t               n = points.size();
    segments.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        StrokeSegment s;
        s.start = points[i];
        if (i + 1 < n) {
            s.end = points[i + 1];
        } else if (closed || n < 2) {
            s.end = points[0];
        } else {
            // the last segment continued by its own length, exactly parallel
            const StrokeSegment& last = segments.back();
            s.end                     = s.start + (s.start - last.start);
            s.normal                  = last.normal;
            s.direction               = last.direction;
            segments.push_back(s);
            continue;
        }
        const StrokePoint d       = s.end - s.start;
        const float       squared = d.x * d.x + d.y * d.y;
        if (squared > STROKE_DEGENERATE_LENGTH_SQUARED) {
            const float length = std::sqrt(squared);
            s.direction        = {d.x / length, d.y / length};
            s.normal           = {-s.direction.y, s.direction.x};
        } else {
            s.normal    = {1, 0};
            s.direction = d;
        }
        segments.push_back(s);
    }
    return segments;
}

void stroke_quads_only(bool closed, const std::vector<StrokeSegment>& segments, float half_width,
                       std::vector<StrokePoint>& out) {
    const size_t used = closed ? segments.size() : segments.size() - std::min<size_t>(segments.size(), 1);
    for (size_t i = 0; i < used; ++i) emit_segment_quad(out, segments[i], half_width);
}

void stroke_quads_bevel(bool closed, const std::vector<StrokeSegment>& segments, float half_width,
                        std::vector<StrokePoint>& out) {
    const size_t used = closed ? segments.size() : segments.size() - std::min<size_t>(segments.size(), 1);
    for (size_t i = 0; i < used; ++i) {
        emit_segment_quad(out, segments[i], half_width);
        if (i > 0) emit_bevel(out, segments[i - 1], segments[i], half_width);
    }
    if (closed && used > 1) emit_bevel(out, segments[used - 1], segments[0], half_width);
}

void stroke_quads_miter(bool closed, const std::vector<StrokeSegment>& segments, float half_width,
                        float miter_limit, std::vector<StrokePoint>& out) {
    const size_t n = segments.size();
    if (n < 2) return;
    const size_t iterations = closed ? n + 1 : n - 1;
    StrokePoint  previous_plus, previous_minus; // the start line of the segment being drawn
    for (size_t i = 0; i < iterations; ++i) {
        const StrokeSegment& r    = segments[i % n];
        const StrokeSegment& s    = segments[(i + 1) % n];
        const StrokePoint    g    = r.normal * half_width;
        const StrokePoint    h    = s.normal * half_width;
        const float          turn = cross(r.direction, s.direction);
        const float          along = dot(r.direction, s.direction);
        const float          angle = std::fabs(std::atan2(turn, along)) * radians_to_degrees;
        // a reversal has no finite miter point, whatever the limit
        const bool           beveled = angle > miter_limit || (std::fabs(turn) < parallel_cross && along < 0);

        StrokePoint miter_plus, miter_minus;
        if (beveled) {
            miter_plus  = r.end + g;
            miter_minus = r.end - g;
        } else if (std::fabs(turn) < parallel_cross) {
            miter_plus  = s.start + g;
            miter_minus = s.start - g;
        } else {
            miter_plus  = lines_meet(r.start + g, r.direction, s.start + h, s.direction, turn);
            miter_minus = lines_meet(r.start - g, r.direction, s.start - h, s.direction, turn);
        }

        if (i > 0) {
            emit_quad(out, previous_plus, miter_plus, previous_minus, miter_minus);
        } else if (!closed) {
            emit_quad(out, r.start + g, miter_plus, r.start - g, miter_minus);
        }
        if (beveled && (i > 0 || !closed)) emit_bevel(out, r, s, half_width);

        if (beveled) {
            previous_plus  = s.start + h;
            previous_minus = s.start - h;
        } else {
            previous_plus  = miter_plus;
            previous_minus = miter_minus;
        }
    }
}

namespace {

// Turns piece counter-clockwise (in y-up terms) and tells whether it has
// area: a piece without it (a bevel of a reversal, a sector of no angle, the
// rectangle of a zero-length segment) is left out.
bool orient_piece(StrokeContour& piece) {
    if (piece.size() < 3) return false;
    // the area relative to the first point, against the rounding noise of
    // float points of this place and extent
    double       doubled_area = 0, magnitude = 0, extent = 0;
    const double ox = piece[0].x, oy = piece[0].y;
    for (size_t i = 0; i < piece.size(); ++i) {
        const StrokePoint a = piece[i], b = piece[(i + 1) % piece.size()];
        doubled_area += (a.x - ox) * (b.y - oy) - (b.x - ox) * (a.y - oy);
        magnitude = std::max({magnitude, std::fabs(static_cast<double>(a.x)), std::fabs(static_cast<double>(a.y))});
        extent    = std::max({extent, std::fabs(a.x - ox), std::fabs(a.y - oy)});
    }
    if (!(std::fabs(doubled_area) > 8.0 * FLT_EPSILON * (magnitude + extent) * extent)) return false;
    // keeping the first point first keeps a sector's centre as its fan's apex
    if (doubled_area < 0) std::reverse(piece.begin() + 1, piece.end());
    return true;
}

// Builds the pieces one at a time in one scratch contour and hands each
// piece with area to visit, so that a stroke of many points allocates no
// contour of its own per piece.
class PieceBuilder {
public:
    template <typename Visit>
    void finish(Visit& visit) {
        if (orient_piece(piece_)) visit(static_cast<const StrokeContour&>(piece_));
        piece_.clear();
    }
    StrokeContour& piece() { return piece_; }

private:
    StrokeContour piece_;
};

// The join piece on the outer side of the joint where q ends and s starts.
template <typename Visit>
void add_join_piece(PieceBuilder& builder, Visit& visit, int32_t join, const StrokeSegment& q,
                    const StrokeSegment& s, float hw, float join_step, float miter_limit) {
    const StrokePoint j    = s.start;
    const float       turn = cross(q.direction, s.direction);
    const float       along = dot(q.direction, s.direction);
    if (std::fabs(turn) < parallel_cross && along >= 0) return; // straight on
    StrokeContour& piece = builder.piece();
    if (join == STROKE_JOIN_ROUND) {
        const float a0 = static_cast<float>(std::atan2(static_cast<double>(q.normal.y), q.normal.x));
        const float a1 = static_cast<float>(std::atan2(static_cast<double>(s.normal.y), s.normal.x));
        float       K  = a1 - a0;
        while (K <= -pi_f) K += two_pi_f;
        while (K > pi_f) K -= two_pi_f;
        // K > 0 (a left turn): from -q.normal to -s.normal; otherwise from
        // s.normal back to q.normal; a reversal sweeps round the front
        piece.push_back(j);
        if (K > 0) {
            add_arc(piece, j, -q.normal, -s.normal, +1.0, K, join_step, hw, true);
        } else {
            add_arc(piece, j, s.normal, q.normal, +1.0, -K, join_step, hw, true);
        }
        builder.finish(visit);
        return;
    }
    // the outer side: minus the normal on a left turn (in y-up terms)
    const float       side     = turn > 0 ? -hw : hw;
    const StrokePoint corner_q = j + q.normal * side;
    const StrokePoint corner_s = j + s.normal * side;
    piece.push_back(j);
    piece.push_back(corner_q);
    if (join == OUTLINE_JOIN_MITER && std::fabs(turn) >= parallel_cross) {
        const float angle = std::atan2(turn, along) * radians_to_degrees;
        if (miter_limit > std::fabs(angle)) {
            piece.push_back(lines_meet(corner_q, q.direction, corner_s, s.direction, turn));
        }
    }
    piece.push_back(corner_s);
    builder.finish(visit);
}

// The cap piece at the end point p of a segment with normal m, reaching out
// along the outward direction d; a round cap turns from m in the sense of
// sweep, round the outside.
template <typename Visit>
void add_cap_piece(PieceBuilder& builder, Visit& visit, int32_t cap, StrokePoint p, StrokePoint m, StrokePoint d,
                   double sweep, float hw, float cap_step) {
    StrokeContour& piece = builder.piece();
    if (cap == STROKE_CAP_POINTED) {
        piece.insert(piece.end(), {p + m * hw, p + d * hw, p - m * hw});
    } else if (cap == STROKE_CAP_SQUARE) {
        const StrokePoint q = p + d * hw;
        piece.insert(piece.end(), {p + m * hw, q + m * hw, q - m * hw, p - m * hw});
    } else if (cap == STROKE_CAP_ROUND) {
        // from p + m hw round the outside of the end to p - m hw
        add_arc(piece, p, m, -m, sweep, 2 * half_pi_f, cap_step, hw, true);
    }
    builder.finish(visit);
}

// Hands visit the stroke's convex pieces in order: the segments' rectangles,
// the join pieces, then the caps.
template <typename Visit>
void for_each_stroke_piece(bool closed, int32_t join, int32_t cap, const std::vector<StrokeSegment>& segments,
                           float hw, float join_step, float cap_step, float miter_limit, Visit&& visit) {
    const size_t n = segments.size();
    if (n == 0) return;
    const size_t used = closed ? n : n - 1; // an open polyline's continuation is no segment
    PieceBuilder builder;
    for (size_t i = 0; i < used; ++i) {
        const StrokeSegment& s = segments[i];
        const StrokePoint    u = s.normal * hw;
        builder.piece().insert(builder.piece().end(), {s.start + u, s.end + u, s.end - u, s.start - u});
        builder.finish(visit);
    }
    for (size_t i = closed ? 0 : 1; i < used; ++i) {
        add_join_piece(builder, visit, join, segments[(i + n - 1) % n], segments[i], hw, join_step, miter_limit);
    }
    if (!closed) {
        const StrokeSegment& first = segments.front();
        const StrokeSegment& last  = segments.back(); // the continuation: its start is the last point
        add_cap_piece(builder, visit, cap, first.start, first.normal, -first.direction, +1.0, hw, cap_step);
        add_cap_piece(builder, visit, cap, last.start, last.normal, last.direction, -1.0, hw, cap_step);
    }
}

} // namespace

std::vector<StrokeContour> build_stroke_pieces(bool closed, int32_t join, int32_t cap,
                                               const std::vector<StrokeSegment>& segments, float half_width,
                                               float join_step, float cap_step, float miter_limit) {
    std::vector<StrokeContour> pieces;
    pieces.reserve(2 * segments.size() + 2);
    for_each_stroke_piece(closed, join, cap, segments, half_width, join_step, cap_step, miter_limit,
                          [&](const StrokeContour& piece) { pieces.push_back(piece); });
    return pieces;
}

void stroke_outline(bool closed, int32_t join, int32_t cap, const std::vector<StrokeSegment>& segments,
                    float half_width, float join_step, float cap_step, float miter_limit,
                    std::vector<StrokePoint>& out) {
    // each convex piece as a fan from its first point: every piece adds its
    // own triangles, so the cost follows the pieces' points
    for_each_stroke_piece(closed, join, cap, segments, half_width, join_step, cap_step, miter_limit,
                          [&](const StrokeContour& piece) {
                              for (size_t k = 1; k + 1 < piece.size(); ++k) emit(out, piece[0], piece[k], piece[k + 1]);
                          });
}

bool stroke_takes_outline_path(int32_t join, int32_t cap, bool closed) {
    const bool cheap_join = join == STROKE_JOIN_BEVEL || join == STROKE_JOIN_MITER || join == STROKE_JOIN_NONE;
    return !(cheap_join && (cap == STROKE_CAP_BUTT || closed));
}

void stroke_polyline_2d(const std::vector<StrokePoint>& points, bool closed, int32_t join, int32_t cap,
                        std::vector<StrokePoint>& out, float weight, float join_step, float cap_step,
                        float miter_limit) {
    if (!(weight > 0) || !std::isfinite(weight) || points.size() < 2) return;
    for (const StrokePoint& p : points) {
        if (!finite(p)) return;
    }
    const float                    hw       = weight * 0.5f;
    const std::vector<StrokePoint> distinct = distinct_points(points, closed);
    if (distinct.size() < 2) return;
    const std::vector<StrokeSegment> segments = build_stroke_segments(distinct, closed);

    if (!stroke_takes_outline_path(join, cap, closed)) {
        switch (join) {
            case STROKE_JOIN_BEVEL: stroke_quads_bevel(closed, segments, hw, out); return;
            case STROKE_JOIN_MITER: stroke_quads_miter(closed, segments, hw, miter_limit, out); return;
            default: stroke_quads_only(closed, segments, hw, out); return;
        }
    }
    if (cap == STROKE_CAP_BUTT || closed) {
        stroke_outline(closed, join, cap, segments, hw, join_step, cap_step, miter_limit, out);
        return;
    }
    int32_t outline_join = join;
    if (join == STROKE_JOIN_MITER) outline_join = OUTLINE_JOIN_MITER;
    if (join == STROKE_JOIN_NONE || join == STROKE_JOIN_BEVEL) outline_join = OUTLINE_JOIN_BEVEL;
    stroke_outline(closed, outline_join, cap, segments, hw, join_step, cap_step, miter_limit, out);
}

} // namespace velumo
