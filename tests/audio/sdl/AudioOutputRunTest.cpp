// Whole runs of the sine sketch (programs/sine_tone_run.cpp) on SDL's disk
// audio driver, which writes every byte the device plays to a raw file: the
// recording must hold the two-second 440 Hz tone sample for sample, with no
// gap and no repeated block, whether the audio thread drives the device, the
// frame loop pumps it, or the per-sample hooks fill the blocks.
//
// The one allowance: on a busy machine a frame loop can fall behind the
// device, which then plays silence until the next frame refills it. The
// framework counts each such time as an xrun, and the program prints every
// place in the stream where the device may have run dry (the stream found
// empty when the frame loop came back to it); a run may hold gaps of pure
// silence only at such a place, no more of them than xruns, the tone
// resuming exactly where it stopped. A run that reports none must have no
// gap at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace {

constexpr int    RATE        = 48000;
constexpr double FREQUENCY   = 440.0;
constexpr double AMPLITUDE   = 0.5;
constexpr size_t TONE_FRAMES = 2 * RATE;
constexpr double PI          = 3.14159265358979323846;

struct Recording {
    std::vector<float> left;
    std::vector<float> right;
};

Recording read_stereo_floats(const std::string& bytes) {
    Recording    recording;
    const size_t frames = bytes.size() / (2 * sizeof(float));
    recording.left.resize(frames);
    recording.right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        float pair[2];
        std::memcpy(pair, bytes.data() + i * sizeof(pair), sizeof(pair));
        recording.left[i]  = pair[0];
        recording.right[i] = pair[1];
    }
    return recording;
}

float expected_sample(size_t n) {
    return static_cast<float>(AMPLITUDE * std::sin(2.0 * PI * FREQUENCY * static_cast<double>(n) / RATE));
}

// Runs the sketch on the disk driver and returns what the device played. The
// time-out only catches a hang: a loaded machine has taken close to a minute.
Recording run_sine_sketch(const std::string& mode, int per_sample_mode, std::string& output) {
    velumo_test::TempDir folder;
    const std::string    raw  = (folder / "played.raw").string();
    const std::string    log  = (folder / "run.log").string();
    const std::string    command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw + " timeout 180 " +
                                VELUMO_AUDIO_PROGRAMS_DIR "/sine_tone_run " + mode + " " +
                                std::to_string(per_sample_mode) + " > " + log + " 2>&1";
    const int status = std::system(command.c_str());
    output           = velumo_test::read_file(log);
    EXPECT_EQ(status, 0) << output;
    return read_stereo_floats(velumo_test::read_file(raw));
}

// The tone begins with frame 0 = sin(0) = 0, so frame 1 is the first
// non-zero sample the device played.
size_t tone_start(const std::vector<float>& samples) {
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0.0f) return i - 1;
    }
    return samples.size();
}

// The xruns the program reported: the sum over its "audio backend" lines,
// which must report nothing else.
size_t reported_xruns(const std::string& output) {
    static const std::regex line(
        "audio backend: (\\d+) input read error\\(s\\), (\\d+) input underrun\\(s\\), (\\d+) output write "
        "error\\(s\\), (\\d+) xrun\\(s\\)");
    size_t xruns = 0;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1].str() + (*it)[2].str() + (*it)[3].str(), "000") << it->str();
        xruns += std::stoul((*it)[4].str());
    }
    size_t lines = 0;
    for (size_t at = output.find("audio backend: "); at != std::string::npos; at = output.find("audio backend: ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<size_t>(std::distance(std::sregex_iterator(output.begin(), output.end(), line),
                                                       std::sregex_iterator())))
        << output;
    return xruns;
}

// The stream frames where the program found the stream empty: the places
// where the device may have run dry.
std::vector<uint64_t> reported_shortfalls(const std::string& output) {
    static const std::regex line("audio sine: stream empty at stream frame (\\d+)");
    std::vector<uint64_t>   positions;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
        positions.push_back(std::stoull((*it)[1].str()));
    }
    return positions;
}

// A run of silence inside the tone: it began after `tone_frame` frames of
// the tone had played.
struct Gap {
    size_t tone_frame = 0;
    size_t frames     = 0;
};

// The gaps that began where the program did not find the stream empty. The
// stream holds the tone from its frame 0, so a gap after tone frame n is a
// shortfall at stream frame n, exactly.
std::vector<Gap> unreported_gaps(const std::vector<Gap>& gaps, const std::vector<uint64_t>& shortfalls) {
    std::vector<Gap> unreported;
    for (const Gap& gap : gaps) {
        if (std::find(shortfalls.begin(), shortfalls.end(), gap.tone_frame) == shortfalls.end()) {
            unreported.push_back(gap);
        }
    }
    return unreported;
}

TEST(AudioOutputRunGaps, EachGapNeedsAShortfallAtItsPlaceNotJustEnoughOfThem) {
    // one loaded run: one gap, and the device ran dry many times elsewhere
    // (after the tone, while the run shut down)
    const std::vector<uint64_t> elsewhere(23, 96000);
    const Gap                   gap{40960, 700};
    EXPECT_EQ(unreported_gaps({gap}, elsewhere).size(), 1u);
    EXPECT_EQ(unreported_gaps({gap}, {40959, 40961}).size(), 1u);

    std::vector<uint64_t> with_it = elsewhere;
    with_it.insert(with_it.begin() + 3, {40960, 40960});
    EXPECT_TRUE(unreported_gaps({gap}, with_it).empty());
    const std::vector<Gap> two{{8192, 100}, {40960, 700}};
    const std::vector<Gap> left = unreported_gaps(two, with_it);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].tone_frame, 8192u);
    EXPECT_TRUE(unreported_gaps({}, {}).empty());
}

void expect_whole_tone(const Recording& recording, const std::string& output) {
    ASSERT_EQ(recording.left.size(), recording.right.size());
    const size_t start = tone_start(recording.left);
    ASSERT_LE(start + TONE_FRAMES, recording.left.size()) << "the recording ends inside the tone\n" << output;

    // continuity and level: every frame is the next frame of the tone, or
    // silence where the device ran dry, after which the tone goes on with its
    // next frame; a repeated or a lost block shows as a mismatch, a gap
    // where the stream was not found empty as an unreported gap
    const size_t        xruns = reported_xruns(output);
    std::vector<float>  tone;
    std::vector<Gap>    gaps;
    size_t              gap_frames = 0;
    size_t              mismatches = 0, first_mismatch = 0;
    size_t              i = start;
    bool                in_gap = false;
    tone.reserve(TONE_FRAMES);
    for (size_t n = 0; n < TONE_FRAMES && i < recording.left.size(); ++i) {
        const float expected = expected_sample(n);
        if (recording.left[i] == expected && recording.right[i] == expected) {
            tone.push_back(recording.left[i]);
            ++n;
            in_gap = false;
        } else if (recording.left[i] == 0.0f && recording.right[i] == 0.0f) {
            if (!in_gap) gaps.push_back(Gap{n, 0});
            in_gap = true;
            ++gaps.back().frames;
            ++gap_frames;
        } else {
            if (mismatches++ == 0) first_mismatch = n;
            tone.push_back(recording.left[i]);
            ++n;
            in_gap = false;
        }
    }
    const size_t end = i;
    ASSERT_EQ(tone.size(), TONE_FRAMES) << "the recording ends inside the tone\n" << output;
    EXPECT_EQ(mismatches, 0u) << "first differing tone frame: " << first_mismatch << "\n" << output;
    const std::vector<uint64_t> shortfalls = reported_shortfalls(output);
    EXPECT_LE(gaps.size(), xruns) << gaps.size() << " gaps of silence (" << gap_frames
                                  << " frames) inside the tone, " << xruns << " xruns reported\n"
                                  << output;
    for (const Gap& gap : unreported_gaps(gaps, shortfalls)) {
        ADD_FAILURE() << "a gap of " << gap.frames << " silent frames after tone frame " << gap.tone_frame
                      << " where the stream was not found empty\n"
                      << output;
    }
    if (!gaps.empty() && unreported_gaps(gaps, shortfalls).empty()) {
        std::cout << "[ note     ] " << gaps.size() << " gap(s) of silence (" << gap_frames
                  << " frames) accepted: each began where the program found the stream empty, its frame loop fell "
                     "behind the device\n";
    }

    // before the tone only silence, after it only silence
    for (size_t k = 0; k < start; ++k) ASSERT_EQ(recording.left[k], 0.0f) << "frame " << k;
    for (size_t k = end; k < recording.left.size(); ++k) ASSERT_EQ(recording.left[k], 0.0f) << "frame " << k;

    // frequency from the rising zero crossings; level from the RMS
    size_t rising = 0;
    double energy = 0.0;
    for (size_t n = 1; n < TONE_FRAMES; ++n) {
        if (tone[n - 1] < 0.0f && tone[n] >= 0.0f) ++rising;
        energy += static_cast<double>(tone[n]) * tone[n];
    }
    const double seconds = static_cast<double>(TONE_FRAMES) / RATE;
    EXPECT_NEAR(static_cast<double>(rising) / seconds, FREQUENCY, 1.0);
    EXPECT_NEAR(std::sqrt(energy / TONE_FRAMES), AMPLITUDE / std::sqrt(2.0), 0.001);
}

struct SineRun {
    const char* mode;
    int         per_sample_mode;
};

void PrintTo(const SineRun& run, std::ostream* out) {
    *out << run.mode << ", per-sample mode " << run.per_sample_mode;
}

class AudioOutputRun : public testing::TestWithParam<SineRun> {};

TEST_P(AudioOutputRun, DevicePlaysTheWholeToneWithoutGapOrRepeat) {
    std::string     output;
    const Recording recording = run_sine_sketch(GetParam().mode, GetParam().per_sample_mode, output);
    expect_whole_tone(recording, output);
    EXPECT_NE(output.find("audio sine: tone played"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Modes, AudioOutputRun,
                         testing::Values(SineRun{"threaded", 0}, SineRun{"pumped", 0}, SineRun{"threaded", 1},
                                         SineRun{"threaded", 2}, SineRun{"pumped", 1}),
                         [](const testing::TestParamInfo<SineRun>& info) {
                             return std::string(info.param.mode) + "_per_sample_" +
                                    std::to_string(info.param.per_sample_mode);
                         });

} // namespace

namespace {

// The audio example (examples/audio_sine) plays what it says: a 440 Hz sine
// at amplitude 0.25, without a break, until it ends the run.
TEST(AudioSineExample, PlaysAnUnbrokenSine) {
    velumo_test::TempDir folder;
    const std::string    raw     = (folder / "played.raw").string();
    const std::string    log     = (folder / "run.log").string();
    const std::string    command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw + " timeout 60 " VELUMO_BUILD_DIR
                                   "/examples/audio_sine > " + log + " 2>&1";
    const int         status = std::system(command.c_str());
    const std::string output = velumo_test::read_file(log);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("audio sine: 48000 Hz, blocks of 512 frames, 2 channels"), std::string::npos) << output;

    const Recording recording = read_stereo_floats(velumo_test::read_file(raw));
    const size_t    start     = tone_start(recording.left) + 1;
    size_t          end       = recording.left.size();
    while (end > start && recording.left[end - 1] == 0.0f) --end;
    ASSERT_GT(end - start, static_cast<size_t>(RATE)) << "less than a second of tone\n" << output;
    size_t rising   = 0;
    double energy   = 0.0;
    float  max_step = 0.0f; // a break or a jump in phase shows as a large step
    for (size_t i = start + 1; i < end; ++i) {
        if (recording.left[i - 1] < 0.0f && recording.left[i] >= 0.0f) ++rising;
        energy += static_cast<double>(recording.left[i]) * recording.left[i];
        max_step = std::max(max_step, std::fabs(recording.left[i] - recording.left[i - 1]));
        ASSERT_EQ(recording.left[i], recording.right[i]) << i;
    }
    const double seconds = static_cast<double>(end - start) / RATE;
    EXPECT_NEAR(static_cast<double>(rising) / seconds, FREQUENCY, 2.0);
    EXPECT_NEAR(std::sqrt(energy / static_cast<double>(end - start)), 0.25 / std::sqrt(2.0), 0.002);
    // the largest step of a 440 Hz sine of amplitude 0.25 at 48000 Hz is 0.25 * 2 pi * 440 / 48000
    EXPECT_LT(max_step, 0.0145f);
}

} // namespace
