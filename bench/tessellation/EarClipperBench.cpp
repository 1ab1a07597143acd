// Triangulates every polygon fixture with EarClipper: "earclip/<fixture>".
// Each iteration makes a fresh clipper and triangulates rings that are
// already in memory, as the fill tessellation does; the counter "triangles"
// carries the result's triangle count for comparison with expected.json.
// "earclip_holes/<n>" triangulates a square with a grid of n square holes,
// for what many holes cost (500 and 5,000).
// bench/tessellation/README.md shows how to run it beside the JavaScript
// library earcut (earcut_compare.mjs).
#include "velumo/graphics/tessellation/EarClipper.h"

#include "graphics/tessellation/support/PolygonFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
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

// A square of side 10 x ceil(sqrt(n)) with n holes of side 5, one per cell
// of side 10, each moved by up to one unit (a fixed pseudo-random sequence)
// so that hardly any two share a coordinate.
std::vector<velumo::EarRing> grid_of_holes(int n) {
    const int   side  = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float width = 10.0f * static_cast<float>(side);
    std::vector<velumo::EarRing> rings{{{0, 0}, {width, 0}, {width, width}, {0, width}}};
    uint32_t                     state = 12345;
    const auto                   jitter = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 24) / 256.0f;
    };
    for (int i = 0; i < n; ++i) {
        const float x = 10.0f * static_cast<float>(i / side) + 2 + jitter();
        const float y = 10.0f * static_cast<float>(i % side) + 2 + jitter();
        rings.push_back({{x, y}, {x, y + 5}, {x + 5, y + 5}, {x + 5, y}});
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
    static std::vector<std::pair<int, std::vector<velumo::EarRing>>> grids;
    for (const int holes : {500, 5000}) grids.emplace_back(holes, grid_of_holes(holes));
    for (const auto& [holes, rings] : grids) {
        benchmark::RegisterBenchmark(("earclip_holes/" + std::to_string(holes)).c_str(),
                                     [&rings = rings](benchmark::State& s) { run_earclip(s, rings); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
