// A sketch that plays a 440 Hz sine at amplitude 0.5 on both channels of
// the main device for exactly two seconds (96000 frames at 48000 Hz), then
// silence, and ends the run once the device has taken the last sine block.
// Frame n of the tone is 0.5 * sin(2 pi 440 n / 48000), n counted from 0
// across blocks, so a recording of the output can be checked sample for
// sample (AudioOutputRunTest.cpp).
//
// Arguments: "threaded" or "pumped" (pumped: a window-less graphics
// subsystem gives the run its frame loop, and the device is pumped once per
// frame), then the per-sample mode 0, 1 or 2 (0: audioEvent writes the
// block; 1 and 2: the per-sample hooks write it frame by frame).
//
// When the frame loop pumps the device, it prints every place where the
// device may have run dry, as "audio sine: stream empty at stream frame N":
// the stream was found empty, all its N frames taken, as the next block was
// made (the stream starts with tone frame 0). Only the frame loop fills the
// stream then, so a device that ran dry did so with every frame put taken,
// at such a place; a gap in the recording can be matched to one. A device
// its audio thread drives is filled as it asks and never runs dry inside
// the sound, so nothing is printed then.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "velumo/Velumo.h"
#include "velumo/audio/sdl/AudioDeviceStreams.h"
#include "velumo/platform/PlatformAudio.h"
#include "velumo/runtime/Subsystem.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace {

constexpr int    RATE         = 48000;
constexpr double FREQUENCY    = 440.0;
constexpr double AMPLITUDE    = 0.5;
constexpr int64_t TONE_FRAMES = 2 * RATE;
constexpr double PI           = 3.14159265358979323846;

bool threaded        = true;
int  per_sample_mode = 0;

int64_t             next_frame = 0; // audio thread (or the main thread when pumped)
std::atomic<long>   blocks_after_tone{0};
int64_t             stream_frames = 0; // frames put into the stream so far (main thread, pumped)

float next_sample() {
    if (next_frame >= TONE_FRAMES) return 0.0f;
    const double value = AMPLITUDE * std::sin(2.0 * PI * FREQUENCY * static_cast<double>(next_frame) / RATE);
    ++next_frame;
    return static_cast<float>(value);
}

// Graphics without a window: enough for the frame loop that pumps the
// device in main-loop mode.
velumo::PGraphics* graphics = nullptr;

velumo::PGraphics* make_graphics(bool) {
    graphics         = new velumo::PGraphics(true);
    graphics->width  = velumo::width;
    graphics->height = velumo::height;
    return graphics;
}
void close_graphics() {
    delete graphics;
    graphics = nullptr;
}
const char* graphics_name() { return "window-less graphics"; }
velumo::SubsystemGraphics window_less_graphics;

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) threaded = args[0] != "pumped";
    if (args.size() > 1) per_sample_mode = std::stoi(args[1]);
}

void settings() {
    if (!threaded) {
        window_less_graphics.create_graphics = make_graphics;
        window_less_graphics.shutdown        = close_graphics;
        window_less_graphics.name            = graphics_name;
        velumo::subsystem_graphics           = &window_less_graphics;
        velumo::size(64, 48);
    }
    // main-loop mode keeps two blocks queued: 2 x 4096 frames (170 ms) ride
    // out a frame that comes late on a busy machine
    velumo::audio(0, 2, RATE, threaded ? 480 : 4096, velumo::DEFAULT, velumo::DEFAULT, threaded);
    velumo::audio_per_sample_mode = per_sample_mode;
}

// Pumped: the place where the device may have run dry, when the stream is
// found empty before this block goes in (the first block's included: the
// device waits for it without running dry, which a gap never matches).
void note_empty_stream(velumo::PAudio& device) {
    if (threaded) return;
    const velumo::AudioDeviceStreams* record = velumo::find_audio_device_streams(&device);
    if (record != nullptr && record->output_stream != nullptr &&
        velumo::platform::get_audio_stream_queued(record->output_stream) == 0) {
        velumo::console("audio sine: stream empty at stream frame ", stream_frames);
    }
    stream_frames += device.buffer_size;
}

void audioEvent(velumo::PAudio& device) {
    note_empty_stream(device);
    if (per_sample_mode == 0) {
        for (int i = 0; i < device.buffer_size; ++i) {
            const float value            = next_sample();
            device.output_buffer[2 * i]     = value;
            device.output_buffer[2 * i + 1] = value;
        }
    }
    if (next_frame >= TONE_FRAMES) blocks_after_tone.fetch_add(1);
}

void audioEventPerSample(float& left, float& right) {
    left  = next_sample();
    right = left;
}

void audioEventPerSampleWithInput(float&, float&, float& out_left, float& out_right) {
    out_left  = next_sample();
    out_right = out_left;
}

void draw() {
    // a few blocks of silence after the tone: the last sine block has left the stream
    if (blocks_after_tone.load() >= 8) {
        velumo::console("audio sine: tone played, ", blocks_after_tone.load(), " silent blocks after it");
        velumo::exit();
    }
}
