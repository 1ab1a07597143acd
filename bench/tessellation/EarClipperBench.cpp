// Triangulates every polygon fixture with EarClipper: "earclip/<fixture>".
// Each iteration makes a fresh clipper and triangulates rings that are
// already in memory, as the fill tessellation does; the counter "triangles"
// carries the result's triangle count for comparison with expected.json.
// "earclip_holes/<n>" triangulates a square with a grid of n square holes,
// for what many holes cost (500, 5,000 and 10,000); the other hole kinds
// have cases of their own: "earclip_holes_triangles/<n>" (a random small
// triangle in each cell), "earclip_holes_corners/<n>" (pairs of squares
// meeting at a corner), "earclip_holes_slits/<n>" (thin holes as tall as
// the outline, side by side), "earclip_holes_chessboard/<n>" (squares on
// the dark cells of a chessboard, meeting at their corners) and
// "earclip_holes_outline/<n>" (square holes in a round outline of 4n
// points). Run one kind alone with --benchmark_filter, e.g.
// --benchmark_filter='earclip_holes_slits/'.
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

// The fixed pseudo-random sequence of the cases: a value in 0 .. 1 in steps
// of 1/256 (exact in floats).
struct Jitter {
    uint32_t state = 12345;
    float    operator()() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 24) / 256.0f;
    }
};

// A square of side 10 x ceil(sqrt(n)) with n holes of side 5, one per cell
// of side 10, each moved by up to one unit (a fixed pseudo-random sequence)
// so that hardly any two share a coordinate.
std::vector<velumo::EarRing> grid_of_holes(int n) {
    const int   side  = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float width = 10.0f * static_cast<float>(side);
    std::vector<velumo::EarRing> rings{{{0, 0}, {width, 0}, {width, width}, {0, width}}};
    Jitter                       jitter;
    for (int i = 0; i < n; ++i) {
        const float x = 10.0f * static_cast<float>(i / side) + 2 + jitter();
        const float y = 10.0f * static_cast<float>(i % side) + 2 + jitter();
        rings.push_back({{x, y}, {x, y + 5}, {x + 5, y + 5}, {x + 5, y}});
    }
    return rings;
}

int side_for(int n) { return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))); }

// A triangle of three random points in each cell of side 10 of a square
// grid, at least one unit inside the cell: never touching, often thin.
std::vector<velumo::EarRing> random_triangles(int n) {
    const int   side  = side_for(n);
    const float width = 10.0f * static_cast<float>(side);
    std::vector<velumo::EarRing> rings{{{0, 0}, {width, 0}, {width, width}, {0, width}}};
    Jitter                       jitter;
    for (int i = 0; i < n; ++i) {
        const float x = 10.0f * static_cast<float>(i / side) + 1;
        const float y = 10.0f * static_cast<float>(i % side) + 1;
        velumo::EarRing triangle;
        for (int k = 0; k < 3; ++k) triangle.push_back({x + 8 * jitter(), y + 8 * jitter()});
        rings.push_back(std::move(triangle));
    }
    return rings;
}

// Pairs of square holes of side 4 touching at a corner, one pair in each
// cell of side 10 of a square grid (the last cell may hold one square).
std::vector<velumo::EarRing> corner_touching_squares(int n) {
    const int   side  = side_for((n + 1) / 2);
    const float width = 10.0f * static_cast<float>(side);
    std::vector<velumo::EarRing> rings{{{0, 0}, {width, 0}, {width, width}, {0, width}}};
    for (int i = 0; i < n; ++i) {
        const int   cell = i / 2;
        const float x = 10.0f * static_cast<float>(cell / side) + 1 + 4.0f * static_cast<float>(i % 2);
        const float y = 10.0f * static_cast<float>(cell % side) + 1 + 4.0f * static_cast<float>(i % 2);
        rings.push_back({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}});
    }
    return rings;
}

// n slits half a unit wide, 2 units apart, each as tall as the outline less
// a margin of one to two units at either end (the ends moved at random).
std::vector<velumo::EarRing> tall_slits(int n) {
    const float width  = 2.0f * static_cast<float>(n) + 2;
    const float height = 1000.0f;
    std::vector<velumo::EarRing> rings{{{0, 0}, {width, 0}, {width, height}, {0, height}}};
    Jitter                       jitter;
    for (int i = 0; i < n; ++i) {
        const float x = 2.0f * static_cast<float>(i) + 1.5f;
        const float low = 1 + jitter(), high = height - 1 - jitter();
        rings.push_back({{x, low}, {x + 0.5f, low}, {x + 0.5f, high}, {x, high}});
    }
    return rings;
}

// n square holes of side 10 on the dark cells of a chessboard of cells of
// side 10, inside an outline one cell wider on every side: the holes meet at
// their corners, and cut the light cells inside into parts that meet only at
// points.
std::vector<velumo::EarRing> chessboard(int n) {
    const int   side  = side_for(2 * n);
    const float width = 10.0f * static_cast<float>(side + 2);
    std::vector<velumo::EarRing> rings{{{0, 0}, {width, 0}, {width, width}, {0, width}}};
    for (int cell = 0; static_cast<int>(rings.size()) <= n; ++cell) {
        const int i = cell / side, j = cell % side;
        if ((i + j) % 2 != 0) continue;
        const float x = 10.0f * static_cast<float>(i + 1), y = 10.0f * static_cast<float>(j + 1);
        rings.push_back({{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}});
    }
    return rings;
}

// A round outline of 4n points around a grid of n square holes, as
// grid_of_holes places them.
std::vector<velumo::EarRing> holes_in_a_round_outline(int n) {
    std::vector<velumo::EarRing> rings  = grid_of_holes(n);
    const double                 width  = rings[0][1].x;
    const double                 centre = width / 2, radius = width * 0.75;
    velumo::EarRing              outline;
    const int                    points = 4 * n;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / points;
        outline.push_back({static_cast<float>(centre + radius * std::cos(a)),
                           static_cast<float>(centre + radius * std::sin(a))});
    }
    rings[0] = std::move(outline);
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
    using Maker = std::vector<velumo::EarRing> (*)(int);
    const std::pair<const char*, Maker> kinds[] = {{"earclip_holes/", grid_of_holes},
                                                   {"earclip_holes_triangles/", random_triangles},
                                                   {"earclip_holes_corners/", corner_touching_squares},
                                                   {"earclip_holes_slits/", tall_slits},
                                                   {"earclip_holes_chessboard/", chessboard},
                                                   {"earclip_holes_outline/", holes_in_a_round_outline}};
    static std::vector<std::pair<std::string, std::vector<velumo::EarRing>>> grids;
    for (const auto& [prefix, make] : kinds) {
        for (const int holes : {500, 5000, 10000}) grids.emplace_back(prefix + std::to_string(holes), make(holes));
    }
    for (const auto& [name, rings] : grids) {
        benchmark::RegisterBenchmark(name.c_str(), [&rings = rings](benchmark::State& s) { run_earclip(s, rings); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
