#pragma once
// Turning a retained shape's vertex list, cut into contours, into a triangle
// list with the sweep-line tessellator, carrying colour, normal and texture
// coordinates over to the triangles.
//
// Each of the two users (immediate drawing and the vertex-buffer cache) has a
// tessellator of its own, created on first use and kept to program exit. A
// vertex the tessellator invents where edges cross takes its attributes
// interpolated along the nearest input edge, so a self-intersecting polygon
// with coloured corners shows no stray white. Contour ranges are checked
// against the vertex list before anything is read: a range that does not
// fit is skipped, never read past.
#include <cstdint>
#include <vector>

#include "velumo/graphics/Vertex.h"

namespace velumo {

// A run of a shape's vertex list that forms one outline or one contour.
struct ContourRange {
    int32_t first = 0;
    int32_t count = 0;
};

enum class TessellatorUse { Drawing, VertexBuffer };

// True when the range lies inside a list of vertex_count vertices and is not empty.
bool contour_range_fits(const ContourRange& range, size_t vertex_count);

// Triangles (three vertices each, in order) of the contours under the winding
// rule; the whole list is one contour when ranges is empty. An empty list, a
// coordinate the tessellator cannot take (warned once per process) or a
// failed run gives an empty result. Output vertices lie at z = 0.
std::vector<Vertex> tessellate_contours(TessellatorUse use, const std::vector<Vertex>& vertices,
                                        const std::vector<ContourRange>& ranges, int32_t winding_rule);

} // namespace velumo
