#pragma once
// The 2D polyline stroker: widens a polyline of screen points into triangles
// of a given width, with joins between segments and caps at the ends of open
// polylines.
//
// Closed polylines and butt caps with the none, bevel or miter join take cheap
// paths that emit segment quads and join triangles directly (overlapping on
// the inner side of turns); every other combination (round joins, caps on an
// open polyline) goes through the outline path, which emits each of the
// stroke's convex pieces as a fan of its own. Both cost time in proportion to
// the triangles they emit; both cover the union of the pieces, some places
// more than once (the inner side of a turn, wherever the polyline crosses
// itself, and wherever segments shorter than the width fold back over their
// neighbours); only a lone segment never does. The triangles are left
// overlapping: the OpenGL renderer draws a stroke where covering a place
// twice would show (a translucent colour, a blend mode that adds up) so that
// each sample is covered once, whichever path made it.
//
// Decisions a reader would not guess:
// - Repeated points (closer than 1e-4) are dropped before the segments are
//   built, and a closed polyline's last point is dropped when it repeats the
//   first, so a zero-length segment never produces a join of its own. A
//   polyline whose points all coincide is stroked as two equal points: only
//   round caps draw something there (a disc).
// - Where a miter exceeds the limit in the cheap miter path, the segment ends
//   square, the next one starts at its own offset points and a bevel triangle
//   closes the outer corner. A reversal never gets a miter, whatever the limit.
// - Every triangle comes out with the winding of the segment quads: negative
//   signed area in (x, y), i.e. counter-clockwise on the y-down screen and
//   front-facing once the stroke conversion maps it to clip space. Triangles
//   whose area is at the rounding noise of their coordinates are dropped, and
//   so is every triangle when a point or the weight is not finite.
// - The outline path covers the union of convex pieces (segment rectangles,
//   outer join pieces, caps) rather than filling one outline of both offset
//   sides: an offset outline winds zero times round parts of the stroke when
//   a closed polyline is smaller than its width or segments are shorter than
//   half of it, and the non-zero rule then leaves holes. The pieces are not
//   merged into a union first: a sweep over thousands of overlapping pieces
//   costs far more than the points (seconds for a wavy 10,000-point curve).
// - Round arcs use at most 1024 steps; a step that is not positive takes that
//   finest resolution instead of looping forever. A round join's arc always
//   reaches the outer corner of the next segment, even when the last step
//   falls short of it.
#include <cstdint>
#include <vector>

#include "velumo/graphics/tessellation/StrokeCodes.h"

namespace velumo {

struct StrokePoint {
    float x = 0;
    float y = 0;
};

struct StrokeSegment {
    StrokePoint start;
    StrokePoint normal;    // unit (-d.y, d.x) / |d|; (1, 0) for a degenerate segment
    StrokePoint direction; // d / |d|; the raw d for a degenerate segment
    StrokePoint end;
};

// A segment is degenerate when its squared length is at most this (the 32-bit
// float nearest 1e-8).
inline constexpr float STROKE_DEGENERATE_LENGTH_SQUARED = 9.99999905e-9f;

// Most steps one round cap or join is cut into.
inline constexpr int STROKE_MAX_ARC_STEPS = 1024;

// Appends the stroke's triangles to out, three points each. join: a
// STROKE_JOIN_* or OUTLINE_JOIN_* code; cap: a STROKE_CAP_* code; join_step and
// cap_step: radians per step of round joins and caps; miter_limit: the largest
// turning angle in degrees that is still mitred. A weight of 0 or less, fewer
// than two points, or a point that is not finite appends nothing.
void stroke_polyline_2d(const std::vector<StrokePoint>& points, bool closed, int32_t join, int32_t cap,
                        std::vector<StrokePoint>& out, float weight, float join_step, float cap_step,
                        float miter_limit);

// True when stroke_polyline_2d gives these settings to the outline path (its
// pieces as fans), false for the quad paths.
bool stroke_takes_outline_path(int32_t join, int32_t cap, bool closed);

// ---- the stroker's parts, for tests ------------------------------------------

// One segment per point: point i to point i + 1; the last one to the first
// point when closed, otherwise the last segment continued by its own length
// (same direction and normal).
std::vector<StrokeSegment> build_stroke_segments(const std::vector<StrokePoint>& points, bool closed);

// The paths over built segments (half_width = weight / 2). The quad paths use
// all segments when closed and all but the continuation when open.
void stroke_quads_only(bool closed, const std::vector<StrokeSegment>& segments, float half_width,
                       std::vector<StrokePoint>& out);
void stroke_quads_bevel(bool closed, const std::vector<StrokeSegment>& segments, float half_width,
                        std::vector<StrokePoint>& out);
void stroke_quads_miter(bool closed, const std::vector<StrokeSegment>& segments, float half_width,
                        float miter_limit, std::vector<StrokePoint>& out);
void stroke_outline(bool closed, int32_t join, int32_t cap, const std::vector<StrokeSegment>& segments,
                    float half_width, float join_step, float cap_step, float miter_limit,
                    std::vector<StrokePoint>& out);

// The pieces stroke_outline emits, each as a fan: one rectangle per segment,
// the join piece on the outer side of each joint (bevel triangle, miter kite
// or round sector), and the caps (square, triangle or half disc), each a
// convex contour turned counter-clockwise in y-up terms; pieces without area
// are left out.
using StrokeContour = std::vector<StrokePoint>;
std::vector<StrokeContour> build_stroke_pieces(bool closed, int32_t join, int32_t cap,
                                               const std::vector<StrokeSegment>& segments, float half_width,
                                               float join_step, float cap_step, float miter_limit);

} // namespace velumo
