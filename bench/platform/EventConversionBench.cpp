// Every platform event is converted on the main thread before anything else
// sees it, so conversion must stay cheap: no allocation, at most one
// platform call. These measure a mouse motion (no platform call), a key
// (one key lookup) and the queued copy of a drop (the one allocation).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include "velumo/platform/PlatformEvent.h"
#include "velumo/runtime/FrameworkEvent.h"

using namespace velumo;

static void BM_ConvertMouseMotion(benchmark::State& state) {
    platform::PlatformEvent event;
    event.type     = platform::PLATFORM_EVENT_MOUSE_MOTION;
    event.motion.x = 10;
    event.motion.y = 20;
    for (auto _ : state) benchmark::DoNotOptimize(convert_sdl_event(event));
}
BENCHMARK(BM_ConvertMouseMotion);

static void BM_ConvertKeyDown(benchmark::State& state) {
    platform::PlatformEvent event;
    event.type         = platform::PLATFORM_EVENT_KEY_DOWN;
    event.key.scancode = SDL_SCANCODE_R;
    event.key.mod      = KMOD_LSHIFT;
    for (auto _ : state) benchmark::DoNotOptimize(convert_sdl_event(event));
}
BENCHMARK(BM_ConvertKeyDown);

static void BM_QueueDropCopy(benchmark::State& state) {
    FrameworkEvent event;
    event.type      = EVENT_DROP_FILE;
    event.drop.path = "/home/user/Music/samples/a rather long sample name.wav";
    for (auto _ : state) benchmark::DoNotOptimize(make_queued_event(event));
}
BENCHMARK(BM_QueueDropCopy);
