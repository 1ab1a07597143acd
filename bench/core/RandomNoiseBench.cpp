// Cost of one random draw and one noise sample: both are meant for
// per-pixel and per-sample loops, so they should stay at a few nanoseconds.
#include <benchmark/benchmark.h>

#include "velumo/core/Noise.h"
#include "velumo/core/Random.h"

namespace {

void BM_Random(benchmark::State& state) {
    velumo::random_kind = static_cast<int>(state.range(0));
    velumo::randomSeed(1);
    for (auto _ : state) benchmark::DoNotOptimize(velumo::random(-1.0f, 1.0f));
    velumo::random_kind = velumo::RANDOM_LCG;
}
BENCHMARK(BM_Random)->Arg(velumo::RANDOM_LCG)->Arg(velumo::RANDOM_XORSHIFT32)->Arg(velumo::RANDOM_PCG32)->Arg(velumo::RANDOM_COUNTER_HASH);

void BM_RandomGaussian(benchmark::State& state) {
    velumo::randomSeed(1);
    for (auto _ : state) benchmark::DoNotOptimize(velumo::randomGaussian());
}
BENCHMARK(BM_RandomGaussian);

void BM_Noise(benchmark::State& state) {
    const int dimensions = static_cast<int>(state.range(0));
    float     x          = 0.0f;
    for (auto _ : state) {
        x += 0.013f;
        if (dimensions == 1) benchmark::DoNotOptimize(velumo::noise(x));
        if (dimensions == 2) benchmark::DoNotOptimize(velumo::noise(x, 0.7f * x));
        if (dimensions == 3) benchmark::DoNotOptimize(velumo::noise(x, 0.7f * x, 1.3f - x));
    }
}
BENCHMARK(BM_Noise)->Arg(1)->Arg(2)->Arg(3);

} // namespace
