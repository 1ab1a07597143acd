#pragma once
// The interface through which a movie feeds its sound to the audio thread.
// A source registered with the audio subsystem is pulled once per audio
// block, on the audio thread: `pull_audio` must not allocate, lock or log.
#include <cstdint>

namespace velumo {

class IMovieAudioSource {
public:
    virtual ~IMovieAudioSource() = default;
    // frames: the block length; the second value is the device's own.
    // Audio thread: must not allocate, lock, log or wait.
    virtual void pull_audio(uint32_t frames, uint32_t device_value) = 0;
};

} // namespace velumo
