#pragma once
// A shape renderer that draws nothing but keeps each record's vertices from
// being optimised away: benchmarks of the drawing state measure what it
// costs to build records, not what a GPU costs to draw them.
#include <benchmark/benchmark.h>

#include "velumo/graphics/PGraphics.h"

namespace velumo_bench {

class NullShapeRenderer : public velumo::UShapeRenderer {
public:
    void flush(const velumo::Mat4&, const velumo::Mat4&) override {}
    void init(velumo::PGraphics*) override {}
    void submit_shape(velumo::UShape* shape) override { benchmark::DoNotOptimize(shape->vertices.data()); }
    void set_shader_program(int, velumo::PShader*) override {}
};

} // namespace velumo_bench
