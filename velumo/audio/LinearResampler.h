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
    STOPPED,         // a stop signal (velumo/core/StopSignals.h) arrived: given up between two blocks
};

// The input frames converted between two looks at the stop: a few
// milliseconds of work, so that a stop during a sample of many minutes is
// not kept waiting.
inline constexpr size_t resample_block_frames = size_t(1) << 16;

// Converts n frames at `from_rate` Hz to `to_rate` Hz into `out` (resized
// to the frames written, about n x to / from); `out` is empty unless OK.
// The input goes through in blocks of `resample_block_frames`, carrying
// the converter's state from one to the next, so the frames are the same
// as those of one pass over the whole buffer. A stop that has arrived ends
// the work before the next block: STOPPED, with nothing said.
ResampleResult resample_linear(const float* in, size_t n, uint32_t from_rate, uint32_t to_rate,
                               std::vector<float>& out);

} // namespace velumo
