// A whole scene through the audio block loop against an independent numpy
// model (scene_reference.py): an oscillator, a circle transporter carrying a
// stereo listener and a pitch manipulator, the master gain and the master
// reverb, 96,000 samples in device buffers of 480 frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "support/TestPaths.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/ReverbEffect.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/support/PythonWithNumpy.h"

using namespace tarnwick;

namespace {

// Two seconds at 48,000 Hz and 200 device buffers. It must stay a multiple of device_buffer,
// because the render loop asks for a full buffer each time and would otherwise write past the end
// of the output vectors.
constexpr uint32_t frames_total  = 96000;
constexpr uint32_t device_buffer = 480;
constexpr float    tolerance     = 1e-4f;

// the scene the model describes in its header
void build_reference_scene(TarnwickScene& scene) {
    // These numbers have to agree with those in the Python model; a change on one side alone makes
    // the comparison fail.
    auto osc = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
    osc->set_waveform(WAVEFORM_SINE);
    osc->pitch_record.base  = 330.0f;
    osc->radius_record.base = 300.0f;
    osc->place              = {40.0f, 0.0f, 0.0f};
    osc->set_curve(1.5f);
    scene.generators.push_back(std::move(osc));

    // The list owns the entity; the raw pointer stays valid because later insertions move only the
    // unique_ptr.
    auto* listener = scene.listeners.emplace_back(std::make_unique<TarnwickListenerStereo>()).get();
    auto  pitch    = std::make_unique<TarnwickManipulatorPitch>();
    pitch->set_radius(120.0f);
    pitch->max_offset = 0.5f;
    auto* manipulator = scene.manipulators.emplace_back(std::move(pitch)).get();
    auto* circle = scene.transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(48000.0f)).get();
    circle->set_radius(100.0f);
    circle->set_speed(0.5f);
    ASSERT_TRUE(circle->attach(listener, scene));
    ASSERT_TRUE(circle->attach(manipulator, scene));
    // Comes last, since the cache sizes depend on the generators listed and their ids.
    scene.prepare_caches();
}

} // namespace

TEST(SceneReference, AudioBlockLoopMatchesTheModelOver96000Samples) {
    const std::string python = tarnwick_test::python_with_numpy();
    if (python.empty()) GTEST_SKIP() << "python3 with numpy is not installed";
    velumo_test::TempDir folder;
    const auto           expected_path = folder.path() / "scene.f32";
    const auto script = velumo_test::source_dir() / "tests/tarnwick/scene/scene_reference.py";
    const std::string command = python + " '" + script.string() + "' '" + expected_path.string() + "'";
    // The paths are quoted for the shell, as the temporary folder may contain spaces. A non-zero
    // status also stops the test when the script cannot run at all.
    ASSERT_EQ(std::system(command.c_str()), 0) << "the reference model failed its own checks";
    // Interleaved stereo: frame i has its left sample at 2 * i and its right one at 2 * i + 1.
    std::vector<float> expected(2 * frames_total);
    {
        std::ifstream in(expected_path, std::ios::binary);
        in.read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size() * sizeof(float)));
        // A read that ends early sets the stream's fail bit, so this catches a file shorter than
        // the 192,000 floats expected.
        ASSERT_TRUE(in) << "the model wrote too little";
    }

    TarnwickScene scene;
    build_reference_scene(scene);
    auto reverb        = std::make_unique<ReverbEffect>();
    // Loop state, clock and settings are global to the process. They are set back to their
    // defaults so that nothing an earlier test left there reaches this render.
    audio_loop_state() = AudioLoopState{};
    transport_clock()  = TransportClock{};
    global_settings()  = TarnwickGlobalSettings{};
    AudioLoopState& s  = audio_loop_state();
    s.root_scene       = &scene;
    s.current_scene    = &scene;
    s.master_reverb    = reverb.get();
    s.playing          = true;

    std::mutex         mutex;
    std::vector<float> left(frames_total), right(frames_total);
    // One scene and one clock run through all 200 calls, so state carried over from buffer to
    // buffer is compared as well.
    for (uint32_t off = 0; off < frames_total; off += device_buffer) {
        render_in_chunks(mutex, left.data() + off, right.data() + off, device_buffer, 48000, nullptr);
    }
    // The state points to the scene and reverb local to this test and must not keep those pointers
    // after they are destroyed.
    audio_loop_state() = AudioLoopState{};
    transport_clock()  = TransportClock{};

    float  worst       = 0.0f;
    size_t worst_index = 0;
    for (size_t i = 0; i < frames_total; ++i) {
        for (const float d : {std::fabs(left[i] - expected[2 * i]), std::fabs(right[i] - expected[2 * i + 1])}) {
            if (!(d <= worst)) {
                worst       = d;
                worst_index = i;
            }
        }
    }
    EXPECT_LE(worst, tolerance) << "at sample " << worst_index << ": " << left[worst_index] << ", "
                                << right[worst_index] << " against " << expected[2 * worst_index] << ", "
                                << expected[2 * worst_index + 1];
}
