// Fill conversion of every polygon fixture's outline in each polygon mode, as
// a renderer runs it on a submitted POLYGON shape: "ear/<fixture>" (112),
// "sweep/<fixture>" (113, the shared tessellator) and "repair/<fixture>"
// (114, repair and convex partition). Holes are left out because a filled
// shape reaches the conversion as one outline.
#include "velumo/graphics/FillConversion.h"

#include "graphics/tessellation/support/PolygonFixtures.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PGraphics.h"

namespace {

std::vector<velumo::Vertex> outline_of(const velumo_test::Polygon& polygon) {
    std::vector<velumo::Vertex> vertices;
    if (polygon.empty()) return vertices;
    for (const velumo_test::Point& p : polygon.front()) {
        velumo::Vertex v;
        v.position[0] = static_cast<float>(p.x);
        v.position[1] = static_cast<float>(p.y);
        vertices.push_back(v);
    }
    return vertices;
}

void run_mode(benchmark::State& state, int mode, const std::vector<velumo::Vertex>& outline) {
    static velumo::PGraphics graphics(true);
    graphics.polygon_triangulation = mode;
    size_t triangles = 0;
    for (auto _ : state) {
        velumo::UShape shape;
        shape.kind     = velumo::POLYGON;
        shape.vertices = outline;
        velumo::convert_fill_shape_to_triangles(&graphics, shape);
        triangles = shape.vertices.size() / 3;
        benchmark::DoNotOptimize(shape.vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

const bool registered = [] {
    static const std::vector<velumo_test::PolygonFixture> fixtures = velumo_test::load_polygon_fixtures();
    const struct {
        const char* name;
        int         mode;
    } modes[] = {{"ear", velumo::POLYGON_TRIANGULATION_FASTER},
                 {"sweep", velumo::POLYGON_TRIANGULATION_GOOD},
                 {"repair", velumo::POLYGON_TRIANGULATION_BETTER}};
    for (const auto& m : modes) {
        for (const velumo_test::PolygonFixture& f : fixtures) {
            const std::vector<velumo::Vertex> outline = outline_of(f.rings);
            const int                         mode    = m.mode;
            benchmark::RegisterBenchmark((std::string(m.name) + "/" + f.name).c_str(),
                                         [outline, mode](benchmark::State& s) { run_mode(s, mode, outline); });
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
