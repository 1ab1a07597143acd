// One frame's drawing of a comment box holding 1 MB of text (26,215 lines of
// 40 characters) in a 1280 x 720 window at zoom 1, with the box's top at the
// window's top: the cost a long comment adds to every frame.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/NullShapeRenderer.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PGraphics.h"

namespace {

const std::string font_path = std::string(VELUMO_BUILD_DIR) + "/data/fonts/JetBrainsMono-Regular.ttf";

using NullRenderer = velumo_bench::NullShapeRenderer;

void BM_CommentBoxFrameWith1MB(benchmark::State& state) {
    velumo::PFont     font(font_path, 24.0f);
    NullRenderer      renderer;
    velumo::PGraphics g(false);
    g.width  = 1280.0f;
    g.height = 720.0f;
    g.camera(); // the window's own view: scene y is pixels
    g.perspective();
    g.model_matrix                  = velumo::mat4_identity();
    g.shape_renderer                = &renderer;
    tarnwick::application_text_font = &font;

    tarnwick::TarnwickCommentBox box;
    box.text = std::string(1 << 20, 'x');
    for (size_t i = 7; i < box.text.size(); i += 9) box.text[i] = ' ';
    box.corner = {0.0f, 0.0f, 0.0f};
    box.sync_draw_state();
    for (auto _ : state) {
        box.draw(g);
        g.flush();
    }
    tarnwick::application_text_font = nullptr;
    g.shape_renderer                = nullptr;
}
BENCHMARK(BM_CommentBoxFrameWith1MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
