#pragma once
// Shape-to-lines: rewriting a shape record as native lines, for renderers
// that draw strokes with GL lines or export them as line segments.
//
// The triangle and quad kinds become LINES with one vertex pair per edge of
// every primitive, in the same edge order the line-shader expansion uses,
// so shared edges of strips and fans appear twice: the edges stay exactly
// those of the primitives, which keeps the output a simple per-primitive map.
#include <utility>
#include <vector>

#include "velumo/graphics/UShape.h"

namespace velumo {

// The edges (index pairs into the vertex list) of the primitives of a
// TRIANGLES, TRIANGLE_STRIP, TRIANGLE_FAN, QUADS or QUAD_STRIP list of n
// vertices; incomplete trailing primitives have none. Other kinds: empty.
std::vector<std::pair<uint32_t, uint32_t>> primitive_edges(int kind, uint32_t n);

// Kinds 17 to 21 become LINES (one pair per edge, filled cleared); line kinds
// stay as they are; any other kind becomes LINE_LOOP when closed, else
// LINE_STRIP, with filled cleared.
void convert_shape_to_lines(UShape& shape);

} // namespace velumo
