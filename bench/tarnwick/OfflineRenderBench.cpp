// The whole audio path offline: a scene of 64 oscillators at seeded random
// places, 4 stereo listeners (two of them carried by circle transporters),
// and pitch, radius, volume and cutoff manipulators, rendered with the master
// reverb through `render_audio_block` in chunks of 64 frames on one thread,
// 60 seconds at 48 kHz. Reports how many times faster than real time the
// render runs (the goal is at least 16) and how many allocations it made
// (the goal is none), counted on the rendering thread by the program's
// allocation hooks.
// "fingerprint" hashes every output sample's bits, so a change meant to make
// the render faster can show that it left the sound alone.
// On a shared machine the wall-clock figure varies with the load; the figure
// by the thread's own processor time ("x_realtime_cpu") varies less.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "tarnwick/engine/AllocationCounting.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/ReverbEffect.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterCircle.h"

namespace {

using namespace tarnwick;

constexpr uint32_t rate    = 48000;

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
constexpr uint32_t seconds = 60;

void build_scene(TarnwickScene& scene) {
    std::mt19937                          random(20261212);
    std::uniform_real_distribution<float> place(-400.0f, 400.0f);
    std::uniform_real_distribution<float> pitch(110.0f, 880.0f);
    for (int i = 0; i < 64; ++i) {
        auto g                = std::make_unique<TarnwickGeneratorOscillator>(static_cast<float>(rate));
        g->place              = {place(random), place(random), 0.0f};
        g->pitch_record.base  = pitch(random);
        g->radius_record.base = 200.0f;
        scene.generators.push_back(std::move(g));
    }
    std::vector<TarnwickListener*> listeners;
    for (int i = 0; i < 4; ++i) {
        auto* l = scene.listeners.emplace_back(std::make_unique<TarnwickListenerStereo>()).get();
        l->set_position({place(random), place(random), 0.0f});
        listeners.push_back(l);
    }
    for (int i = 0; i < 2; ++i) {
        auto* circle = static_cast<TarnwickTransporterCircle*>(scene.transporters
                           .emplace_back(std::make_unique<TarnwickTransporterCircle>(
                               static_cast<float>(rate), Vec3{place(random), place(random), 0.0f}))
                           .get());
        circle->set_radius(150.0f);
        circle->attach(listeners[static_cast<size_t>(i)], scene);
    }
    std::vector<std::unique_ptr<TarnwickManipulator>> manipulators;
    manipulators.push_back(std::make_unique<TarnwickManipulatorPitch>());
    manipulators.push_back(std::make_unique<TarnwickManipulatorRadius>());
    manipulators.push_back(std::make_unique<TarnwickManipulatorVolume>());
    manipulators.push_back(std::make_unique<TarnwickManipulatorCutoff>());
    for (auto& m : manipulators) {
        m->place = {place(random), place(random), 0.0f};
        m->set_radius(250.0f);
        scene.manipulators.push_back(std::move(m));
    }
    scene.prepare_caches();
}

void BM_OfflineRender60s(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene  = std::make_unique<TarnwickScene>();
        auto reverb = std::make_unique<ReverbEffect>();
        build_scene(*scene);
        AudioLoopState& s = audio_loop_state();
        s                 = AudioLoopState{};
        s.root_scene      = scene.get();
        s.current_scene   = scene.get();
        s.master_reverb   = reverb.get();
        s.playing         = true;
        transport_clock() = TransportClock{};
        std::vector<float> left(audio_chunk_frames), right(audio_chunk_frames);
        uint64_t           fingerprint = 1469598103934665603ull; // FNV-1a over the output's bits
        const uint64_t     allocations_before = allocation_count.load();
        std::optional<CountAllocations> counting(std::in_place);
        state.ResumeTiming();

        const auto   start     = std::chrono::steady_clock::now();
        const double cpu_start = thread_cpu_seconds();
        for (uint64_t done = 0; done < uint64_t{seconds} * rate; done += audio_chunk_frames) {
            begin_audio_buffer();
            render_audio_block(left.data(), right.data(), audio_chunk_frames, rate, nullptr);
            for (uint32_t i = 0; i < audio_chunk_frames; ++i) {
                for (const float v : {left[i], right[i]}) {
                    uint32_t bits = 0;
                    std::memcpy(&bits, &v, sizeof bits);
                    fingerprint = (fingerprint ^ bits) * 1099511628211ull;
                }
            }
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu     = thread_cpu_seconds() - cpu_start;

        state.PauseTiming();
        counting.reset();
        state.counters["fingerprint"]    = static_cast<double>(fingerprint >> 12);
        state.counters["x_realtime"]     = static_cast<double>(seconds) / elapsed;
        state.counters["x_realtime_cpu"] = static_cast<double>(seconds) / cpu;
        state.counters["allocations"] = static_cast<double>(allocation_count.load() - allocations_before);
        audio_loop_state() = AudioLoopState{};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OfflineRender60s)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
