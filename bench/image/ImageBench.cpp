// Cost of the image operations a sketch may run every frame on a 512 x 512
// image: a blend, a scaled copy through the resampler, and the filters
// (BLUR grows with its radius, the others are one pass over the pixels).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PImage.h"

namespace {

constexpr int SIDE = 512;

velumo::PImage gradient() {
    velumo::PImage image(SIDE, SIDE);
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) image.pixels[y * SIDE + x] = velumo::color_pack_bytes(x / 2, y / 2, 128, 200);
    }
    return image;
}

void BM_Blend(benchmark::State& state) {
    velumo::PImage source = gradient();
    velumo::PImage target = gradient();
    const int      mode   = static_cast<int>(state.range(0));
    for (auto _ : state) target.blend(&source, 0, 0, SIDE, SIDE, 0, 0, SIDE, SIDE, mode);
}
BENCHMARK(BM_Blend)->Arg(velumo::BLEND)->Arg(velumo::REPLACE)->Arg(velumo::SOFT_LIGHT);

void BM_ScaledCopy(benchmark::State& state) {
    velumo::PImage source = gradient();
    velumo::PImage target(SIDE * 2, SIDE * 2);
    target.resize_filter = static_cast<int>(state.range(0));
    for (auto _ : state) target.copy(&source, 0, 0, SIDE, SIDE, 0, 0, SIDE * 2, SIDE * 2);
}
BENCHMARK(BM_ScaledCopy)->Arg(5)->Arg(6);

void BM_Filter(benchmark::State& state) {
    const velumo::PImage original = gradient();
    const int            mode     = static_cast<int>(state.range(0));
    const float          param    = static_cast<float>(state.range(1));
    velumo::PImage       image    = original;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(original.pixels, original.pixels + SIDE * SIDE, image.pixels);
        state.ResumeTiming();
        image.filter(mode, param);
    }
}
BENCHMARK(BM_Filter)
    ->Args({velumo::GRAY, 0})
    ->Args({velumo::POSTERIZE, 4})
    ->Args({velumo::BLUR, 1})
    ->Args({velumo::BLUR, 8})
    ->Args({velumo::DILATE, 0});

} // namespace
