// The window sight rule is asked every frame while a warning waits to be
// read, with every window the X server stacks above the program's: on a
// desktop of thousands of windows (a tiling session, a browser's many
// popups) the frame must not wait on a cost that grows with every pair of
// them. These measure the rule with n windows above, each over a part of
// the warning's line and overlapping its neighbours (the worst case: none is
// dropped before the sweep), and report how the time grows with n.
#include <benchmark/benchmark.h>

#include <vector>

#include "velumo/platform/WindowSight.h"

using velumo::platform::DisplayRect;
using velumo::platform::SightFacts;

static void BM_InSightWithWindowsAbove(benchmark::State& state) {
    SightFacts facts;
    facts.window = DisplayRect{1, 21, 1278, 698};
    facts.parts  = {DisplayRect{11, 37, 1090, 22}, DisplayRect{11, 59, 1090, 22}};
    facts.screen = DisplayRect{0, 0, 1280, 720};
    const int n  = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) facts.above.push_back(DisplayRect{(i * 7) % 1000, 30 + i % 40, 40 + i % 13, 3 + i % 5});
    for (auto _ : state) benchmark::DoNotOptimize(velumo::platform::in_sight(facts));
    state.SetComplexityN(n);
}
BENCHMARK(BM_InSightWithWindowsAbove)->RangeMultiplier(4)->Range(16, 16384)->Complexity();
