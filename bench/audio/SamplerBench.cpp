// Cost of one output sample of the sample player (each interpolation, inside
// a crossfaded loop) and of the envelope: both run per sample on the audio
// thread, where a 48 kHz block of 512 frames leaves about 10 us per voice.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "velumo/audio/ADSR.h"
#include "velumo/audio/SamplerT.h"

namespace {

void BM_SamplerLoop(benchmark::State& state) {
    std::vector<float> frames(48000);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = std::sin(0.05f * static_cast<float>(i));
    velumo::SamplerT<float> player(frames.data(), 48000, 48000.0f, false);
    player.interpolation = static_cast<int32_t>(state.range(0));
    player.edge_fade     = 64;
    player.setSpeed(1.37f);
    player.setLoopCrossfade(0.05f);
    player.play();
    for (auto _ : state) benchmark::DoNotOptimize(player.process());
}
BENCHMARK(BM_SamplerLoop)->Arg(0)->Arg(1)->Arg(2);

void BM_Envelope(benchmark::State& state) {
    velumo::ADSR envelope(48000.0f);
    envelope.setAttack(0.001f);
    envelope.setDecay(0.001f);
    envelope.setRelease(0.001f);
    int count = 0;
    for (auto _ : state) {
        if (++count % 480 == 0) envelope.start();
        if (count % 480 == 240) envelope.stop();
        benchmark::DoNotOptimize(envelope.process());
    }
}
BENCHMARK(BM_Envelope);

} // namespace
