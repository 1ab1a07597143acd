// Strokes a loop-shaped open curve of N points 10 pixels wide with each
// join: the cheap paths (bevel, miter with butt caps) emit quads directly;
// round joins and caps go through the outline path, which emits each piece
// (segment rectangle, round sector, half disc) as a fan of its own. At 10,000
// points the segments are far shorter than the width, where a union of the
// pieces (the outline path's former sweep-line merge) cost seconds; the goal
// is round joins and caps within 10x of miter there.
#include "velumo/graphics/tessellation/PolylineStroker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<velumo::StrokePoint> wavy_curve(int n) {
    std::vector<velumo::StrokePoint> points;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        points.push_back({static_cast<float>(400 + 300 * std::cos(a) + 20 * std::sin(37 * a)),
                          static_cast<float>(300 + 200 * std::sin(a))});
    }
    return points;
}

void stroke_curve(benchmark::State& state, int32_t join, int32_t cap) {
    const std::vector<velumo::StrokePoint> points = wavy_curve(static_cast<int>(state.range(0)));
    std::vector<velumo::StrokePoint>       out;
    for (auto _ : state) {
        out.clear();
        velumo::stroke_polyline_2d(points, false, join, cap, out, 10.0f, 0.34906584f, 0.34906584f, 163.0f);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["triangles"] = static_cast<double>(out.size() / 3);
}

void bevel(benchmark::State& state) { stroke_curve(state, velumo::STROKE_JOIN_BEVEL, velumo::STROKE_CAP_BUTT); }
void miter(benchmark::State& state) { stroke_curve(state, velumo::STROKE_JOIN_MITER, velumo::STROKE_CAP_BUTT); }
void round_join_and_caps(benchmark::State& state) {
    stroke_curve(state, velumo::STROKE_JOIN_ROUND, velumo::STROKE_CAP_ROUND);
}

} // namespace

BENCHMARK(bevel)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(miter)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(round_join_and_caps)->Arg(100)->Arg(300)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
