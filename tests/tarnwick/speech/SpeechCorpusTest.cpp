// Whole-vocabulary and adversarial runs: every word of the system's English
// word list converts to phoneme code that parses, a deterministic share of
// them renders, and hostile texts render or give null; the sanitizer build
// turns any stray access into a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "SpeechTestSupport.h"
#include "tarnwick/speech/SpeechSynthesize.h"

using namespace tarnwick;

namespace {

const char* const WORD_LIST = "/usr/share/dict/words"; // Debian wamerican

// An ASSERT leaves only the function it stands in, so a failure here ends the check of this sound
// while the caller goes on with its next text.
void expect_sound(const std::unique_ptr<SpeechPlayer>& p, const std::string& what) {
    if (!p) return; // null is an allowed answer
    const std::vector<float> frames = speech_player_frames(*p);
    ASSERT_GE(frames.size(), 2u) << what;
    for (float v : frames) ASSERT_TRUE(std::isfinite(v) && v >= -1.0f && v <= 1.0f) << what;
}

} // namespace

TEST(SpeechCorpus, EveryWordOfTheWordListConvertsParsesAndRenders) {
    std::ifstream in(WORD_LIST);
    if (!in) GTEST_SKIP() << WORD_LIST << " is missing (Debian package wamerican)";
    std::vector<std::string> words;
    for (std::string w; std::getline(in, w);)
        if (!w.empty()) words.push_back(w);
    // Guards against a cut-off list. It also backs the count at the end: 50001 words with every
    // seventh rendered make 7143, above the 7000 expected there.
    ASSERT_GT(words.size(), 50000u);

    auto s = speech_test::fresh_state(1 << 17);
    std::vector<uint8_t> work(1024);
    int rendered = 0;
    int silent = 0;
    for (size_t k = 0; k < words.size(); ++k) {
        const std::string& w = words[k];
        const std::string code = speech_test::to_phonemes(*s, w);
        std::vector<uint8_t> input(code.begin(), code.end());
        // The phoneme string carries no end mark of its own, so one is added before the buffer is
        // parsed.
        input.push_back(SPEECH_TEXT_END);
        speech_set_mouth_throat(*s);
        ASSERT_TRUE(speech_process_phonemes(*s, input.data(), input.size())) << w << " -> " << code;
        // rendering every word takes minutes under the sanitizers; every
        // seventh word (about 15 000) covers every rule group many times
        if (k % 7 == 0) {
            // One state serves all the words. Starting the output at zero again keeps the sounds
            // from piling up and lets the check below tell whether this word alone produced
            // anything.
            s->output_position = 0;
            s->last_step = 0;
            speech_render_list(*s);
            ++rendered;
            if (s->output_position == 0) ++silent; // a lone "H" is silent
        }
    }
    EXPECT_GT(rendered, 7000);
    // The division is whole: with 15000 rendered words, at most 14 may be silent.
    EXPECT_LT(silent, rendered / 1000);
}

TEST(SpeechCorpus, HostileTextsRenderOrGiveNull) {
    std::vector<std::string> texts = {
        std::string(254, '7'),
        std::string(300, '\''),
        std::string(1000, '9') + "." + std::string(1000, '1'),
        "4hello",
        std::string(1, '\0') + "hello",
        "[hello",
        "????????....,,,,----!!!!",
        "A",
        std::string(254, 'E'),
        std::string(254, ' '),
    };
    std::string high;
    // Where char is signed these bytes are negative, so using one directly as a table index would
    // read before the table.
    for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
    texts.push_back(high + high);
    std::string all;
    // Byte 0 comes first, so code that treats the text as a C string would see it as empty.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    texts.push_back(all);
    std::string big;
    // A fixed seed gives the same text on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the remainder 0 to 94 added to a space covers printable
    // ASCII, 32 to 126.
    uint32_t x = 12345;
    while (big.size() < 100 * 1024) {
        x = x * 1103515245u + 12345u;
        big += static_cast<char>(' ' + (x >> 16) % 95);
    }
    texts.push_back(big);

    // Repeated units stop at the first length of 254 or more, so "AY4K" ends at 256 and "/H8" at
    // 255.
    std::vector<std::string> phonemes = {
        std::string(254, 'S'), std::string(254, 'P'), std::string(254, 'M'), std::string(254, 'Z'),
        std::string(254, '.'), std::string(254, '?'), std::string(254, 'Q'),
        [] { std::string t; while (t.size() < 254) t += "AA"; return t; }(),
        [] { std::string t; while (t.size() < 254) t += "UL"; return t; }(),
        [] { std::string t; while (t.size() < 254) t += "CH"; return t; }(),
        [] { std::string t; while (t.size() < 254) t += "EY"; return t; }(),
        [] { std::string t; while (t.size() < 254) t += "AY4K"; return t; }(),
        [] { std::string t; while (t.size() < 254) t += "/H8"; return t; }(),
        "4AA", "8", "AA8888888", high, big,
    };

    struct Voice {
        int speed, pitch, mouth, throat;
        bool sing;
    };
    // Apart from the first, the voices sit at or next to the ends of 0 to 255, with singing both
    // on and off.
    const Voice voices[] = {{72, 64, 128, 128, false}, {1, 0, 0, 0, true}, {255, 255, 255, 255, false}, {0, 1, 255, 0, true}};
    for (const Voice& v : voices) {
        for (int mode = 0; mode < 2; ++mode) {
            // Mode 0 sends the strings as plain text and mode 1 as phoneme code; the flag set
            // below has to match the list picked here.
            for (const std::string& t : mode == 0 ? texts : phonemes) {
                SpeechRequest r;
                r.text = t;
                r.phonemes = mode == 1;
                r.voice_speed = v.speed;
                r.voice_pitch = v.pitch;
                r.mouth = v.mouth;
                r.throat = v.throat;
                r.sing = v.sing;
                r.sample_rate = 44100.0f;
                // Only the first 16 characters go into the failure message, as the longest text
                // has 102400.
                expect_sound(speech_synthesize(r), t.substr(0, 16));
            }
        }
    }
}
