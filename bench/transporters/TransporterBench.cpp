// One sample of a transporter (advance and carrying one passenger), as the
// scene tick runs it for every transporter at every sample. The path measures
// its polyline afresh each time, so its cost grows with the handle count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "velumo/core/Logging.h"

using namespace tarnwick;

namespace {

// handles log their destruction; the benchmark's output stays the table
[[maybe_unused]] const bool quiet = (velumo::set_console_sink([](const std::string&) {}), true);

class Rider : public TarnwickEntity {
public:
    Vec3        place;
    void        draw(velumo::PGraphics&) override {}
    Vec3*       position() override { return &place; }
    void        set_position(const Vec3& p) override { place = p; }
    float       radius() override { return 0.0f; }
    void        set_radius(float) override {}
    std::string type_id() const override { return "rider"; }
    void        save(velumo::JSONObject&) override {}
    void        load(const velumo::JSONObject&) override {}
};

void run_samples(benchmark::State& state, TarnwickTransporter& t) {
    Rider rider;
    t.passengers.push_back(&rider);
    for (auto _ : state) {
        t.advance(true);
        t.move_passengers();
        benchmark::DoNotOptimize(rider.place);
    }
    t.passengers.clear();
}

void BM_Circle(benchmark::State& state) {
    TarnwickTransporterCircle circle(48000.0f);
    run_samples(state, circle);
}
BENCHMARK(BM_Circle);

void BM_Line(benchmark::State& state) {
    TarnwickTransporterAB line(48000.0f, {0, 0, 0}, {200, 50, 0});
    run_samples(state, line);
}
BENCHMARK(BM_Line);

void BM_Path(benchmark::State& state) {
    auto       path  = std::make_unique<TarnwickTransporterPath>(48000.0f);
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        path->insert_handle(i, {100.0f * std::cos(a), 100.0f * std::sin(a), 0.0f});
    }
    run_samples(state, *path);
}
BENCHMARK(BM_Path)->Arg(3)->Arg(16)->Arg(128);

} // namespace
