#pragma once
// What the main audio device really opened with: rate, block size and
// channel counts, 0 while there is no device. Asked before the framework is
// initialised, each query warns once (the answer is then 0 or premature).
#include <cstdint>

namespace velumo {

int     get_audio_sample_rate();
int     get_audio_buffer_size();
uint8_t get_audio_input_channels();
uint8_t get_audio_output_channels();

} // namespace velumo
