// Writes the benchmark project (bench/tarnwick/benchmark.tarnwick) that the
// offline render benchmark plays: 64 oscillators on an 8 x 8 grid, four
// stereo listeners, two circle transporters each carrying two of them, four
// manipulators and the master reverb at its default mix. The project is
// built through the same saver the application uses, so the file always
// has the current format: run it again after a format change.
//
//   tarnwick_make_benchmark_project <folder>
#include <cstdio>
#include <memory>

#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterCircle.h"

using namespace tarnwick;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <project folder>\n", argv[0]);
        return 2;
    }
    constexpr float rate = 48000.0f;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            auto g   = std::make_unique<TarnwickGeneratorOscillator>(rate);
            g->place = {(static_cast<float>(column) - 3.5f) * 90.0f, (static_cast<float>(row) - 3.5f) * 90.0f, 0.0f};
            g->set_radius(160.0f);
            // a chord spread over four octaves, so the mix is not one note
            const float degrees[4] = {1.0f, 1.25f, 1.5f, 1.875f};
            g->pitch_record.base   = 55.0f * degrees[column % 4] * static_cast<float>(1 << (row % 4));
            root_scene.generators.push_back(std::move(g));
        }
    }
    const Vec3 listener_places[4] = {{-200.0f, 0.0f, 0.0f}, {200.0f, 0.0f, 0.0f}, {0.0f, -200.0f, 0.0f}, {0.0f, 200.0f, 0.0f}};
    for (const Vec3& p : listener_places) {
        auto l   = std::make_unique<TarnwickListenerStereo>();
        l->place = p;
        root_scene.listeners.push_back(std::move(l));
    }
    for (int i = 0; i < 2; ++i) {
        auto t = std::make_unique<TarnwickTransporterCircle>(rate, Vec3{i == 0 ? -120.0f : 120.0f, 0.0f, 0.0f});
        t->set_radius(150.0f);
        TarnwickTransporter* carrier = t.get();
        root_scene.transporters.push_back(std::move(t)); // a transporter carries only within its own scene
        if (!carrier->attach(root_scene.listeners[2 * i].get(), root_scene) ||
            !carrier->attach(root_scene.listeners[2 * i + 1].get(), root_scene)) {
            std::fprintf(stderr, "could not attach the listeners\n");
            return 1;
        }
    }
    root_scene.manipulators.push_back(std::make_unique<TarnwickManipulatorPitch>());
    root_scene.manipulators.push_back(std::make_unique<TarnwickManipulatorRadius>());
    root_scene.manipulators.push_back(std::make_unique<TarnwickManipulatorVolume>());
    root_scene.manipulators.push_back(std::make_unique<TarnwickManipulatorCutoff>());
    const Vec3 manipulator_places[4] = {{-150.0f, -150.0f, 0.0f}, {150.0f, -150.0f, 0.0f}, {-150.0f, 150.0f, 0.0f}, {150.0f, 150.0f, 0.0f}};
    for (size_t i = 0; i < 4; ++i) root_scene.manipulators[i]->set_position(manipulator_places[i]);
    root_scene.prepare_caches();
    playing = true;
    return save_project(argv[1]) ? 0 : 1;
}
