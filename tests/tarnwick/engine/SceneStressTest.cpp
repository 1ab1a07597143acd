// A simulated audio thread renders device buffers back to back through the
// application's audio hook (scene mutex per chunk, the hold flag, the MIDI
// clock and recording rings with consumer threads of their own) while the
// main thread creates and deletes generators, listeners and manipulators and
// prepares the caches under the hold protocol. Run under ThreadSanitizer it
// proves the locking; under AddressSanitizer it catches a tick that reaches a
// deleted entity or a cache sized too small.
//
// It runs for TARNWICK_STRESS_SECONDS (default 1; 10 for a sanitizer soak).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/AudioEvent.h"
#include "tarnwick/engine/MIDIClockProducer.h"
#include "tarnwick/engine/MIDIClockRing.h"
#include "tarnwick/engine/RecordingRing.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "velumo/audio/PAudio.h"

using namespace tarnwick;

namespace {

// An unset variable, text that atof cannot read, zero and a negative value all end in the default
// of 1.0; "0.25" gives a quarter of a second.
double stress_seconds() {
    const char* text = std::getenv("TARNWICK_STRESS_SECONDS");
    const double s   = text != nullptr ? std::atof(text) : 0.0;
    return s > 0.0 ? s : 1.0;
}

// Draws from the caller's generator, so positions and edit choices share one seeded sequence.
std::unique_ptr<TarnwickGeneratorOscillator> oscillator(std::mt19937& random) {
    std::uniform_real_distribution<float> place(-200.0f, 200.0f);
    auto g                = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
    g->place              = {place(random), place(random), 0.0f};
    g->radius_record.base = 150.0f;
    return g;
}

// one of the structural edits the editor makes, chosen at random
void edit_scene(TarnwickScene& scene, std::mt19937& random, bool& playing) {
    // n must be at least 1: with 0, n - 1 wraps to the largest size_t and the index runs past the
    // container. The size checks in the cases below keep to that.
    const auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    // Two of the eight values add a generator and one removes one, so the scene tends to fill
    // towards its cap of 24.
    switch (pick(8)) {
    case 0:
    case 1:
        if (scene.generators.size() < 24) scene.generators.push_back(oscillator(random));
        break;
    case 2:
        if (!scene.generators.empty()) scene.generators.erase(scene.generators.begin() + pick(scene.generators.size()));
        break;
    case 3:
        if (scene.listeners.size() < 6) scene.listeners.push_back(std::make_unique<TarnwickListener>());
        break;
    case 4: // the first listener rides the circle and stays
        // With three listeners pick(2) gives 0 or 1, so index 1 or 2 is erased and never index 0,
        // which the transporter was attached to.
        if (scene.listeners.size() > 1) scene.listeners.erase(scene.listeners.begin() + 1 + pick(scene.listeners.size() - 1));
        break;
    case 5:
        if (scene.manipulators.size() < 4) {
            auto m   = std::make_unique<TarnwickManipulatorPitch>();
            m->place = {0.0f, 0.0f, 0.0f};
            // The farthest corner oscillator() can choose is about 283 from the origin, so each
            // generator lies within this radius.
            m->set_radius(300.0f);
            scene.manipulators.push_back(std::move(m));
        }
        break;
    case 6:
        if (!scene.manipulators.empty()) scene.manipulators.erase(scene.manipulators.begin() + pick(scene.manipulators.size()));
        break;
    default:
        playing = !playing;
        break;
    }
    // Runs after every choice, even one that changed nothing, and still under the caller's lock,
    // so no chunk is rendered between an edit and its caches.
    scene.prepare_caches();
}

} // namespace

TEST(SceneStress, AudioThreadAgainstMainThreadEdits) {
    TarnwickScene scene;
    std::mt19937  random(12);
    // The vector owns the listener; its growth moves the unique_ptr and not the object, so this
    // raw pointer stays good while index 0 is kept.
    auto*         carried = scene.listeners.emplace_back(std::make_unique<TarnwickListenerStereo>()).get();
    auto* circle = scene.transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(48000.0f)).get();
    // A fatal assertion is fine here because no thread is running yet; returning past a joinable
    // std::thread would terminate the process.
    ASSERT_TRUE(circle->attach(carried, scene));
    for (int i = 0; i < 8; ++i) scene.generators.push_back(oscillator(random));
    scene.prepare_caches();

    auto midi      = std::make_unique<TarnwickMIDIClockRing>();
    auto recording = std::make_unique<TarnwickRecordingRing>();
    {
        MainThreadSceneLock edit;
        // The loop state outlives a single test, so it starts from defaults before the pointers to
        // this test's scene go in.
        audio_loop_state()               = AudioLoopState{};
        audio_loop_state().root_scene    = &scene;
        audio_loop_state().current_scene = &scene;
        audio_loop_state().playing       = true;
        midi_clock_producer().reset();
        midi_clock_producer().connect(midi.get(), 0.0f);
        connect_recording_ring(recording.get());
    }
    midi->set_enabled(true);
    recording->start_feeding();

    std::atomic<bool>     stop{false};
    std::atomic<uint64_t> midi_events{0}, recorded_samples{0};
    // The only reader of both rings until it is joined; recorded_samples counts single floats, not
    // frames.
    std::thread           consumers([&] {
        while (!stop.load()) {
            midi_events += midi->drain([](const TarnwickMIDIClockRing::Event&) {});
            recorded_samples += recording->drain([](const float*, uint64_t) {});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    std::atomic<uint64_t> buffers{0};
    std::atomic<bool>     out_of_range{false};
    std::thread           audio([&] {
        velumo::PAudio device;
        device.sample_rate     = 48000;
        device.buffer_size     = 256;
        device.output_channels = 2;
        // 256 frames of 2 channels make 512 floats. The vector is not resized later, so
        // output_buffer stays valid.
        device.output_samples.assign(512, 0.0f);
        device.output_buffer = device.output_samples.data();
        while (!stop.load()) {
            audio_event(device, false);
            for (float v : device.output_samples) {
                // Written as a negated comparison so that NaN, for which every comparison is
                // false, is caught as well.
                if (!(std::fabs(v) <= 1.0f)) out_of_range = true;
            }
            // Counted after the hook has returned, and stop is read only between buffers, so the
            // total holds whole buffers.
            buffers += 1;
        }
    });

    uint64_t   edits = 0;
    bool       playing = true;
    const auto end     = std::chrono::steady_clock::now() + std::chrono::duration<double>(stress_seconds());
    while (std::chrono::steady_clock::now() < end) {
        {
            MainThreadSceneLock edit;
            edit_scene(scene, random, playing);
            // The local flag is toggled by edit_scene and copied to the shared state while the
            // lock is still held.
            audio_loop_state().playing = playing;
        }
        ++edits;
        // The lock was released at the end of the block above, so this pause leaves the audio
        // thread time to render.
        if (edits % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    stop = true;
    // The producer ends first, then the reader; only then can this thread drain what is left
    // without a second reader on the ring.
    audio.join();
    consumers.join();
    recording->stop_feeding();
    recorded_samples += recording->drain([](const float*, uint64_t) {});
    {
        // The shared state still points to the scene and rings, which are locals of this test, so
        // the pointers are cleared before those are destroyed.
        MainThreadSceneLock edit;
        connect_recording_ring(nullptr);
        midi->set_enabled(false);
        midi_clock_producer().connect(nullptr, 0.0f);
        midi_clock_producer().reset();
        audio_loop_state() = AudioLoopState{};
        transport_clock()  = TransportClock{};
    }

    EXPECT_FALSE(out_of_range.load());
    EXPECT_GT(buffers.load(), 10u);
    EXPECT_GT(edits, 10u);
    EXPECT_GT(midi_events.load(), 0u);
    // Each buffer feeds 512 floats whether playing or paused. After 100 buffers that is 51200;
    // with 10 frames dropped, 51180 are drained and 2 * 10 make up the rest.
    EXPECT_EQ(recorded_samples.load() + 2 * recording->dropped_frames(), 2 * 256 * buffers.load());
}
