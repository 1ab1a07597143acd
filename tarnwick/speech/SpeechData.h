// The synthesizer's fixed data, one table per
// concern, each in its own file with a note on how it was derived.
// speech_init_state copies them into a SpeechState.
#pragma once

#include <cstdint>

namespace tarnwick {

// SpeechDataNames.cpp: the name strings, stress characters and flag tables.
extern const char speech_name1[82];
extern const char speech_name2[82];
extern const char speech_stress_chars[10];
extern const uint8_t speech_phoneme_flags[81];
extern const uint8_t speech_phoneme_flags2[81];

// SpeechDataTiming.cpp: lengths and blending, one row per code 0..79.
struct SpeechTimingRow {
    uint8_t stressed, normal, priority, out, in;
};
extern const SpeechTimingRow speech_timing[80];

// SpeechDataFormants.cpp: formant phase increments and levels per code.
struct SpeechFormantRow {
    uint8_t f1, f2, f3, a1, a2, a3;
};
extern const SpeechFormantRow speech_formants[80];

// SpeechDataNoise.cpp: noise selectors per code, the five noise blocks and
// the zero-bit levels.
extern const uint8_t speech_consonant_sample[80];
extern const uint8_t speech_noise_level[5];
// Fills the 5 x 256 bytes of the noise blocks.
void speech_fill_noise_blocks(uint8_t (&blocks)[5][256]);

// SpeechDataRender.cpp: wave tables, level and stress tables, output steps,
// the mouth and throat tables.
extern const uint8_t speech_amplitude_scale[17];
extern const int8_t speech_stress_pitch[11];
extern const int speech_output_step[5][5];
extern const uint8_t speech_mouth_table[31]; // codes 5..29 then 48..53
extern const uint8_t speech_throat_table[31];
void speech_fill_wave_tables(int8_t (&sine)[256], int8_t (&rectangle)[256]);

// SpeechDataCharClass.cpp: the class byte of each character 0..116.
extern const uint8_t speech_char_class[117];

// SpeechDataSymbolRules.cpp: header "(A)=" then the symbol and digit rules.
extern const char* const speech_symbol_rules[];
extern const int speech_symbol_rule_count;

// SpeechDataLetterRules.cpp: 26 groups, each "]" + letter then its rules.
extern const char* const speech_letter_rules[];
extern const int speech_letter_rule_count;

} // namespace tarnwick
