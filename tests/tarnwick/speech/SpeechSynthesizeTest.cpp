// The driver: null results, rate conversion, fades, retry, determinism and
// the voice value clamps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "tarnwick/speech/SpeechSynthesize.h"

using namespace tarnwick;

namespace {

SpeechRequest english(std::string_view text, float rate = 22050.0f) {
    SpeechRequest r;
    r.text = text;
    r.sample_rate = rate;
    return r;
}

uint64_t fingerprint(const std::vector<float>& data) {
    uint64_t h = 1469598103934665603ull;
    for (float v : data) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

} // namespace

TEST(SpeechSynthesize, NothingToPlayGivesNull) {
    EXPECT_EQ(speech_synthesize(english("")), nullptr);
    SpeechRequest p = english("");
    p.phonemes = true;
    EXPECT_EQ(speech_synthesize(p), nullptr); // empty phoneme text: empty list
    p.text = "hello";                         // English is not valid phoneme code
    EXPECT_EQ(speech_synthesize(p), nullptr);
    EXPECT_EQ(speech_synthesize(english("hello", 0.0f)), nullptr);
    EXPECT_EQ(speech_synthesize(english("hello", -8000.0f)), nullptr);
    EXPECT_EQ(speech_synthesize(english("hello", std::numeric_limits<float>::quiet_NaN())), nullptr);
    EXPECT_EQ(speech_synthesize(english("hello", std::numeric_limits<float>::infinity())), nullptr);
}

TEST(SpeechSynthesize, PlayerAtTheGeneratorRate) {
    auto a = speech_synthesize(english("hello world", 22050.0f));
    auto b = speech_synthesize(english("hello world", 44100.0f));
    auto c = speech_synthesize(english("hello world", 44100.9f));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(speech_player_rate(*a), 22050);
    EXPECT_EQ(speech_player_rate(*b), 44100);
    EXPECT_EQ(speech_player_rate(*c), 44100); // truncated
    const std::vector<float> fa = speech_player_frames(*a), fb = speech_player_frames(*b);
    EXPECT_NEAR(static_cast<double>(fb.size()) / fa.size(), 2.0, 0.001);
    // every second frame of the doubled rate is a byte of the 22050 Hz output
    for (size_t i = 1000; i < 1100; ++i) EXPECT_FLOAT_EQ(fb[2 * i], fa[i]);
}

TEST(SpeechSynthesize, ConversionCentresSilenceAndInterpolates) {
    std::vector<unsigned char> bytes(2000, 128);
    bytes[1000] = 192;
    const std::vector<float> f = speech_convert(bytes.data(), 2000, 44100.0, 44100);
    ASSERT_EQ(f.size(), 4000u);
    for (size_t i = 0; i < f.size(); ++i) {
        if (i < 1999 || i > 2001) {
            ASSERT_EQ(f[i], 0.0f) << i;
        }
    }
    EXPECT_FLOAT_EQ(f[2000], 0.5f);
    EXPECT_FLOAT_EQ(f[1999], 0.25f);
    EXPECT_FLOAT_EQ(f[2001], 0.25f);
}

TEST(SpeechSynthesize, ShortResultFadesOverHalfItsLength) {
    // 100 bytes at 22050 Hz are 4.5 ms: the fades take half the length each
    std::vector<unsigned char> bytes(100, 255);
    const std::vector<float> f = speech_convert(bytes.data(), 100, 22050.0, 22050);
    ASSERT_EQ(f.size(), 100u);
    const float full = 127.0f / 128.0f;
    for (int i = 0; i < 50; ++i) {
        EXPECT_FLOAT_EQ(f[static_cast<size_t>(i)], full * i / 50.0f) << i;
        EXPECT_FLOAT_EQ(f[static_cast<size_t>(99 - i)], full * i / 50.0f) << i;
    }
    // a long result fades over 5 ms only
    std::vector<unsigned char> longer(22050, 255);
    const std::vector<float> g = speech_convert(longer.data(), 22050, 22050.0, 22050);
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_FLOAT_EQ(g[110], full);
    EXPECT_LT(g[109], full);
    EXPECT_TRUE(speech_convert(longer.data(), 1, 22050.0, 22050).empty()); // fewer than 2 frames
}

TEST(SpeechSynthesize, SameInputSameSamplesInEveryBuild) {
    SpeechRequest r = english("The quick brown fox, 3.5 times? Yes.");
    r.voice_pitch = 70;
    r.mouth = 150;
    auto a = speech_synthesize(r);
    auto b = speech_synthesize(r);
    ASSERT_TRUE(a && b);
    const std::vector<float> frames = speech_player_frames(*a);
    EXPECT_EQ(frames, speech_player_frames(*b));
    // the release and the sanitizer builds must agree on this value
    EXPECT_EQ(fingerprint(frames), 0x683a68396182d3cdull) << std::hex << fingerprint(frames);
}

TEST(SpeechSynthesize, SlowVoiceNeedsTheRetry) {
    // voice speed 256 is byte 0: the estimate counts 0 ticks a frame, the
    // renderer 256, so the first buffer fills and the second attempt fits
    SpeechRequest slow = english("hello");
    slow.voice_speed = 256;
    SpeechRequest normal = english("hello");
    normal.voice_speed = 255;
    auto a = speech_synthesize(slow);
    auto b = speech_synthesize(normal);
    ASSERT_TRUE(a && b);
    EXPECT_GT(speech_player_frames(*a).size(), speech_player_frames(*b).size());
}

TEST(SpeechSynthesize, VoiceValueClamps) {
    const struct {
        double value;
        int minimum, expected;
    } cases[] = {
        {0, 1, 1},       // SPEED 0 stores 1
        {300, 1, 255},   // SPEED 300 stores 255
        {-5, 0, 0},      // PITCH -5 stores 0
        {2.5, 0, 3},     // halves away from zero
        {-0.5, 0, 0},
        {254.6, 0, 255},
        {std::numeric_limits<double>::quiet_NaN(), 1, 1},
        {std::numeric_limits<double>::infinity(), 0, 255},
        {-std::numeric_limits<double>::infinity(), 1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(speech_voice_value(c.value, c.minimum), c.expected) << c.value;
}
