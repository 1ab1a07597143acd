// Draws retained shapes into a graphics without a renderer, so what is timed
// is the shapes' own work: polygon fills are tessellated on every draw (the
// cost a vertex buffer saves on OpenGL), outlines are copied and recoloured,
// and a group walks its tree combining matrices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "velumo/graphics/PGraphics.h"
#include "velumo/shapes/PShape.h"
#include "velumo/shapes/ShapeFunctions.h"

namespace {

// a star of n points with a hole of the same shape, half the size
std::unique_ptr<velumo::PShape> star_with_hole(int points) {
    auto shape = std::make_unique<velumo::PShape>();
    shape->beginShape(velumo::POLYGON);
    for (int ring = 0; ring < 2; ++ring) {
        if (ring == 1) shape->beginContour();
        const float scale = ring == 0 ? 1.0f : 0.5f;
        for (int i = 0; i < 2 * points; ++i) {
            const float a = 3.1415927f * static_cast<float>(i) / static_cast<float>(points);
            const float r = (i % 2 == 0 ? 100.0f : 40.0f) * scale;
            shape->vertex(r * std::cos(a), r * std::sin(a));
        }
    }
    shape->endShape(true);
    shape->stroke(0.0f);
    return shape;
}

void draw_star(benchmark::State& state) {
    velumo::PGraphics graphics(true);
    graphics.model_matrix = velumo::mat4_identity();
    auto star             = star_with_hole(static_cast<int>(state.range(0)));
    for (auto _ : state) star->draw(&graphics);
    state.counters["vertices"] = static_cast<double>(star->vertices.size());
}

void draw_group_of_ellipses(benchmark::State& state) {
    velumo::PGraphics graphics(true);
    graphics.model_matrix = velumo::mat4_identity();
    auto group            = std::make_unique<velumo::PShape>(velumo::GROUP);
    for (int i = 0; i < state.range(0); ++i) {
        velumo::PShape* ellipse = velumo::createShape(velumo::ELLIPSE, {0, 0, 20, 10});
        ellipse->translate(static_cast<float>(i % 40) * 25.0f, static_cast<float>(i / 40) * 15.0f);
        group->addChild(ellipse);
    }
    for (auto _ : state) group->draw(&graphics);
}

} // namespace

BENCHMARK(draw_star)->Arg(5)->Arg(50)->Arg(500);
BENCHMARK(draw_group_of_ellipses)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
