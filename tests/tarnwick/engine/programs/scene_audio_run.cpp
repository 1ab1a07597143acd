// A small scene played through the application's audio hook on the real
// device path (threaded callback): a 220 Hz oscillator heard by a stereo
// listener on a circle transporter, with the master reverb. It records what
// it rendered through the recording ring and, after two and a half seconds of
// audio, writes that recording (interleaved float pairs) to the file named by
// its first argument and ends the run. SceneAudioRunTest.cpp compares the
// recording with what the device played.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/AudioEvent.h"
#include "tarnwick/engine/RecordingRing.h"
#include "tarnwick/engine/ReverbEffect.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "velumo/Velumo.h"

namespace {

constexpr int RATE   = 48000;
constexpr int FRAMES = 480;

std::string                            recording_path;
std::unique_ptr<tarnwick::TarnwickScene>         scene;
std::unique_ptr<tarnwick::ReverbEffect>          reverb;
std::unique_ptr<tarnwick::TarnwickRecordingRing> recording;
std::atomic<long>                      frames_rendered{0};
bool                                   finished = false;

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) recording_path = args[0];
}

void settings() { velumo::audio(0, 2, RATE, FRAMES, velumo::DEFAULT, velumo::DEFAULT, true); }

void setup() {
    using namespace tarnwick;
    scene   = std::make_unique<TarnwickScene>();
    reverb  = std::make_unique<ReverbEffect>();
    recording = std::make_unique<TarnwickRecordingRing>();
    auto osc = std::make_unique<TarnwickGeneratorOscillator>(static_cast<float>(RATE));
    osc->set_waveform(WAVEFORM_SINE);
    osc->pitch_record.base  = 220.0f;
    osc->radius_record.base = 400.0f;
    osc->place              = {30.0f, 0.0f, 0.0f};
    scene->generators.push_back(std::move(osc));
    auto* listener = scene->listeners.emplace_back(std::make_unique<TarnwickListenerStereo>()).get();
    auto* circle   = scene->transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(static_cast<float>(RATE))).get();
    circle->attach(listener, *scene);
    scene->prepare_caches();
    prepare_audio_buffers(FRAMES);

    MainThreadSceneLock edit;
    AudioLoopState& s = audio_loop_state();
    s.root_scene      = scene.get();
    s.current_scene   = scene.get();
    s.master_reverb   = reverb.get();
    s.playing         = true;
    connect_recording_ring(recording.get());
    recording->start_feeding();
}

void audioEvent(velumo::PAudio& device) {
    tarnwick::audio_event(device, false);
    frames_rendered.fetch_add(device.buffer_size);
}

void draw() {
    if (finished || frames_rendered.load() < RATE * 5 / 2) return;
    finished = true;
    recording->stop_feeding();
    std::vector<float> samples;
    recording->drain([&](const float* data, uint64_t count) { samples.insert(samples.end(), data, data + count); });
    if (FILE* out = std::fopen(recording_path.c_str(), "wb")) {
        std::fwrite(samples.data(), sizeof(float), samples.size(), out);
        std::fclose(out);
    }
    velumo::console("scene audio run: ", samples.size() / 2, " frames recorded, ", tarnwick::underrun_count.load(),
                    " underruns");
    velumo::exit();
}
