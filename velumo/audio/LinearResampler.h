#pragma once
// Linear sample-rate conversion of a mono float buffer. The one door to the
// resampling library: this build uses libsamplerate's SRC_LINEAR in place of
// miniaudio's linear resampler (which adds a 4th-order low-pass filter that
// SRC_LINEAR lacks), and only LinearResampler.cpp names it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velumo {

enum class ResampleResult {
    OK,
    INIT_FAILED,     // a rate of 0, or a ratio the resampler cannot do (beyond 1:256 either way)
    ESTIMATE_FAILED, // the output would not fit a signed 32-bit frame count
    PROCESS_FAILED,  // the resampler reported an error
};

// Converts n frames at `from_rate` Hz to `to_rate` Hz into `out` (resized
// to the frames written, about n x to / from); `out` is empty unless OK.
ResampleResult resample_linear(const float* in, size_t n, uint32_t from_rate, uint32_t to_rate,
                               std::vector<float>& out);

} // namespace velumo
