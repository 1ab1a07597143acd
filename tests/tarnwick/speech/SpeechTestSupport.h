// Helpers shared by the speech synthesizer tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarnwick/speech/SpeechState.h"

namespace speech_test {

inline std::unique_ptr<tarnwick::SpeechState> fresh_state(int buffer_length = 1024) {
    auto s = std::make_unique<tarnwick::SpeechState>();
    tarnwick::speech_init_state(*s, buffer_length, 22050);
    return s;
}

// English text to phoneme code, as the driver prepares it; the result ends
// before the byte 155.
inline std::string to_phonemes(tarnwick::SpeechState& s, const std::string& text) {
    std::vector<uint8_t> work(1024, 0);
    const size_t m = text.size() < 1022 ? text.size() : 1022;
    for (size_t i = 0; i < m; ++i) work[i] = static_cast<uint8_t>(text[i]);
    work[m] = '[';
    tarnwick::speech_text_to_phonemes(s, work.data(), work.size());
    std::string out;
    for (uint8_t b : work) {
        if (b == tarnwick::SPEECH_TEXT_END) break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

inline bool parse(tarnwick::SpeechState& s, const std::string& text) {
    std::vector<uint8_t> in(text.begin(), text.end());
    in.push_back(tarnwick::SPEECH_TEXT_END);
    return tarnwick::speech_parse_phonemes(s, in.data(), in.size());
}

// The phoneme list's codes up to the end marker.
inline std::vector<int> codes(const tarnwick::SpeechState& s) {
    std::vector<int> out;
    for (int i = 0; i < 255 && s.phoneme_code[i] != tarnwick::SPEECH_END; ++i) out.push_back(s.phoneme_code[i]);
    return out;
}

// The list written with phoneme names ("." and the like for punctuation,
// "_" for a pause, "#" for a break, the code number for internal codes).
inline std::string names(const tarnwick::SpeechState& s) {
    std::string out;
    for (int c : codes(s)) {
        if (!out.empty()) out += ' ';
        if (c == 0) out += '_';
        else if (c == tarnwick::SPEECH_BREAK) out += '#';
        else if (c < tarnwick::SPEECH_CODES && s.name1[c] != '*') {
            out += s.name1[c];
            if (s.name2[c] != '*') out += s.name2[c];
        } else out += std::to_string(c);
    }
    return out;
}

} // namespace speech_test
