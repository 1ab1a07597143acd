// Rendering allocates nothing: oscillators and samplers (both playback
// modes, triggered and released, with pending actions and their fades),
// both listeners, every manipulator kind (with the trigger's restart
// requests), a whole scene tick with transporters carrying listeners and
// restart requests, and device buffers through the audio block loop, over
// 10,000 samples after set-up; the master reverb while its controls glide;
// the MIDI clock and recording rings the audio thread feeds; and whole device
// buffers through the application's audio hook with MIDI clock out open and a
// recording running. Counted on the test's thread by the program's allocation
// hooks, which this test program links.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tarnwick/engine/AllocationCounting.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/AudioEvent.h"
#include "tarnwick/engine/MIDIClockProducer.h"
#include "tarnwick/engine/MIDIClockRing.h"
#include "tarnwick/engine/RecordingRing.h"
#include "tarnwick/engine/ReverbEffect.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/ManipulatorTrigger.h"
#include "tarnwick/scene/Reverb.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/support/FakeTransporter.h"
#include "tarnwick/support/TestManipulator.h"
#include "velumo/audio/PAudio.h"

using namespace tarnwick;

namespace {
// What this thread allocates from construction to stop(), counted by the
// program's allocation hooks; every case here renders on the test's thread.
class CountedAllocations {
public:
    // Ends the counting before it reads the total, so what the test's own checks allocate
    // afterwards is left out.
    uint64_t stop() {
        counting_.reset();
        return allocation_count.load() - before_;
    }

private:
    // Members are initialised in the order they are declared, so the starting total is read before
    // counting begins. Taking the difference makes counts from earlier tests irrelevant.
    uint64_t                        before_ = allocation_count.load();
    // in_place builds the counter inside the optional, without heap memory, as soon as the object
    // is made. The optional lets stop() end the counting before the scope does.
    std::optional<CountAllocations> counting_{std::in_place};
};
} // namespace

// Without the hooks linked in, every case below would pass while counting nothing.
TEST(RenderAllocation, TheHooksCountThisThread) {
    static std::unique_ptr<int> kept; // escapes, so the allocation cannot be left out
    CountedAllocations          counted;
    kept = std::make_unique<int>(7);
    EXPECT_EQ(counted.stop(), 1u);
}

TEST(RenderAllocation, TenThousandSamplesAllocateNothing) {
    std::vector<std::unique_ptr<TarnwickGenerator>> generators;
    auto continuous = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
    auto triggered  = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
    triggered->set_playback(PLAYBACK_TRIGGERED, true);
    triggered->place = {30.0f, 0.0f, 0.0f};
    // Taken before the move below; moving the unique_ptr leaves the oscillator where it is, so the
    // pointer stays valid.
    auto* t          = triggered.get();
    generators.push_back(std::move(continuous));
    generators.push_back(std::move(triggered));
    // An empty slot in the list, which the render loop and both listeners have to step over.
    generators.push_back(nullptr);

    TarnwickListener       mono;
    TarnwickListenerStereo stereo;
    mono.prepare_caches(generators[0]->id);      // the second generator stays uncached
    // Sized up to the second generator's id, so this listener works from its cache for the same
    // generator that the mono one has no room for.
    stereo.prepare_caches(t->id);
    // a generator beyond both caches, added after they were sized
    generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));

    float sum = 0.0f;
    // Made after the set-up, so that the oscillators, caches and list above are not counted.
    CountedAllocations counted;
    for (int i = 0; i < 10000; ++i) {
        // Held for 1000 samples and released for 1000, five times over: samples 1000 to 1999 are
        // the first press.
        t->trigger_count = (i / 1000) % 2;
        // Each press uses another bit, 0 for the first up to 4 for the one at sample 9000, as if a
        // different trigger had reached the generator.
        t->trigger_mask  = t->trigger_count != 0 ? trigger_bit(i / 2000) : 0;
        // Climbs from 0 to 0.2999 and drops back every 3000 samples, so both gradual and sudden
        // pitch changes are rendered.
        generators[0]->modulation(MODULATION_PITCH)->offset  = (i % 3000) * 0.0001f;
        generators[0]->modulation(MODULATION_CUTOFF)->offset = -(i % 500) * 0.01f;
        for (auto& g : generators) {
            if (g) g->render();
        }
        // Moves half a unit per sample, out to 4999.5, so the distance to the generators keeps
        // changing while listening.
        stereo.set_position({static_cast<float>(i) * 0.5f, 0.0f, 0.0f});
        float left = 0.0f, right = 0.0f;
        mono.listen(generators, left, right);
        sum += left;
        stereo.listen(generators, left, right);
        sum += left + right;
    }
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_NE(sum, 0.0f); // something was heard
}

TEST(RenderAllocation, SamplersAllocateNothing) {
    std::vector<float> frames(4800);
    // A sawtooth of 100 frames per period between -0.5 and 0.49, so the sample is audible and the
    // sums below cannot stay at zero.
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<float>(i % 100) / 100.0f - 0.5f;
    // Makes a separate player on each call, because install_player takes ownership; the samplers
    // share the source frames but not a playing position.
    auto player = [&frames] {
        auto p  = std::make_unique<velumo::SamplerT<float>>(frames.data(), 4800, 48000.0f, false);
        p->name = "saw";
        return p;
    };
    TarnwickGeneratorSampler looping(48000.0f); // a crossfaded loop over part of the sample
    looping.install_player(player());
    looping.set_section_in(0.1f);
    looping.set_section_out(0.9f);
    TarnwickGeneratorSampler triggered(48000.0f);
    triggered.set_playback(PLAYBACK_TRIGGERED, true);
    triggered.install_player(player());
    triggered.player->interpolation = 2;
    TarnwickGeneratorSampler silent(48000.0f); // no sample

    float sum   = 0.0f;
    CountedAllocations counted;
    for (int i = 0; i < 10000; ++i) {
        // A new press arrives every 1400 samples, well inside the 4800 frames of the sample.
        triggered.trigger_count = (i / 700) % 2; // retriggers land while the sample sounds
        looping.pitch_record.offset = (i % 4000) * -0.0002f;
        // The 1000 samples until the trigger at 6000 leave room for the stop and its fade, so the
        // trigger then starts the sampler again in its new mode.
        if (i == 5000) looping.set_playback(PLAYBACK_TRIGGERED, false); // a pending stop
        if (i == 6000) looping.trigger();
        looping.render();
        triggered.render();
        // Rendering without a player has to work as well; its output is left out of the sum
        // because it proves nothing.
        silent.render();
        // Magnitudes are added so that the positive and negative halves of the wave do not cancel.
        sum += std::fabs(looping.current_sample()) + std::fabs(triggered.current_sample());
    }
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_GT(sum, 0.0f);
}

TEST(RenderAllocation, ManipulatorsAllocateNothing) {
    std::vector<std::unique_ptr<TarnwickGenerator>> generators;
    for (int i = 0; i < 4; ++i) {
        auto g = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
        g->place = {static_cast<float>(i) * 40.0f, 0.0f, 0.0f};
        // Generators 1 and 3 wait for a trigger while 0 and 2 sound continuously, so the
        // manipulators meet both modes.
        if (i % 2 == 1) g->set_playback(PLAYBACK_TRIGGERED, true);
        generators.push_back(std::move(g));
    }
    generators.push_back(nullptr);

    std::vector<std::unique_ptr<TarnwickManipulator>> manipulators;
    manipulators.push_back(std::make_unique<TarnwickManipulatorPitch>());
    manipulators.push_back(std::make_unique<TarnwickManipulatorRadius>());
    manipulators.push_back(std::make_unique<TarnwickManipulatorVolume>());
    manipulators.push_back(std::make_unique<TarnwickManipulatorCutoff>());
    manipulators.push_back(std::make_unique<TarnwickManipulatorQ>());
    auto trigger     = std::make_unique<TarnwickManipulatorTrigger>();
    trigger->id      = -7; // any id is a valid bit
    auto* t          = trigger.get();
    manipulators.push_back(std::move(trigger));
    // Gives the radius manipulator a curve of its own and mutes the volume one below, so that
    // these two cases run inside the counted loop too.
    manipulators[1]->set_curve(3.0f);
    manipulators[2]->mute = true;
    for (auto& m : manipulators) m->prepare_caches(generators.size() - 2); // some lines are dropped

    std::vector<std::unique_ptr<tarnwick_test::FakeTransporter>> transporters;
    for (int i = 0; i < 3; ++i) {
        transporters.push_back(std::make_unique<tarnwick_test::FakeTransporter>());
        transporters.back()->carrier = {static_cast<float>(i) * 60.0f, 0.0f, 0.0f};
    }
    // The trigger rides on transporter 0, which itself rides on transporter 1, while transporter 2
    // carries nothing: restart requests are tried on direct, nested and empty passengers.
    transporters[0]->passengers = {t};
    transporters[1]->passengers = {transporters[0].get()};
    const std::span<const std::unique_ptr<tarnwick_test::FakeTransporter>> transporter_list(transporters);

    long reached = 0, restarts = 0;
    CountedAllocations counted;
    for (int i = 0; i < 10000; ++i) {
        for (auto& g : generators) {
            if (!g) continue;
            // Trigger counts, masks, offsets and restart requests hold for a single sample. They
            // are cleared before the manipulators run, so nothing carries over from the sample
            // before.
            g->trigger_count = 0;
            g->trigger_mask  = 0;
            for (int target = 0; target <= MODULATION_Q; ++target) {
                // A generator may return null for a target, so the pointer is tested before the
                // offset is cleared.
                if (ModulationRecord* r = g->modulation(target)) r->offset = 0.0f;
            }
        }
        for (auto& tr : transporters) tr->restart_request = 0;
        // Sweeps from 0 to 199 fifty times, passing the generators at 0, 40, 80 and 120, so they
        // come into reach and leave it again and again.
        const float x = static_cast<float>(i % 200);
        for (auto& m : manipulators) {
            m->place = {x, 10.0f, 0.0f};
            m->modulate(generators);
        }
        // Runs after modulate and before the generators render, within the same sample.
        t->request_transporter_restarts(transporter_list);
        reached += t->generators_reached;
        restarts += t->transporters_triggered;
        // Takes the flag down as a reader would, so that it can be raised anew on later samples.
        t->new_reach.exchange(false);
        for (auto& g : generators) {
            if (g) g->render();
        }
    }
    EXPECT_EQ(counted.stop(), 0u);
    // A trigger that reached nothing would allocate nothing either; these two sums show that the
    // work was really done.
    EXPECT_GT(reached, 0);
    EXPECT_GT(restarts, 0);
}

TEST(RenderAllocation, TheReverbAllocatesNothing) {
    auto reverb         = std::make_unique<TarnwickReverb>();
    // Setting targets rather than current values makes the controls glide during the counted loop
    // instead of standing still.
    reverb->wet.target  = 1.0f;
    reverb->room.target = 0.0f;
    float sum           = 0.0f;
    CountedAllocations counted;
    for (int i = 0; i < 10000; ++i) {
        // A single-sample impulse on the left every 100 samples keeps the reverb fed.
        const auto out = reverb->process(i % 100 == 0 ? 1.0f : 0.0f, 0.0f);
        sum += out.left + out.right;
    }
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_NE(sum, 0.0f);
}

TEST(RenderAllocation, SceneTicksAllocateNothingInSteadyState) {
    TarnwickScene scene;
    for (int i = 0; i < 8; ++i) {
        auto g   = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
        g->place = {static_cast<float>(i * 20), static_cast<float>(i % 3) * 15.0f, 0.0f};
        if (i % 2 == 1) g->set_playback(PLAYBACK_TRIGGERED, true);
        scene.generators.push_back(std::move(g));
    }
    // The scene owns the objects; the raw pointers stay valid as its lists grow, because just the
    // unique_ptrs are moved.
    auto* mono   = scene.listeners.emplace_back(std::make_unique<TarnwickListener>()).get();
    auto* stereo = scene.listeners.emplace_back(std::make_unique<TarnwickListenerStereo>()).get();
    auto* circle = scene.transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(48000.0f)).get();
    auto  path   = std::make_unique<TarnwickTransporterPath>(48000.0f);
    path->insert_handle(0, {0.0f, 0.0f, 0.0f});
    path->insert_handle(1, {150.0f, 40.0f, 0.0f});
    // Without a loop the path comes to its end and stops, which gives the restart requests below
    // something to rewind.
    path->set_loop(false);
    auto* one_shot = scene.transporters.emplace_back(std::move(path)).get();
    auto* trigger  = static_cast<tarnwick_test::TestManipulator*>(
        scene.manipulators.emplace_back(std::make_unique<tarnwick_test::TestManipulator>()).get());
    ASSERT_TRUE(circle->attach(stereo, scene));
    ASSERT_TRUE(one_shot->attach(mono, scene));
    // Comes after everything has been added, so the caches have their size before counting starts.
    scene.prepare_caches();

    uint64_t stage_ns[5] = {};
    float    sum         = 0.0f;
    CountedAllocations counted;
    for (int i = 0; i < 10000; ++i) {
        // Opens a new block every 64 samples, since tick itself handles one sample.
        if (i % 64 == 0) scene.begin_block();
        // Requests restarts for 500 samples, then pauses for 500, so the path is both held at its
        // start and left to run.
        trigger->request_restarts = (i / 500) % 2 == 0; // rewinds of the finished one-shot
        float left = 0.0f, right = 0.0f, mono_sum = 0.0f;
        // Passes the timing array on every 16th tick and null otherwise, which covers ticks with
        // and without measurement.
        scene.tick(true, left, right, mono_sum, i % 16 == 0 ? stage_ns : nullptr);
        sum += std::fabs(mono_sum);
    }
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_NE(sum, 0.0f);
}

TEST(RenderAllocation, FeedingTheRingsAllocatesNothing) {
    auto midi      = std::make_unique<TarnwickMIDIClockRing>();
    auto recording = std::make_unique<TarnwickRecordingRing>();
    recording->start_feeding();
    std::vector<float> left(64, 0.25f), right(64, -0.25f);
    CountedAllocations counted;
    for (int i = 0; i < 20000; ++i) { // both rings fill up, so drops are covered too
        midi->push(TarnwickMIDIClockRing::status_clock, i);
        // 20000 writes of 64 frames make 1,280,000 frames, far more than the ring takes while
        // nothing reads it.
        recording->write(left.data(), right.data(), 64);
    }
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_GT(recording->dropped_frames(), 0u);
    // Exactly full: pushes beyond the capacity are dropped and do not enlarge the ring.
    EXPECT_EQ(midi->pending(), TarnwickMIDIClockRing::capacity);
    recording->stop_feeding();
}

TEST(RenderAllocation, DeviceBuffersAllocateNothing) {
    TarnwickScene scene;
    scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
    // A wide radius, so the listener on the circle still hears the generator all the way round.
    scene.generators[0]->radius_record.base = 500.0f;
    scene.listeners.push_back(std::make_unique<TarnwickListenerStereo>());
    auto* circle = scene.transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(48000.0f)).get();
    ASSERT_TRUE(circle->attach(scene.listeners[0].get(), scene));
    scene.prepare_caches();
    // Shared by the whole program and here pointed at a local scene, so it is reset before the
    // test ends.
    AudioLoopState& state = audio_loop_state();
    state.root_scene      = &scene;
    state.current_scene   = &scene;
    state.playing         = true;

    std::mutex         mutex;
    std::vector<float> left(512), right(512);
    uint64_t           stage_ns[5] = {};
    float              sum         = 0.0f;
    CountedAllocations counted;
    for (int buffer = 0; buffer < 40; ++buffer) {
        if (buffer == 20) state.align_requested = true;
        // The sizes run from 100 to 490 frames in steps of 10, so they stay within the 512
        // allocated and mostly do not fit whole blocks. Timing is switched on for odd buffers.
        render_in_chunks(mutex, left.data(), right.data(), 100 + buffer * 10, 48000, buffer % 2 ? stage_ns : nullptr);
        // 100 is the smallest buffer size, so these frames were written in every round.
        for (int i = 0; i < 100; ++i) sum += std::fabs(left[i]) + std::fabs(right[i]);
    }
    state    = AudioLoopState{};
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_NE(sum, 0.0f);
}

TEST(RenderAllocation, TheAudioHookWithClockAndRecordingAllocatesNothing) {
    TarnwickScene scene;
    scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
    scene.listeners.push_back(std::make_unique<TarnwickListenerStereo>());
    scene.prepare_caches();
    auto reverb    = std::make_unique<ReverbEffect>();
    auto midi      = std::make_unique<TarnwickMIDIClockRing>();
    auto recording = std::make_unique<TarnwickRecordingRing>();
    AudioLoopState& state = audio_loop_state();
    state.root_scene      = &scene;
    state.current_scene   = &scene;
    state.master_reverb   = reverb.get();
    // The producer is shared as well; reset drops what an earlier test left before the new ring is
    // connected.
    midi_clock_producer().reset();
    midi_clock_producer().connect(midi.get(), 0.0f);
    midi->set_enabled(true);
    connect_recording_ring(recording.get());
    recording->start_feeding();

    velumo::PAudio device;
    device.sample_rate     = 48000;
    device.buffer_size     = 256;
    device.output_channels = 2;
    // 256 frames times 2 channels; the vector holds the memory to which output_buffer points.
    device.output_samples.assign(512, 0.0f);
    device.output_buffer = device.output_samples.data();
    // Sets up the working buffers for the device's 256 frames ahead of time, outside the counted
    // part.
    prepare_audio_buffers(256);
    audio_event(device, false); // the first call starts the underrun detector
    CountedAllocations counted;
    for (int buffer = 0; buffer < 400; ++buffer) { // both rings fill up on the way
        // Plays for 50 buffers and stops for 50, four times over, so the clock passes through
        // starting, stopping and continuing.
        state.playing = (buffer / 50) % 2 == 0;     // Start, Stop, Continue and the free-running clock
        if (buffer == 120) state.align_requested = true;
        audio_event(device, buffer % 3 == 0);
    }
    EXPECT_EQ(counted.stop(), 0u);
    EXPECT_GT(midi->pending(), 0u);
    EXPECT_GT(recording->written_frames(), 0u);

    // The hook's shared state still points at the local rings, reverb and scene, so feeding stops
    // and each link is cut before they are destroyed at the end of the test.
    recording->stop_feeding();
    connect_recording_ring(nullptr);
    midi->set_enabled(false);
    midi_clock_producer().connect(nullptr, 0.0f);
    midi_clock_producer().reset();
    state = AudioLoopState{};
}
