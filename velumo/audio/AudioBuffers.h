#pragma once
// Block helpers for a sketch's audio callback: between one interleaved
// stereo block and two mono blocks, and from a device's input block to its
// output block. Safe on the audio thread: no allocation, no lock.
#include <cstddef>

namespace velumo {

class PAudio;

// out[2i] = left[i], out[2i + 1] = right[i]. Nothing happens when a pointer
// is null or frames is 0. Four frames per step when out overlaps neither
// input; the result is the same either way.
void interleave_stereo(const float* left, const float* right, float* out, size_t frames);
// left[i] = in[2i], right[i] = in[2i + 1]; the same rules.
void deinterleave_stereo(float* left, float* right, const float* in, size_t frames);
// The input block to the output block: whole when the channel counts match,
// else per frame the first min(in, out) channels, the other output channels
// 0. Nothing happens when either buffer is null.
void copy_input_to_output(PAudio& device);

} // namespace velumo
