// A frame of N distinct small images, each drawn once (a sprite sheet kept
// as separate images), at 1280 x 720 on a canvas as createGraphics makes it
// (4 samples, resolved at the end of the frame): every image is a texture of
// its own, so the batch notes N textures that a change of any of them must
// flush first (TextureReads). BM_DistinctImages times the whole frame,
// finished with glFinish; BM_TextureReadsNote times the registry alone for
// the same N (N distinct textures noted, then the batch drawn), which is its
// share of the frame. One iteration is one frame; the repetitions give the
// median. The images are uploaded in untimed frames first.
//
// Needs an X display (DISPLAY); the canvas is an offscreen framebuffer of a
// hidden window's context.
#include <benchmark/benchmark.h>
#include <glad/gl.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "velumo/graphics/PImage.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GpuBackendOpenGL.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/graphics/opengl/TextureReads.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

namespace {

using namespace velumo;

constexpr int WIDTH  = 1280;
constexpr int HEIGHT = 720;
constexpr int SIDE   = 4; // of each image, in pixels
constexpr int DRAWN  = 8; // of each image on the canvas

bool make_context() {
    static const bool ok = [] {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr) return false;
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (context == nullptr) return false;
        SDL_GL_MakeCurrent(window, context);
        if (gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) == 0) return false;
        install_opengl_gpu_backend();
        OGL_invalidate_state();
        return true;
    }();
    return ok;
}

struct Sprites {
    std::unique_ptr<PGraphicsOpenGL_3>   canvas;
    std::vector<std::unique_ptr<PImage>> images;
};

void draw_frame(Sprites& sprites) {
    PGraphicsOpenGL_3& canvas  = *sprites.canvas;
    const int          columns = WIDTH / DRAWN;
    canvas.beginDraw();
    canvas.background_f(0.1f, 0.1f, 0.1f, 1.0f);
    for (size_t k = 0; k < sprites.images.size(); ++k) {
        const auto x = static_cast<float>(static_cast<int>(k) % columns * DRAWN);
        const auto y = static_cast<float>(static_cast<int>(k) / columns % (HEIGHT / DRAWN) * DRAWN);
        canvas.image(sprites.images[k].get(), x, y, DRAWN, DRAWN);
    }
    canvas.endDraw();
    glFinish();
}

void BM_DistinctImages(benchmark::State& state) {
    if (!make_context()) {
        state.SkipWithError("no GL 3.3 context (is DISPLAY set?)");
        return;
    }
    // one canvas and one set of images for each N, their textures uploaded before the timed frames
    static Sprites sprites;
    const auto     n = static_cast<size_t>(state.range(0));
    if (sprites.images.size() != n) {
        if (sprites.canvas) {
            for (auto& image : sprites.images) sprites.canvas->release_texture(image.get());
        }
        sprites = {};
        sprites.canvas = std::make_unique<PGraphicsOpenGL_3>(true);
        sprites.canvas->init(nullptr, WIDTH, HEIGHT, false);
        for (size_t k = 0; k < n; ++k) {
            auto image = std::make_unique<PImage>(SIDE, SIDE);
            for (int p = 0; p < SIDE * SIDE; ++p) image->pixels[p] = 0xff000000u | static_cast<uint32_t>(k * 2654435761u);
            sprites.images.push_back(std::move(image));
        }
        for (int warm = 0; warm < 2; ++warm) draw_frame(sprites);
    }
    for (auto _ : state) draw_frame(sprites);
    state.counters["draw_calls"] = sprites.canvas->opengl_shape_renderer()->frame_statistics().draw_calls;
}

void BM_TextureReadsNote(benchmark::State& state) {
    // a batch of its own, never flushed from outside; texture names only, no GL
    TextureReads   reads([] {});
    const auto     n = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        for (uint32_t texture = 1; texture <= n; ++texture) reads.note(texture);
        benchmark::DoNotOptimize(reads.reads(n));
        reads.forget();
    }
}

void frame_arguments(benchmark::internal::Benchmark* b) {
    b->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_DistinctImages)->Apply(frame_arguments);
BENCHMARK(BM_TextureReadsNote)->Apply(frame_arguments);

} // namespace

BENCHMARK_MAIN();
