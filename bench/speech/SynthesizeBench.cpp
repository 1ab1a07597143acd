// Cost of one synthesis of a short word, the common case of a speech
// generator: a word of text through the rules, the estimate, the render and
// the conversion to the generator's rate. A fixed cost per call (setting up
// the synthesizer's records) shows here beside the work the word needs.
#include <benchmark/benchmark.h>

#include "tarnwick/speech/SpeechSynthesize.h"

namespace {

void BM_SpeechSynthesizeWord(benchmark::State& state) {
    tarnwick::SpeechRequest request;
    request.text        = "yes";
    request.sample_rate = 44100.0f;
    size_t frames       = 0;
    for (auto _ : state) {
        const auto player = tarnwick::speech_synthesize(request);
        frames            = player ? static_cast<size_t>(player->frame_count) : 0;
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpeechSynthesizeWord);

} // namespace
