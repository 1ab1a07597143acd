// Triangulates every polygon fixture with EarClipper: "earclip/<fixture>".
// Each iteration makes a fresh clipper and triangulates rings that are
// already in memory, as the fill tessellation does; the counter "triangles"
// carries the result's triangle count for comparison with expected.json.
// bench/tessellation/README.md shows how to run it beside the JavaScript
// library earcut (earcut_compare.mjs).
#include "velumo/graphics/tessellation/EarClipper.h"

#include "graphics/tessellation/support/PolygonFixtures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<velumo::EarRing> to_rings(const velumo_test::Polygon& polygon) {
    std::vector<velumo::EarRing> rings;
    for (const auto& ring : polygon) {
        velumo::EarRing out;
        out.reserve(ring.size());
        for (const velumo_test::Point& p : ring) out.push_back({p.x, p.y});
        rings.push_back(std::move(out));
    }
    return rings;
}

void run_earclip(benchmark::State& state, const std::vector<velumo::EarRing>& rings) {
    size_t triangles = 0;
    for (auto _ : state) {
        velumo::EarClipper clipper;
        clipper.triangulate(rings);
        triangles = clipper.indices.size() / 3;
        benchmark::DoNotOptimize(clipper.indices.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

} // namespace

int main(int argc, char** argv) {
    static std::vector<std::pair<std::string, std::vector<velumo::EarRing>>> fixtures;
    for (const auto& f : velumo_test::load_polygon_fixtures()) fixtures.emplace_back(f.name, to_rings(f.rings));
    for (const auto& [name, rings] : fixtures) {
        benchmark::RegisterBenchmark(("earclip/" + name).c_str(),
                                     [&rings = rings](benchmark::State& s) { run_earclip(s, rings); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
