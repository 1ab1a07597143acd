// Cost of one sample of the scene's sound path: an oscillator's and a
// sampler's render, and a mono and a stereo listener hearing N generators. Both run per sample per
// entity on the audio thread, so a scene of dozens of generators must stay
// well inside the 20 us a 48 kHz sample allows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/ListenerStereo.h"

namespace {

using namespace tarnwick;

void BM_OscillatorRender(benchmark::State& state) {
    TarnwickGeneratorOscillator osc(48000.0f);
    for (auto _ : state) {
        osc.render();
        benchmark::DoNotOptimize(osc.current_sample());
    }
}
BENCHMARK(BM_OscillatorRender);

// A short loop that spends a third of its time in the seam crossfade, where the
// equal-power gains cost a sine and a cosine per read frame.
void BM_SamplerRender(benchmark::State& state) {
    std::vector<float> frames(9600);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    auto player = std::make_unique<velumo::SamplerT<float>>(frames.data(), 9600, 48000.0f, false);
    TarnwickGeneratorSampler sampler(48000.0f);
    sampler.set_loop_crossfade(0.05f);
    sampler.install_player(std::move(player));
    sampler.set_section_in(0.5f); // 4800 frames, 1200 of them crossfaded
    sampler.pitch_record.base = 1.5f;
    for (auto _ : state) {
        sampler.render();
        benchmark::DoNotOptimize(sampler.current_sample());
    }
}
BENCHMARK(BM_SamplerRender);

std::vector<std::unique_ptr<TarnwickGenerator>> generators_in_reach(int count) {
    std::vector<std::unique_ptr<TarnwickGenerator>> list;
    for (int i = 0; i < count; ++i) {
        auto g   = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
        g->place = {static_cast<float>(i % 10) * 8.0f, static_cast<float>(i / 10) * 8.0f, 0.0f};
        g->render();
        list.push_back(std::move(g));
    }
    return list;
}

template <typename Listener>
void BM_Listen(benchmark::State& state) {
    const auto generators = generators_in_reach(static_cast<int>(state.range(0)));
    Listener   listener;
    int        largest = 0;
    for (const auto& g : generators) largest = std::max(largest, g->id);
    listener.prepare_caches(largest);
    float left = 0.0f, right = 0.0f;
    for (auto _ : state) {
        listener.listen(generators, left, right);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
}
BENCHMARK(BM_Listen<TarnwickListener>)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_Listen<TarnwickListenerStereo>)->Arg(1)->Arg(16)->Arg(64);

} // namespace
