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
// points). Five more are layouts whose long edges the edge grid does not
// shorten: "earclip_holes_slits_angled/<n>" (slits like spokes at random
// angles), "earclip_holes_slits_level/<n>" (tall slits with level ends, a
// barcode), "earclip_holes_slits_diagonal/<n>" (long slits at 45 degrees),
// "earclip_holes_comb/<n>" (a hole in each tooth of a comb outline) and
// "earclip_holes_decagons/<n>" (decagons in a saw-toothed outline). Run one
// kind alone with --benchmark_filter, e.g.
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

// Layouts the edge grid does not shorten (see EarClipper.h).

// n slits like spokes at random angles between two circles around the
// middle of a square, from radius n / 2 to 2n: long edges of every slope.
std::vector<velumo::EarRing> slits_at_random_angles(int n) {
    const double inner = n / 2.0, outer = 2.0 * n, half = outer + 2;
    std::vector<velumo::EarRing> rings{{{0, 0}, {static_cast<float>(2 * half), 0},
                                        {static_cast<float>(2 * half), static_cast<float>(2 * half)},
                                        {0, static_cast<float>(2 * half)}}};
    Jitter       jitter;
    const double step = 2 * 3.14159265358979323846 / n;
    const auto   at   = [half](double r, double a) {
        return velumo::EarPoint{static_cast<float>(half + r * std::cos(a)), static_cast<float>(half + r * std::sin(a))};
    };
    for (int i = 0; i < n; ++i) {
        const double a = (i + 0.5 * jitter()) * step, b = a + 0.25 * step;
        rings.push_back({at(inner, a), at(outer, a), at(outer, b), at(inner, b)});
    }
    return rings;
}

// tall_slits with level ends and widths of a quarter to three quarters of
// a unit, as in a grille or a barcode: every slit from 1 to height - 1.
std::vector<velumo::EarRing> level_slits(int n) {
    const float width  = 2.0f * static_cast<float>(n) + 2;
    const float height = 1000.0f;
    std::vector<velumo::EarRing> rings{{{0, 0}, {width, 0}, {width, height}, {0, height}}};
    Jitter                       jitter;
    for (int i = 0; i < n; ++i) {
        const float x = 2.0f * static_cast<float>(i) + 1.5f, w = 0.25f + 0.5f * jitter();
        rings.push_back({{x, 1}, {x + w, 1}, {x + w, height - 1}, {x, height - 1}});
    }
    return rings;
}

// n slits at 45 degrees, half a unit wide, 2 units apart, 1,000 units
// long, the ends moved at random along the slit as in tall_slits.
std::vector<velumo::EarRing> diagonal_slits(int n) {
    const float length = 1000.0f;
    const float width  = 2.0f * static_cast<float>(n) + length + 2;
    std::vector<velumo::EarRing> rings{{{0, 0}, {width, 0}, {width, length + 2}, {0, length + 2}}};
    Jitter                       jitter;
    for (int i = 0; i < n; ++i) {
        const float x = 2.0f * static_cast<float>(i) + 1, low = jitter(), high = length - jitter();
        rings.push_back({{x + low, 1 + low}, {x + 0.5f + low, 1 + low}, {x + 0.5f + high, 1 + high},
                         {x + high, 1 + high}});
    }
    return rings;
}

// A comb of n teeth, 4 units wide, 2 apart and 40 tall, on a spine 10
// tall, with a hole of 2 by 30 in each tooth.
std::vector<velumo::EarRing> holes_in_comb_teeth(int n) {
    const float     length = 6.0f * static_cast<float>(n);
    velumo::EarRing outline{{length, 0}};
    for (int i = n; i-- > 0;) {
        const float x = 6.0f * static_cast<float>(i);
        outline.insert(outline.end(), {{x + 5, 10}, {x + 5, 50}, {x + 1, 50}, {x + 1, 10}});
    }
    outline.push_back({0, 10});
    outline.push_back({0, 0});
    std::vector<velumo::EarRing> rings{outline};
    Jitter                       jitter;
    for (int i = 0; i < n; ++i) {
        const float x = 6.0f * static_cast<float>(i) + 2, y = 14 + jitter();
        rings.push_back({{x, y}, {x + 2, y}, {x + 2, y + 30}, {x, y + 30}});
    }
    return rings;
}

// Regular decagons of radius 3 in the cells of side 10 of a square grid,
// moved by up to a unit, in a square outline whose sides are saw teeth,
// one tooth of depth 2 per cell.
std::vector<velumo::EarRing> decagons_in_a_jagged_outline(int n) {
    const int   side  = side_for(n);
    const float width = 10.0f * static_cast<float>(side) + 4;
    velumo::EarRing outline;
    const auto      edge = [&outline, side](float x0, float y0, float dx, float dy, float nx, float ny) {
        for (int k = 0; k < side; ++k) {
            const float t = 10.0f * static_cast<float>(k);
            outline.push_back({x0 + dx * t, y0 + dy * t});
            outline.push_back({x0 + dx * (t + 5) + 2 * nx, y0 + dy * (t + 5) + 2 * ny});
        }
    };
    edge(2, 2, 1, 0, 0, -1);
    edge(width - 2, 2, 0, 1, 1, 0);
    edge(width - 2, width - 2, -1, 0, 0, 1);
    edge(2, width - 2, 0, -1, -1, 0);
    std::vector<velumo::EarRing> rings{outline};
    Jitter                       jitter;
    for (int i = 0; i < n; ++i) {
        const double x = 10.0 * (i / side) + 7 + jitter(), y = 10.0 * (i % side) + 7 + jitter();
        velumo::EarRing decagon;
        for (int k = 0; k < 10; ++k) {
            const double a = 2 * 3.14159265358979323846 * k / 10;
            decagon.push_back({static_cast<float>(x + 3 * std::cos(a)), static_cast<float>(y + 3 * std::sin(a))});
        }
        rings.push_back(std::move(decagon));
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
    using Maker = std::vector<velumo::EarRing> (*)(int);
    const std::pair<const char*, Maker> kinds[] = {{"earclip_holes/", grid_of_holes},
                                                   {"earclip_holes_triangles/", random_triangles},
                                                   {"earclip_holes_corners/", corner_touching_squares},
                                                   {"earclip_holes_slits/", tall_slits},
                                                   {"earclip_holes_chessboard/", chessboard},
                                                   {"earclip_holes_outline/", holes_in_a_round_outline},
                                                   {"earclip_holes_slits_angled/", slits_at_random_angles},
                                                   {"earclip_holes_slits_level/", level_slits},
                                                   {"earclip_holes_slits_diagonal/", diagonal_slits},
                                                   {"earclip_holes_comb/", holes_in_comb_teeth},
                                                   {"earclip_holes_decagons/", decagons_in_a_jagged_outline}};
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
