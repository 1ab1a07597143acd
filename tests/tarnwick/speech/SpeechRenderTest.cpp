// The renderer: formant scaling, pitch in sing mode, the intonation of "?"
// and ".", speed, and the bounds of chunks and frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SpeechTestSupport.h"
#include "tarnwick/speech/SpeechSynthesize.h"

using namespace tarnwick;
using speech_test::fresh_state;

namespace {

// Renders phoneme text at 22050 Hz with the given voice into 8-bit output.
std::unique_ptr<SpeechState> render(const std::string& phonemes, bool sing, uint8_t speed = 72, uint8_t pitch = 64) {
    auto s = fresh_state(1 << 20);
    s->sing = sing;
    s->speed = speed;
    s->pitch = pitch;
    std::vector<uint8_t> in(phonemes.begin(), phonemes.end());
    in.push_back(SPEECH_TEXT_END);
    speech_set_mouth_throat(*s);
    EXPECT_TRUE(speech_process_phonemes(*s, in.data(), in.size()));
    speech_render_list(*s);
    return s;
}

// The lag (in samples) of the strongest normalised autocorrelation peak.
double period_by_autocorrelation(const std::vector<double>& x, int min_lag, int max_lag) {
    double best = -1.0;
    int best_lag = 0;
    for (int lag = min_lag; lag <= max_lag; ++lag) {
        double num = 0, e1 = 0, e2 = 0;
        for (size_t i = 0; i + lag < x.size(); ++i) {
            num += x[i] * x[i + lag];
            e1 += x[i] * x[i];
            e2 += x[i + lag] * x[i + lag];
        }
        const double r = num / std::sqrt(e1 * e2 + 1e-12);
        if (r > best) {
            best = r;
            best_lag = lag;
        }
    }
    return best_lag;
}

} // namespace

TEST(SpeechRender, ScaleClearsLowestBit) {
    EXPECT_EQ(speech_scale(128, 27), 26);
    EXPECT_EQ(speech_scale(128, 84), 84);
    EXPECT_EQ(speech_scale(255, 255), 2 * ((255 * 255 >> 8) & 0x7F));
    EXPECT_EQ(speech_scale(0, 200), 0);
}

TEST(SpeechRender, SungVowelHasTheVoicePitch) {
    // a voiced tick advances 162/50 samples, and a glottal period lasts
    // `pitch` ticks: pitch 64 at stress 0 is 207.36 samples (106.3 Hz)
    for (const int pitch : {64, 90}) {
        auto s = render("AAAAAAAAAAAAAAAAAAAA", true, 72, static_cast<uint8_t>(pitch));
        const int n = s->output_position / 50;
        ASSERT_GT(n, 8000);
        std::vector<double> mid;
        for (int i = n / 2 - 2000; i < n / 2 + 2000; ++i) mid.push_back(s->output[static_cast<size_t>(i)] - 128.0);
        const double expected = pitch * 162.0 / 50.0;
        EXPECT_NEAR(period_by_autocorrelation(mid, 100, 400), expected, expected * 0.03) << pitch;
    }
}

TEST(SpeechRender, QuestionRisesAndFullStopFalls) {
    for (const char* end : {"?", "."}) {
        auto s = render(std::string("AAAAAAAAAA") + end, true);
        // the chunk lists still hold the last chunk: find the frames before the punctuation
        int x = 0, i = 0;
        while (s->chunk_code[i] != SPEECH_PERIOD && s->chunk_code[i] != SPEECH_QUESTION) {
            ASSERT_NE(s->chunk_code[i], SPEECH_END);
            x += s->chunk_length[i++];
        }
        const int base = s->frame_pitch[0];
        int lowest = 255, highest = 0;
        for (int f = x - 12; f < x - 4; ++f) {
            lowest = std::min<int>(lowest, s->frame_pitch[f]);
            highest = std::max<int>(highest, s->frame_pitch[f]);
        }
        if (end[0] == '?') {
            EXPECT_LT(highest, base - 10) << "shorter periods: the pitch rises";
        } else {
            EXPECT_GT(lowest, base + 10) << "longer periods: the pitch falls";
        }
    }
}

TEST(SpeechRender, SpeedLengthensProportionally) {
    auto a = render("AAMAA", false, 72);
    auto b = render("AAMAA", false, 144);
    const double ratio = static_cast<double>(b->output_position) / a->output_position;
    EXPECT_NEAR(ratio, 2.0, 0.15);
}

TEST(SpeechRender, LongTextWithoutPausesStaysInBounds) {
    // 254 phoneme letters and no pause: no break is inserted, the renderer
    // cuts the chunks itself
    for (const std::string& text : {std::string(254, 'S'), std::string(254, 'M'), std::string(127 * 2, 'A')}) {
        auto s = render(text, false);
        EXPECT_GT(s->output_position, 0) << text.substr(0, 4);
        EXPECT_EQ(s->phoneme_code[255], SPEECH_END);
    }
}

TEST(SpeechRender, SingIgnoresFirstFormant) {
    auto sung = render("AA", true);
    auto spoken = render("AA", false);
    // without sing, frames lose half their first formant from the period
    EXPECT_EQ(sung->frame_pitch[3] - spoken->frame_pitch[3], sung->frame_f1[3] / 2);
}
