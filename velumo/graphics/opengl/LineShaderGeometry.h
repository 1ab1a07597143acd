#pragma once
// Line-shader stroke geometry: the triangles the `line` and
// `line_barycentric` programs draw for a stroke. Every vertex lies on the
// stroke's centre line; its normal carries a direction (xyz) and a signed
// sideways offset in pixels (w) that the vertex program applies in screen
// space.
//
// Only the polyline kinds get joins (miter with an 80-degree limit, round in
// eight steps, bevel, or none); no kind gets caps. Segment and bevel
// directions are left unnormalised: the program normalises the projected
// direction, so a zero direction keeps a vertex on its joint. Pure geometry,
// no GL calls.
#include <cstdint>
#include <vector>

#include "velumo/graphics/UShape.h"
#include "velumo/graphics/Vertex.h"

namespace velumo {

// The vertices expand_stroke_for_line_shader reserves (segments only).
uint32_t line_shader_vertex_estimate(const UShape& shape);

// Appends the stroke's segment and join triangles to out and sets the
// shape's kind to LINE_STRIP; the shape's vertices are only read.
void expand_stroke_for_line_shader(UShape& shape, std::vector<Vertex>& out);

// The quad of one segment, six vertices: A+, B+, A-, A-, B+, B-.
void add_line_segment(const Vertex& a, const Vertex& b, std::vector<Vertex>& out, float half_width);

// The bevel wedge at a joint, six vertices: C0, D1+, D2+, C0, D2-, D1-.
void add_bevel_join(const Vertex& previous, const Vertex& joint, const Vertex& next, std::vector<Vertex>& out,
                    float half_width);

} // namespace velumo
