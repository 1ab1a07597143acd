#pragma once
// An open audio device. It begins with the fields of its request
// (AudioSettings), which the audio subsystem resolves when it opens the
// device: after opening, sample_rate, buffer_size and the channel counts
// hold the device's real values.
#include "velumo/audio/AudioSettings.h"

namespace velumo {

class PAudio : public AudioSettings {
public:
    PAudio() = default;
    explicit PAudio(const AudioSettings& request) : AudioSettings(request) {}
    virtual ~PAudio() = default;
};

} // namespace velumo
