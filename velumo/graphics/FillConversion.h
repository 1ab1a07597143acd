#pragma once
// Turning a finished fill shape into a plain triangle list, for renderers that
// draw nothing but independent triangles.
//
// Strips, fans and quads are rearranged by index. Polygons (and line loops)
// are triangulated by the graphics object's `polygon_triangulation`: ear
// clipping (112) keeps the input vertices with all their attributes; the
// sweep tessellator (113, the default) and repair + convex partition (114)
// make new vertices that take their normal, colour and texture coordinate
// from the first input vertex. Every method fills a polygon in the plane it
// lies in, wherever that is in space: its vertices keep their z, and a point
// a method makes lies on the polygon's plane, so a polygon covers what the
// same outline drawn as triangles covers.
//
// A polygon with a coordinate that is not finite is dropped (one warning per
// process): no method can place such a point, and dropping it keeps one bad
// shape from costing a tessellator replacement on every frame.
//
// Drawing-thread only: the shared tessellator and the warn-once flags are
// process-wide and take no lock.
#include <cstdint>
#include <vector>

#include "velumo/graphics/UShape.h"
#include "velumo/graphics/Vertex.h"

namespace velumo {

class PGraphics;
struct TESStesselator;

// Rewrites `shape` in place into kind TRIANGLES; an empty vertex list leaves
// the shape untouched.
void convert_fill_shape_to_triangles(PGraphics* graphics, UShape& shape);

// The triangles of a triangle strip (also quad strips), each keeping the
// strip's winding.
std::vector<Vertex> strip_to_triangle_list(const std::vector<Vertex>& vertices);

// The four polygon methods; each returns an empty list when it cannot
// triangulate and never reports that by anything but the empty result.
std::vector<Vertex> triangulate_polygon_ear_clipping(const std::vector<Vertex>& vertices);
std::vector<Vertex> triangulate_polygon_sweep(TESStesselator* tessellator, const std::vector<Vertex>& vertices,
                                              int32_t winding_rule);
// The shared tessellator and odd winding, with its checks and its
// replacement after a failed run.
std::vector<Vertex> triangulate_polygon_sweep(const std::vector<Vertex>& vertices);

} // namespace velumo
