/*
 * Rewrites a shape record in place as lines: primitive_edges turns a kind and a vertex count into
 * index pairs, convert_shape_to_lines copies the vertices they name into a list that replaces the
 * old one, and kinds without primitives keep their vertices and only change kind.
 */
#include "velumo/graphics/ShapeToLines.h"

namespace velumo {

std::vector<std::pair<uint32_t, uint32_t>> primitive_edges(int kind, uint32_t n) {
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    switch (kind) {
        case TRIANGLES:
            // Writing i + 2 < n rather than i < n - 2 keeps the unsigned count from wrapping below
            // 2. Seven vertices give two triangles, and vertex 6 is left out.
            for (uint32_t i = 0; i + 2 < n; i += 3) edges.insert(edges.end(), {{i, i + 1}, {i + 1, i + 2}, {i + 2, i}});
            break;
        case TRIANGLE_STRIP:
            for (uint32_t i = 2; i < n; ++i) edges.insert(edges.end(), {{i - 2, i - 1}, {i - 1, i}, {i, i - 2}});
            break;
        case TRIANGLE_FAN:
            for (uint32_t i = 2; i < n; ++i) edges.insert(edges.end(), {{0, i - 1}, {i - 1, i}, {i, 0}});
            break;
        case QUADS:
            for (uint32_t i = 0; i + 3 < n; i += 4) {
                edges.insert(edges.end(), {{i, i + 1}, {i + 1, i + 2}, {i + 2, i + 3}, {i + 3, i}});
            }
            break;
        case QUAD_STRIP:
            for (uint32_t i = 0; i + 3 < n; i += 2) {
                // Vertices lie in pairs across the strip, so the outline visits i + 3 before i +
                // 2: the first quad runs 0, 1, 3, 2.
                edges.insert(edges.end(), {{i, i + 1}, {i + 1, i + 3}, {i + 3, i + 2}, {i + 2, i}});
            }
            break;
        default: break;
    }
    return edges;
}

void convert_shape_to_lines(UShape& shape) {
    const int kind = shape.kind;
    if (kind >= LINES && kind <= LINE_LOOP) return;
    // The range tests rely on the numeric order of the kind constants.
    if (kind >= TRIANGLES && kind <= QUAD_STRIP) {
        const auto          edges = primitive_edges(kind, static_cast<uint32_t>(shape.vertices.size()));
        std::vector<Vertex> lines;
        lines.reserve(edges.size() * 2);
        for (const auto& [a, b] : edges) {
            lines.push_back(shape.vertices[a]);
            lines.push_back(shape.vertices[b]);
        }
        shape.vertices = std::move(lines);
        shape.kind     = LINES;
        shape.filled   = false;
        return;
    }
    shape.kind   = shape.closed ? LINE_LOOP : LINE_STRIP;
    shape.filled = false;
}

} // namespace velumo
