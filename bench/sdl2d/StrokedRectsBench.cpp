// A frame of N unfilled rects of weight 1 on the SDL 2-D canvas of a 640 x 480
// window, on each of SDL's renderers (software, opengl, opengles2), against
// the same outlines handed to SDL as its own lines (SDL_RenderDrawLinesF, five
// points a rect) on the same renderer: what the canvas costs for choosing
// OpenGL's pixels and handing them to SDL, each once, as rectangles along
// their runs (pixel_runs, StrokePixelsSDL2D.h). The canvas's
// frame is its beginDraw, the N rect calls and its endDraw; the lines' frame
// the N calls. Each frame ends with a one-pixel read-back, so the renderer has
// drawn it. One iteration is one frame; the repetitions give the median. The
// pair runs in one process, renderer by renderer, so BM_CanvasRects/R and
// BM_SDLLines/R share a machine's moment.
//
// Needs an X display (DISPLAY): the renderers draw into a hidden window.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <memory>
#include <random>
#include <vector>

#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/SketchGlobals.h"

namespace {

using namespace velumo;

constexpr int WIDTH  = 640;
constexpr int HEIGHT = 480;

const char* const DRIVERS[] = {"software", "opengl", "opengles2"};

struct Rect {
    float x, y, w, h;
};

std::vector<Rect> rects(int n) {
    std::mt19937                          random(7);
    std::uniform_real_distribution<float> x(0.0f, WIDTH - 60.0f), y(0.0f, HEIGHT - 60.0f), side(4.0f, 60.0f);
    std::vector<Rect>                     made;
    for (int i = 0; i < n; ++i) made.push_back({x(random), y(random), side(random), side(random)});
    return made;
}

// the SDL 2-D canvas of a window on one renderer, for one benchmark's run
class Canvas {
public:
    explicit Canvas(const char* driver) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, driver, SDL_HINT_OVERRIDE);
        width  = WIDTH;
        height = HEIGHT;
        subsystem.reset(create_subsystem_graphics_sdl2d());
        if (!subsystem->init()) return;
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer(), &info) != 0 || SDL_strcmp(info.name, driver) != 0) return;
        g = subsystem->create_graphics(false);
        subsystem->setup_pre();
        g->set_default_state();
        ready = true;
    }
    ~Canvas() {
        if (subsystem) subsystem->shutdown();
        subsystem.reset();
        g = nullptr;
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        SDL_Quit();
    }
    Canvas(const Canvas&)            = delete;
    Canvas& operator=(const Canvas&) = delete;

    SDL_Renderer* renderer() const { return static_cast<SDL_Renderer*>(subsystem->get_renderer()); }

    // the renderer has drawn everything asked of it
    void finish() const {
        SDL_Rect rect{0, 0, 1, 1};
        Uint32   pixel = 0;
        SDL_RenderReadPixels(renderer(), &rect, SDL_PIXELFORMAT_ABGR8888, &pixel, 4);
    }

    bool                               ready = false;
    std::unique_ptr<SubsystemGraphics> subsystem;
};

void BM_CanvasRects(benchmark::State& state) {
    Canvas canvas(DRIVERS[state.range(0)]);
    if (!canvas.ready) {
        state.SkipWithError("no such renderer here");
        return;
    }
    const std::vector<Rect> shapes = rects(static_cast<int>(state.range(1)));
    PGraphics&              c      = *g;
    for (auto _ : state) {
        c.beginDraw();
        c.background(0.0f);
        c.noFill();
        c.stroke(255.0f);
        c.strokeWeight(1.0f);
        for (const Rect& r : shapes) c.rect(r.x, r.y, r.w, r.h);
        c.endDraw();
        canvas.finish();
    }
}

void BM_SDLLines(benchmark::State& state) {
    Canvas canvas(DRIVERS[state.range(0)]);
    if (!canvas.ready) {
        state.SkipWithError("no such renderer here");
        return;
    }
    const std::vector<Rect> shapes   = rects(static_cast<int>(state.range(1)));
    SDL_Renderer*           renderer = canvas.renderer();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        for (const Rect& r : shapes) {
            const SDL_FPoint outline[5] = {
                {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}, {r.x, r.y}};
            SDL_RenderDrawLinesF(renderer, outline, 5);
        }
        canvas.finish();
    }
}

void arguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"renderer", "rects"});
    for (int driver = 0; driver < 3; ++driver) b->Args({driver, 1000});
    b->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_CanvasRects)->Apply(arguments);
BENCHMARK(BM_SDLLines)->Apply(arguments);

BENCHMARK_MAIN();
