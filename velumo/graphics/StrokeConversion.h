#pragma once
// Stroke conversion: a stroke record (filled false) becomes line-strip
// records, one per outline, and in the default stroke render mode
// (STROKE_RENDER_MODE_TRIANGULATE_2D) each line strip becomes filled
// triangles of the stroke's width in screen pixels, handed back in clip
// coordinates at one depth slightly in front of the outline's average.
//
// What a reader would not guess: triangles, quads and the pieces of strips
// and fans become closed line strips of their own; LINES become open
// two-vertex strips; every other kind is moved whole into one LINE_STRIP
// record, leaving the input record with no vertices.
#include <cstdint>
#include <vector>

#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/Vertex.h"

namespace velumo {

class PGraphics;

// The stroke settings of a line-strip record (UShape members point_size to
// stroke_miter_limit_angle); point_size is carried but not used.
struct StrokeSettings {
    float   point_size                   = 1.0f;
    float   stroke_weight                = 1.0f;
    int32_t stroke_join                  = STROKE_JOIN_BEVEL;
    int32_t stroke_cap                   = STROKE_CAP_BUTT;
    float   stroke_join_round_resolution = DEFAULT_ROUND_RESOLUTION;
    float   stroke_cap_round_resolution  = DEFAULT_ROUND_RESOLUTION;
    float   stroke_miter_limit_angle     = DEFAULT_MITER_LIMIT_ANGLE;
};

StrokeSettings stroke_settings_of(const UShape& shape);

// Appends the line-strip records of a stroke shape to out. The shape keeps
// its vertices for the kinds that are cut into pieces; for the others it is
// left as an empty LINE_STRIP record.
void convert_stroke_shape_to_line_strips(UShape& shape, std::vector<UShape>& out);

// Appends one LINE_STRIP record per complete group of count_per_piece
// consecutive vertices (trailing vertices are dropped): fresh record
// defaults, the given closed flag, and source's stroke settings, filled,
// model_matrix, transparent and texture_id.
void split_into_line_strips(const UShape& source, int count_per_piece, bool closed, const std::vector<Vertex>& vertices,
                            std::vector<UShape>& out);

// The clip depth the stroke of an outline is drawn at: the mean z / w of its
// points under mvp (projection x view x model), slightly in front.
float stroke_depth(const Mat4& mvp, const std::vector<Vertex>& vertices);

// Appends the stroke's triangles (three vertices each, clip coordinates,
// w = 1) to out, which is not cleared: the outline is projected with the
// graphics' projection x view x model_matrix onto its width x height pixels,
// widened by stroke_polyline_2d and mapped back. Every vertex takes the first
// input vertex's normal and colour. Nothing is appended for a graphics
// without a positive finite size, for an outline whose average depth is not
// a finite number, or where the stroker gives nothing (a point that is not
// finite on the screen, fewer than two points, no weight).
void convert_stroke_shape_to_triangles_2d(const PGraphics& graphics, const Mat4& model_matrix,
                                          const std::vector<Vertex>& vertices, const StrokeSettings& settings,
                                          bool closed, std::vector<Vertex>& out);

} // namespace velumo
