// Cost of one stereo sample of the master reverb: 16 combs and 8 allpasses
// over one shared write position, run for every output sample on the audio
// thread after the master gain.
#include <benchmark/benchmark.h>

#include <memory>

#include "tarnwick/scene/Reverb.h"

namespace {

using namespace tarnwick;

void BM_ReverbProcess(benchmark::State& state) {
    auto  reverb = std::make_unique<TarnwickReverb>();
    float input  = 0.5f;
    for (auto _ : state) {
        const auto out = reverb->process(input, -input);
        benchmark::DoNotOptimize(out);
        input = -input;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReverbProcess);

} // namespace
