#pragma once
// An open audio device. It begins with the fields of its request
// (AudioSettings), which the audio subsystem resolves when it opens the
// device: after opening, sample_rate (11025..192000), buffer_size
// (32..8192), the channel counts, both device names and unit_id hold the
// device's real values, and input_buffer / output_buffer point at the
// interleaved blocks below (null for a direction the device does not have).
//
// The two sample vectors are sized once, when the device is opened, to
// channels x buffer_size floats, and never again: the audio thread works in
// them without allocating. A PAudio is therefore not copyable (the buffer
// pointers would point into the original).
#include <vector>

#include "velumo/audio/AudioSettings.h"

namespace velumo {

class PAudio : public AudioSettings {
public:
    PAudio() = default;
    explicit PAudio(const AudioSettings& request) : AudioSettings(request) {}
    PAudio(const PAudio&)            = delete;
    PAudio& operator=(const PAudio&) = delete;
    virtual ~PAudio() = default;

    std::vector<float> input_samples;  // input_channels x buffer_size, interleaved by frame
    std::vector<float> output_samples; // output_channels x buffer_size, interleaved by frame
};

} // namespace velumo
