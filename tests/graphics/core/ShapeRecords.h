#pragma once
// Reading submitted shape records in tests: vertex positions as plain
// triples, a surface whose renderer draws instanced records, and a one-line
// summary of a record for tables of expected records.
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "RecordingRenderer.h"

namespace velumo_test {

using Point = std::array<float, 3>;

inline std::vector<Point> positions(const velumo::UShape& shape) {
    std::vector<Point> out;
    for (const velumo::Vertex& v : shape.vertices) out.push_back({v.position[0], v.position[1], v.position[2]});
    return out;
}

// kind, fill or stroke, closed and vertex count, e.g. "20 fill open 4"
inline std::string summary(const velumo::UShape& shape) {
    return std::to_string(shape.kind) + (shape.filled ? " fill " : " stroke ") +
           (shape.closed ? "closed " : "open ") + std::to_string(shape.vertices.size());
}

inline std::vector<std::string> summaries(const std::vector<velumo::UShape>& shapes) {
    std::vector<std::string> out;
    for (const velumo::UShape& shape : shapes) out.push_back(summary(shape));
    return out;
}

class InstancingRenderer : public RecordingRenderer {
public:
    bool supports_instancing() const override { return true; }
};

// A surface with the identity model matrix (as after beginDraw) whose
// renderer can draw instanced records when `instancing` is set.
class DrawingSurface : public TestGraphics {
public:
    InstancingRenderer instancing_renderer;

    explicit DrawingSurface(bool instancing = false) : TestGraphics(200, 100) {
        if (instancing) {
            shape_renderer = &instancing_renderer;
            instancing_renderer.init(this);
        }
        model_matrix = velumo::mat4_identity();
    }

    std::vector<velumo::UShape>& shapes() {
        return shape_renderer == &instancing_renderer ? instancing_renderer.shapes : renderer.shapes;
    }
};

} // namespace velumo_test
