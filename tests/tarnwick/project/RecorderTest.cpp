// The recorder's ring, writer thread and file: what an audio thread feeds in
// comes back from the WAV file sample for sample (across the ring's end),
// apart from whole buffers that did not fit, which are counted.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/TestPaths.h"
#include "tarnwick/project/Recorder.h"

using namespace tarnwick;

namespace {

struct Samples {
    std::vector<float> interleaved;
    int                channels = 0;
    int                rate     = 0;
    int                format   = 0;
};

Samples read_wav(const std::string& path) {
    Samples  s;
    SF_INFO  info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return s;
    s.channels = info.channels;
    s.rate     = info.samplerate;
    s.format   = info.format;
    s.interleaved.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, s.interleaved.data(), info.frames);
    sf_close(f);
    return s;
}

float left_value(uint64_t frame) { return static_cast<float>(std::sin(0.001 * static_cast<double>(frame))); }
float right_value(uint64_t frame) { return static_cast<float>(frame % 1000) / -1000.0f; }

} // namespace

TEST(Recorder, WhatTheAudioThreadFeedsIsWhatTheFileHolds) {
    velumo_test::TempDir dir;
    const std::string    path = (dir.path() / "take.wav").string();
    TarnwickRecorder     recorder;
    ASSERT_TRUE(recorder.start(path, 44100));
    EXPECT_TRUE(recorder.is_recording());

    // 1.2 M samples: more than the ring holds, so the writer wraps around it
    constexpr uint32_t  buffer = 1000, buffers = 600;
    std::vector<float>  expected;
    std::thread audio([&] {
        std::vector<float> left(buffer), right(buffer);
        uint64_t           frame = 0;
        for (uint32_t b = 0; b < buffers; ++b) {
            for (uint32_t i = 0; i < buffer; ++i, ++frame) {
                left[i]  = left_value(frame);
                right[i] = right_value(frame);
            }
            const uint64_t dropped = recorder.frames_dropped();
            recorder.write(left.data(), right.data(), buffer);
            if (recorder.frames_dropped() == dropped) {
                for (uint32_t i = 0; i < buffer; ++i) {
                    expected.push_back(left[i]);
                    expected.push_back(right[i]);
                }
            }
            if (b % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(25)); // let the writer keep up
        }
    });
    audio.join();
    const TarnwickRecorder::StopResult result = recorder.stop();
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(result.file_ok);
    EXPECT_FALSE(recorder.is_recording());
    EXPECT_EQ(result.frames_written + result.frames_dropped, uint64_t{buffer} * buffers);
    EXPECT_EQ(result.frames_written * 2, expected.size());

    const Samples back = read_wav(path);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.rate, 44100);
    EXPECT_EQ(back.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    // RIFF (the writer's RF64 header turns into a plain RIFF one below 4 GiB)
    const int container = back.format & SF_FORMAT_TYPEMASK;
    EXPECT_TRUE(container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) << std::hex << container;
    ASSERT_EQ(back.interleaved.size(), expected.size());
    EXPECT_TRUE(back.interleaved == expected);

    // stopping again, or writing while stopped, changes nothing
    EXPECT_FALSE(recorder.stop().stopped);
    std::vector<float> more(16, 1.0f);
    recorder.write(more.data(), more.data(), 16);
    EXPECT_EQ(recorder.frames_written(), result.frames_written);
}

TEST(Recorder, AStalledDiskDropsWholeBuffersAndCountsThem) {
    velumo_test::TempDir dir;
    const std::string    path = (dir.path() / "stall.wav").string();
    TarnwickRecorder     recorder;
    recorder.writer_paused = true;
    ASSERT_TRUE(recorder.start(path, 48000));
    std::vector<float> left(1000, 0.25f), right(1000, -0.25f);
    for (int b = 0; b < 600; ++b) recorder.write(left.data(), right.data(), 1000);
    // 524,288 frames fit: 524 whole buffers, the other 76 are dropped whole
    EXPECT_EQ(recorder.frames_written(), 524000u);
    EXPECT_EQ(recorder.frames_dropped(), 76000u);
    const TarnwickRecorder::StopResult result = recorder.stop();
    EXPECT_TRUE(result.file_ok);
    EXPECT_EQ(read_wav(path).interleaved.size(), 2u * 524000u);
}

TEST(Recorder, AFileThatCannotBeStartedChangesNothing) {
    velumo_test::TempDir dir;
    TarnwickRecorder     recorder;
    EXPECT_FALSE(recorder.start((dir.path() / "missing-folder" / "x.wav").string(), 48000));
    EXPECT_FALSE(recorder.is_recording());
    EXPECT_FALSE(recorder.stop().stopped);
}
