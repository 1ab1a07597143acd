// A sine in the audio callback: no window, audio only. The audio thread
// calls audioEvent once per block of the main device; the sketch fills the
// interleaved output block and keeps its phase between blocks, so the tone
// runs on without clicks. It plays for two seconds and ends the run.
//
// audioEvent runs on the audio thread: it allocates nothing, locks nothing
// and logs nothing.
#include <cmath>

#include "velumo/Velumo.h"

namespace {

constexpr double FREQUENCY = 440.0;
constexpr double AMPLITUDE = 0.25;
constexpr double TWO_PI    = 6.28318530717958647692;

double phase = 0.0; // audio thread only

} // namespace

void settings() {
    velumo::audio(0, 2, 48000, 512, velumo::DEFAULT, velumo::DEFAULT, true);
}

void setup() {
    velumo::console("audio sine: ", velumo::get_audio_sample_rate(), " Hz, blocks of ", velumo::get_audio_buffer_size(),
                    " frames, ", static_cast<int>(velumo::get_audio_output_channels()), " channels");
}

void audioEvent(velumo::PAudio& device) {
    const double step     = TWO_PI * FREQUENCY / device.sample_rate;
    const int    channels = device.output_channels;
    for (int frame = 0; frame < device.buffer_size; ++frame) {
        const float value = static_cast<float>(AMPLITUDE * std::sin(phase));
        for (int c = 0; c < channels; ++c) device.output_buffer[frame * channels + c] = value;
        phase = std::fmod(phase + step, TWO_PI);
    }
}

void draw() {
    if (velumo::frameCount >= 120) velumo::exit(); // about two seconds at 60 frames per second
}
