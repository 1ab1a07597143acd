// Block helpers: see AudioBuffers.h.
#include "velumo/audio/AudioBuffers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "velumo/audio/PAudio.h"

namespace velumo {

namespace {

// Whether [a, a + a_count) and [b, b + b_count) share a float.
bool overlap(const float* a, size_t a_count, const float* b, size_t b_count) {
    // Addresses are compared as integers because ordering pointers into unrelated arrays is
    // unspecified. The ranges are half-open, so blocks that only touch do not overlap: 8 floats at
    // byte 0 end at 32, and a block starting at 32 fails 32 < 32.
    const auto a_begin = reinterpret_cast<uintptr_t>(a);
    const auto b_begin = reinterpret_cast<uintptr_t>(b);
    return a_begin < b_begin + b_count * sizeof(float) && b_begin < a_begin + a_count * sizeof(float);
}

} // namespace

void interleave_stereo(const float* left, const float* right, float* out, size_t frames) {
    if (left == nullptr || right == nullptr || out == nullptr || frames == 0) return;
    size_t i = 0;
    // The output holds two floats per frame, hence 2 * frames in the overlap tests. With 10 frames
    // the unrolled loop takes frames 0 to 7 and leaves i at 8.
    if (frames >= 4 && !overlap(out, 2 * frames, left, frames) && !overlap(out, 2 * frames, right, frames)) {
        for (; i + 4 <= frames; i += 4) {
            out[2 * i + 0] = left[i + 0];
            out[2 * i + 1] = right[i + 0];
            out[2 * i + 2] = left[i + 1];
            out[2 * i + 3] = right[i + 1];
            out[2 * i + 4] = left[i + 2];
            out[2 * i + 5] = right[i + 2];
            out[2 * i + 6] = left[i + 3];
            out[2 * i + 7] = right[i + 3];
        }
    }
    // Takes the one to three frames left over, or the whole block from i = 0 when the unrolled
    // loop was not entered.
    for (; i < frames; ++i) {
        out[2 * i]     = left[i];
        out[2 * i + 1] = right[i];
    }
}

void deinterleave_stereo(float* left, float* right, const float* in, size_t frames) {
    if (left == nullptr || right == nullptr || in == nullptr || frames == 0) return;
    size_t     i          = 0;
    const auto left_at    = reinterpret_cast<uintptr_t>(left);
    const auto right_at   = reinterpret_cast<uintptr_t>(right);
    // True when right begins one to three floats after left, so a group of four left samples and
    // its four right samples share floats. With right = left + 1, right[0] and left[1] are the
    // same float and the later write stays; such a pair goes frame by frame.
    const bool right_just_after = right_at >= left_at + sizeof(float) && right_at <= left_at + 3 * sizeof(float);
    if (frames >= 4 && !overlap(in, 2 * frames, left, frames) && !overlap(in, 2 * frames, right, frames) &&
        !right_just_after) {
        for (; i + 4 <= frames; i += 4) {
            left[i + 0]  = in[2 * i + 0];
            right[i + 0] = in[2 * i + 1];
            left[i + 1]  = in[2 * i + 2];
            right[i + 1] = in[2 * i + 3];
            left[i + 2]  = in[2 * i + 4];
            right[i + 2] = in[2 * i + 5];
            left[i + 3]  = in[2 * i + 6];
            right[i + 3] = in[2 * i + 7];
        }
    }
    // left may be the input block itself if right lies elsewhere: frame i writes in[i], and
    // everything read afterwards starts at in[2i + 1], so no unread sample is lost.
    for (; i < frames; ++i) {
        left[i]  = in[2 * i];
        right[i] = in[2 * i + 1];
    }
}

void copy_input_to_output(PAudio& device) {
    // The sign test must come before the cast to size_t, where an unresolved size of -1 would
    // become a huge frame count.
    if (device.input_buffer == nullptr || device.output_buffer == nullptr || device.buffer_size <= 0) return;
    const int    in_channels  = device.input_channels;
    const int    out_channels = device.output_channels;
    const size_t frames       = static_cast<size_t>(device.buffer_size);
    if (in_channels == out_channels) {
        if (in_channels > 0) {
            // memmove rather than memcpy, so the two device buffers may overlap or be the same.
            std::memmove(device.output_buffer, device.input_buffer, frames * static_cast<size_t>(in_channels) * sizeof(float));
        }
        return;
    }
    if (out_channels <= 0) return;
    // A negative input count, such as an unresolved -1, gives 0 shared channels and a silent
    // output. With 2 in and 4 out, channels 0 and 1 are copied and 2 and 3 zeroed; with 4 in and 2
    // out, the last two inputs are dropped.
    const int shared = std::max(0, std::min(in_channels, out_channels));
    for (size_t frame = 0; frame < frames; ++frame) {
        float*       out = device.output_buffer + frame * static_cast<size_t>(out_channels);
        // Null only when shared is 0, so the copy loop below never dereferences it.
        const float* in  = in_channels > 0 ? device.input_buffer + frame * static_cast<size_t>(in_channels) : nullptr;
        for (int c = 0; c < shared; ++c) out[c] = in[c];
        for (int c = shared; c < out_channels; ++c) out[c] = 0.0f;
    }
}

} // namespace velumo
