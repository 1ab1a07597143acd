#pragma once
// Tube stroke geometry: a four-sided tube of triangles around a 3-D
// polyline, the stroke of renderers that draw strokes as solid geometry.
//
// The ring frame is carried along the path by parallel transport (the
// previous normal rotated by the turn between neighbouring tangents) rather
// than recomputed per point, so the tube does not twist on curves that pass
// near the reference axis.
#include <vector>

#include "velumo/graphics/Vertex.h"

namespace velumo {

// Appends the tube's triangles to out (which is not cleared). Fewer than two
// points, or no point with a usable tangent, append nothing. A closed
// polyline repeats its first ring at the end.
void convert_polyline_to_tube_triangles(std::vector<Vertex>& out, const std::vector<Vertex>& polyline, bool closed,
                                        float radius);

} // namespace velumo
