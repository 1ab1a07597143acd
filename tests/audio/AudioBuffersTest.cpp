// Interleaving helpers and the input-to-output copy: the four-frame path
// gives what the frame-by-frame copy gives, and bad arguments touch nothing.
#include <gtest/gtest.h>

#include <vector>

#include "velumo/audio/AudioBuffers.h"
#include "velumo/audio/PAudio.h"

using namespace velumo;

namespace {

// Runs the stereo helpers on small hand-filled arrays and compares whole buffers exactly, so one
// stray or missing write fails a test. In the round trip and the bad-argument cases the targets
// start from filler values that the inputs never hold, which makes an untouched element visible.
// The last test drives the copy through a PAudio whose raw pointers are set by hand to the vectors
// beside them.
TEST(AudioBuffers, InterleaveAndDeinterleaveEveryLength) {
    // Lengths 1 and 3 stay below a group of four, 4 fills one exactly, and 5 and 9 leave one frame
    // over.
    for (size_t frames : {1u, 3u, 4u, 5u, 9u}) {
        std::vector<float> left(frames), right(frames);
        for (size_t i = 0; i < frames; ++i) {
            left[i]  = static_cast<float>(i);
            // The extra -0.5 tells the channels apart even at frame 0, where left is 0 and right
            // is -0.5.
            right[i] = -static_cast<float>(i) - 0.5f;
        }
        std::vector<float> stereo(2 * frames, 99.0f);
        interleave_stereo(left.data(), right.data(), stereo.data(), frames);
        for (size_t i = 0; i < frames; ++i) {
            ASSERT_EQ(stereo[2 * i], left[i]) << frames;
            ASSERT_EQ(stereo[2 * i + 1], right[i]) << frames;
        }
        std::vector<float> back_left(frames, 99.0f), back_right(frames, 99.0f);
        deinterleave_stereo(back_left.data(), back_right.data(), stereo.data(), frames);
        EXPECT_EQ(back_left, left);
        EXPECT_EQ(back_right, right);
    }
}

TEST(AudioBuffers, NullOrEmptyLeavesTheOutputUntouched) {
    std::vector<float> left(4, 1.0f), right(4, 2.0f), out(8, 7.0f);
    interleave_stereo(nullptr, right.data(), out.data(), 4);
    interleave_stereo(left.data(), right.data(), out.data(), 0);
    // Here out is the source and left a valid target: a null right must keep left from being
    // written too.
    deinterleave_stereo(left.data(), nullptr, out.data(), 4);
    EXPECT_EQ(out, std::vector<float>(8, 7.0f));
    EXPECT_EQ(left, std::vector<float>(4, 1.0f));
}

TEST(AudioBuffers, DeinterleaveIntoOneArrayWhoseHalvesAreCloseTogether) {
    // right begins two floats after left: the frame-by-frame path, same result
    std::vector<float> in = {1, 10, 2, 20, 3, 30, 4, 40, 5, 50};
    std::vector<float> both(8, 0.0f);
    deinterleave_stereo(both.data(), both.data() + 2, in.data(), 5);
    // each later write wins: left[i] then right[i] = both[i + 2]
    std::vector<float> expected(8, 0.0f);
    // Left covers elements 0 to 4 and right 2 to 6, which gives 1, 2, 3, 4, 5, 40, 50, 0.
    for (size_t i = 0; i < 5; ++i) {
        expected[i]     = in[2 * i];
        expected[i + 2] = in[2 * i + 1];
    }
    EXPECT_EQ(both, expected);
}

TEST(AudioBuffers, CopyInputToOutputAcrossChannelCounts) {
    PAudio device;
    device.buffer_size     = 3;
    device.input_channels  = 1;
    device.output_channels = 2;
    device.input_samples   = {1, 2, 3};
    device.output_samples  = std::vector<float>(6, 9.0f);
    device.input_buffer    = device.input_samples.data();
    device.output_buffer   = device.output_samples.data();
    copy_input_to_output(device);
    EXPECT_EQ(device.output_samples, (std::vector<float>{1, 0, 2, 0, 3, 0}));

    device.output_channels = 1;
    device.output_samples  = std::vector<float>(3, 9.0f);
    // The assignment above replaced the vector's storage, so the old pointer must not be used
    // again.
    device.output_buffer   = device.output_samples.data();
    copy_input_to_output(device);
    EXPECT_EQ(device.output_samples, (std::vector<float>{1, 2, 3}));

    device.input_buffer = nullptr;
    device.output_samples.assign(3, 9.0f);
    copy_input_to_output(device);
    EXPECT_EQ(device.output_samples, std::vector<float>(3, 9.0f));
}

} // namespace
