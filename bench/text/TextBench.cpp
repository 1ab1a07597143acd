// Cost of text per frame: redrawing the same text reuses its cached glyph
// quads and only shapes each line once to align it; a new text lays out
// again; measuring shapes; the built-in text builds one record directly.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/NullShapeRenderer.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PGraphics.h"

namespace {

const std::string FONT_PATH = std::string(VELUMO_BUILD_DIR) + "/data/fonts/JetBrainsMono-Regular.ttf";
const std::string LINE      = "The quick brown fox jumps over the lazy dog 0123456789";

using NullRenderer = velumo_bench::NullShapeRenderer;

void BM_FontDrawSameText(benchmark::State& state) {
    velumo::PFont     font(FONT_PATH, 24.0f);
    velumo::PGraphics graphics(false);
    graphics.model_matrix = velumo::mat4_identity();
    graphics.textFont(&font);
    for (auto _ : state) graphics.text(LINE, 10.0f, 40.0f);
}
BENCHMARK(BM_FontDrawSameText);

void BM_FontDrawNewText(benchmark::State& state) {
    velumo::PFont     font(FONT_PATH, 24.0f);
    velumo::PGraphics graphics(false);
    graphics.model_matrix = velumo::mat4_identity();
    graphics.textFont(&font);
    int frame = 0;
    for (auto _ : state) graphics.text(LINE + std::to_string(frame++), 10.0f, 40.0f);
}
BENCHMARK(BM_FontDrawNewText);

void BM_TextWidth(benchmark::State& state) {
    velumo::PFont font(FONT_PATH, 24.0f);
    for (auto _ : state) benchmark::DoNotOptimize(font.get_text_width(LINE, 1));
}
BENCHMARK(BM_TextWidth);

void BM_BuiltinText(benchmark::State& state) {
    NullRenderer      renderer;
    velumo::PGraphics graphics(false);
    graphics.model_matrix   = velumo::mat4_identity();
    graphics.shape_renderer = &renderer;
    for (auto _ : state) graphics.text(LINE, 10.0f, 40.0f);
    graphics.shape_renderer = nullptr;
}
BENCHMARK(BM_BuiltinText);

} // namespace
