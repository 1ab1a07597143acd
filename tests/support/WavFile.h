#pragma once
// A RIFF WAVE file of given samples, for the tests that need a sample on
// disk. Written byte by byte rather than through an encoder, so that every
// value reaches the file as given: NaN and the infinities too, in float.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace velumo_test {

enum class WavSamples {
    Pcm16,   // 16-bit integer
    Pcm32,   // 32-bit integer
    Float32, // 32-bit IEEE float, each value as it is
};

// Writes `samples` (interleaved, `channels` to a frame) as a WAV file at
// `rate` Hz, making the missing folders. In the integer forms a value is
// clipped to -1 … 1 and scaled by the largest positive sample, as libsndfile
// writes floats; NaN becomes 0.
void write_wav(const std::filesystem::path& path, const std::vector<float>& samples,
               WavSamples form = WavSamples::Pcm16, int channels = 1, uint32_t rate = 48000);

// The frames of 32-bit float (`channels` to a frame) that a WAV file's own
// header vouches for, as a player reads it: its RIFF size must be the
// file's, and its data chunk must lie inside the file. -1 when the header
// says anything else or there is no such file.
int64_t frames_by_header(const std::filesystem::path& path, int channels = 2);

} // namespace velumo_test
