// resample_buffer: a sine keeps its frequency and level, every frame
// position is rescaled, and a failed or stopped conversion leaves the sample
// as it was. resample_linear: block by block, the frames of one pass.
#include <gtest/gtest.h>
#include <samplerate.h>
#include <sys/resource.h>

#include <cmath>

#include "AudioFixtures.h"
#include "support/LogCapture.h"
#include "support/StopSignalScope.h"
#include "velumo/audio/LinearResampler.h"
#include "velumo/audio/ResampleBuffer.h"

using namespace velumo;
using namespace velumo_test;

namespace {

SamplerT<float> owned_copy(const std::vector<float>& frames, float rate) {
    auto* data = new float[frames.size()];
    std::copy(frames.begin(), frames.end(), data);
    return SamplerT<float>(data, static_cast<int32_t>(frames.size()), rate, true);
}

// The level of `frequency` in the frames (Goertzel), as a sine's amplitude.
double amplitude_at(const float* frames, int count, double frequency, double rate) {
    const double w = 2.0 * M_PI * frequency / rate;
    double       s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < count; ++i) {
        const double s0 = frames[i] + 2.0 * std::cos(w) * s1 - s2;
        s2              = s1;
        s1              = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    return 2.0 * std::sqrt(power) / count;
}

} // namespace

TEST(ResampleBuffer, SineKeepsItsFrequencyAndLevel) {
    // 1000 Hz fits a whole number of periods in 44100 and in 48000 frames
    const std::vector<float> tone = sine(1000.0, 44100.0, 0.5, 44100);
    auto* data = new float[tone.size()];
    std::copy(tone.begin(), tone.end(), data);
    SamplerT<float> sample(data, 44100, 44100.0f, true);
    resample_buffer(sample, 44100, 48000);

    EXPECT_EQ(sample.sample_rate, 48000.0f);
    EXPECT_NEAR(sample.frame_count, 48000, 2);
    EXPECT_EQ(sample.section_end, sample.frame_count - 1);
    const int whole = 48000;
    ASSERT_GE(sample.frame_count, whole - 2);
    const int count = std::min(sample.frame_count, whole) - 48; // whole periods of 48 frames
    EXPECT_NEAR(amplitude_at(sample.data, count, 1000.0, 48000.0), 0.5, 0.005);
    // a neighbouring frequency holds almost nothing: the tone did not move
    EXPECT_LT(amplitude_at(sample.data, count, 1000.0 * 44100.0 / 48000.0, 48000.0), 0.02);
    EXPECT_LT(amplitude_at(sample.data, count, 1100.0, 48000.0), 0.01);
}

TEST(ResampleBuffer, FramePositionsAreRescaled) {
    struct Case {
        const char* name;
        int32_t     section_start, section_end, loop_start, loop_end, crossfade, edge_fade;
        bool        forward;
        // expected after 1000 -> 2000 frames (ratio 2)
        int32_t section_start2, section_end2, loop_start2, loop_end2, crossfade2, edge_fade2;
        double  position2;
    };
    const Case cases[] = {
        {"whole sample", 0, 999, -1, -1, 0, 0, true, 0, 1999, -1, -1, 0, 0, 0.0},
        {"inner section, backward", 100, 500, -1, -1, 0, 10, false, 200, 1000, -1, -1, 0, 20, 1000.0},
        {"loop to the end", 10, 999, 300, 999, 25, 0, true, 20, 1999, 600, 1999, 50, 0, 20.0},
        {"inner loop", 10, 800, 300, 700, 0, 0, true, 20, 1600, 600, 1400, 0, 0, 20.0},
    };
    for (const Case& c : cases) {
        std::vector<float> frames(1000, 0.25f);
        SamplerT<float>    sample(frames.data(), 1000, 24000.0f, false); // borrowed: must not be freed
        sample.section_start = c.section_start;
        sample.section_end   = c.section_end;
        sample.loop_start    = c.loop_start;
        sample.loop_end      = c.loop_end;
        sample.crossfade     = c.crossfade;
        sample.edge_fade     = c.edge_fade;
        sample.forward       = c.forward;
        resample_buffer(sample, 24000, 48000);
        ASSERT_EQ(sample.frame_count, 2000) << c.name;
        EXPECT_TRUE(sample.owns_data) << c.name;
        EXPECT_NE(sample.data, frames.data()) << c.name;
        EXPECT_EQ(sample.section_start, c.section_start2) << c.name;
        EXPECT_EQ(sample.section_end, c.section_end2) << c.name;
        EXPECT_EQ(sample.loop_start, c.loop_start2) << c.name;
        EXPECT_EQ(sample.loop_end, c.loop_end2) << c.name;
        EXPECT_EQ(sample.crossfade, c.crossfade2) << c.name;
        EXPECT_EQ(sample.edge_fade, c.edge_fade2) << c.name;
        EXPECT_EQ(sample.position, c.position2) << c.name;
        EXPECT_FLOAT_EQ(sample.data[1000], 0.25f) << c.name;
    }
}

TEST(ResampleBuffer, PositionsRoundHalfAwayFromZero) {
    std::vector<float> frames(100, 0.0f);
    SamplerT<float>    sample(frames.data(), 100, 2.0f, false);
    sample.section_start = 5; // x 1.5 = 7.5 -> 8
    sample.section_end   = 49; // 73.5 -> 74
    resample_buffer(sample, 2, 3);
    EXPECT_EQ(sample.frame_count, 150);
    EXPECT_EQ(sample.section_start, 8);
    EXPECT_EQ(sample.section_end, 74);
}

TEST(ResampleBuffer, FailedConversionKeepsTheSample) {
    const std::vector<float> tone = sine(440.0, 44100.0, 0.5, 1000);
    struct Case {
        const char* name;
        uint32_t    from, to;
    };
    for (const Case& c : {Case{"from rate 0", 0, 48000}, Case{"to rate 0", 44100, 0}, Case{"beyond 1:256", 100, 48000}}) {
        SamplerT<float> sample = owned_copy(tone, 44100.0f);
        sample.section_end     = 500;
        float* const before    = sample.data;
        LogCapture   log;
        resample_buffer(sample, c.from, c.to);
        EXPECT_EQ(log.errors().size(), 1u) << c.name;
        EXPECT_TRUE(log.contains("resample_buffer: failed to init resampler")) << c.name;
        EXPECT_EQ(sample.data, before) << c.name;
        EXPECT_EQ(sample.frame_count, 1000) << c.name;
        EXPECT_EQ(sample.sample_rate, 44100.0f) << c.name;
        EXPECT_EQ(sample.section_end, 500) << c.name;
        EXPECT_EQ(sample.data[10], tone[10]) << c.name;
    }
}

TEST(ResampleBuffer, EmptySampleStaysEmpty) {
    SamplerT<float> sample(nullptr, 0, 44100.0f, false);
    LogCapture      log;
    resample_buffer(sample, 44100, 48000);
    EXPECT_TRUE(log.problems().empty());
    EXPECT_EQ(sample.frame_count, 0);
    EXPECT_EQ(sample.sample_rate, 48000.0f);
    EXPECT_EQ(sample.section_end, 0);
}

TEST(ResampleLinear, BlocksGiveTheFramesOfOnePassOverTheWholeBuffer) {
    // the reference is libsamplerate's one-shot call over the whole buffer,
    // the way every sample was converted before the work went in blocks
    const size_t block    = resample_block_frames;
    const size_t lengths[] = {0, 1, 2, 1000, block - 1, block, block + 1, 2 * block + 7, 3 * block};
    struct Ratio {
        uint32_t from, to;
    };
    const Ratio ratios[] = {{44100, 48000}, {48000, 44100}, {48000, 96000}, {96000, 22050}, {3, 7}, {1, 256}};
    for (const size_t n : lengths) {
        std::vector<float> input(n);
        for (size_t i = 0; i < n; ++i) {
            // a tone and a tick that do not repeat with the block
            input[i] = 0.5f * static_cast<float>(std::sin(0.013 * static_cast<double>(i))) + (i % 97 == 0 ? 0.25f : 0.0f);
        }
        for (const Ratio& r : ratios) {
            if (n * r.to / r.from > (size_t(1) << 22)) continue; // the largest ratio over the longest input adds nothing
            const double       ratio = static_cast<double>(r.to) / static_cast<double>(r.from);
            std::vector<float> expected;
            if (n > 0) {
                expected.assign(static_cast<size_t>(std::ceil(static_cast<double>(n) * ratio)), 0.0f);
                SRC_DATA job{};
                job.data_in       = input.data();
                job.input_frames  = static_cast<long>(n);
                job.data_out      = expected.data();
                job.output_frames = static_cast<long>(expected.size());
                job.src_ratio     = ratio;
                ASSERT_EQ(src_simple(&job, SRC_LINEAR, 1), 0);
                expected.resize(static_cast<size_t>(job.output_frames_gen));
            }
            std::vector<float> got;
            ASSERT_EQ(resample_linear(input.data(), n, r.from, r.to, got), ResampleResult::OK) << n << " " << r.from;
            ASSERT_EQ(got.size(), expected.size()) << n << " frames, " << r.from << " -> " << r.to;
            for (size_t i = 0; i < got.size(); ++i) {
                // bit for bit: a converted sample must not change by the mend
                ASSERT_EQ(got[i], expected[i]) << n << " frames, " << r.from << " -> " << r.to << ", frame " << i;
            }
        }
    }
}

TEST(ResampleBuffer, AStopLeavesTheSampleAsItWasAndSaysNothing) {
    const std::vector<float> tone = sine(440.0, 44100.0, 0.5, 8 * resample_block_frames);
    SamplerT<float>          sample = owned_copy(tone, 44100.0f);
    sample.loop_start               = 1000;
    sample.loop_end                 = 2000;
    float* const before             = sample.data;

    StopSignalScope stops;
    raise_stop(SIGTERM);
    LogCapture log;
    EXPECT_EQ(resample_buffer(sample, 44100, 96000), ResampleResult::STOPPED);
    EXPECT_EQ(sample.data, before);
    EXPECT_EQ(sample.frame_count, static_cast<int32_t>(tone.size()));
    EXPECT_EQ(sample.sample_rate, 44100.0f);
    EXPECT_EQ(sample.section_end, sample.frame_count - 1);
    EXPECT_EQ(sample.loop_start, 1000);
    EXPECT_EQ(sample.loop_end, 2000);
    EXPECT_EQ(sample.data[12345], tone[12345]);
    EXPECT_TRUE(log.problems().empty());
    EXPECT_TRUE(log.console().empty());

    std::vector<float> out{1.0f};
    EXPECT_EQ(resample_linear(tone.data(), tone.size(), 44100, 96000, out), ResampleResult::STOPPED);
    EXPECT_TRUE(out.empty());
}

// A stop ends the conversion before it has written the output, and before
// it has filled room for it too: the memory the process touched (its minor
// page faults, one a page written first) stays far below the output's size.
TEST(ResampleLinear, AStopComesBeforeTheOutputIsFilled) {
    const std::vector<float> in(size_t(8) << 20, 0.25f); // 32 MiB of input, 64 MiB of room at twice the rate
    StopSignalScope          stops;
    raise_stop(SIGTERM);
    std::vector<float> out;
    rusage             before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(resample_linear(in.data(), in.size(), 48000, 96000, out), ResampleResult::STOPPED);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long pages_of_output = static_cast<long>((in.size() * 2 * sizeof(float)) / 4096);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, pages_of_output / 2) << "the room was filled before the stop was seen";
    EXPECT_TRUE(out.empty());
}
