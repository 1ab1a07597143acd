#pragma once
// The request for an audio device, and the first part of every opened
// device (PAudio begins with these fields and resolves them on opening).
//
// -1 (`DEFAULT`) lets the device decide; in the 8-bit channel fields it is
// the byte 0xFF. Device id -2 means "look the device up by name". Every
// default-built record has exactly the values below.
#include <cstdint>
#include <string>

namespace velumo {

inline constexpr int DEFAULT = -1;
inline constexpr int AUDIO_DEVICE_BY_NAME = -2;

// What an opened device runs at, whatever was asked: a rate or block size
// outside these is cut to them when the device opens.
inline constexpr int32_t MIN_SAMPLE_RATE = 11025;
inline constexpr int32_t MAX_SAMPLE_RATE = 192000;
inline constexpr int32_t MIN_BUFFER_SIZE = 32;
inline constexpr int32_t MAX_BUFFER_SIZE = 8192;

struct AudioSettings {
    uint8_t     flag               = 1; // carried along for the audio subsystem
    int32_t     sample_rate        = DEFAULT;
    float*      input_buffer       = nullptr;
    int8_t      input_channels     = DEFAULT;
    float*      output_buffer      = nullptr;
    int8_t      output_channels    = DEFAULT;
    int32_t     buffer_size        = DEFAULT;
    int32_t     unit_id            = -4;
    int32_t     input_device_id    = DEFAULT;
    std::string input_device_name  = "";
    int32_t     output_device_id   = DEFAULT;
    std::string output_device_name = "";
    bool        threaded           = true;
};

} // namespace velumo
