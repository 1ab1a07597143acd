// The speech synthesizer's state record and its steps.
//
// Every step works on one SpeechState passed to it; there is no global or
// static state that changes (the computed tables are made once and only
// read), so several synthesis runs can coexist. speech_init_state
// copies every table into the record, so rules that change tables (the
// mouth and throat scaling of the first two formants) change only that
// record. Every list access is bounded (issue 26's decisions): lists hold
// 256 entries with entry 255 fixed at the end marker, the chunk lists 60
// and the frame arrays 256 (frame indexes masked with 0xFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

// Phoneme codes that the steps name.
enum SpeechCode : uint8_t {
    SPEECH_PAUSE = 0, SPEECH_PERIOD = 1, SPEECH_QUESTION = 2,
    SPEECH_IY = 5, SPEECH_AX = 13, SPEECH_UX = 16, SPEECH_RX = 18, SPEECH_LX = 19,
    SPEECH_WX = 20, SPEECH_YX = 21, SPEECH_R = 23, SPEECH_L = 24, SPEECH_M = 27,
    SPEECH_N = 28, SPEECH_DX = 30, SPEECH_Q = 31, SPEECH_S = 32, SPEECH_H = 36,
    SPEECH_X = 37, SPEECH_Z = 38, SPEECH_CH = 42, SPEECH_J = 44, SPEECH_UW = 53,
    SPEECH_D = 57, SPEECH_G = 60, SPEECH_GX = 63, SPEECH_T = 69, SPEECH_K = 72,
    SPEECH_KX = 75, SPEECH_UL = 78, SPEECH_UM = 79, SPEECH_UN = 80,
    SPEECH_BREAK = 254, SPEECH_END = 255,
};

constexpr int SPEECH_CODES = 81;        // codes 0..80
constexpr int SPEECH_LIST = 256;        // phoneme lists, entry 255 = end marker
constexpr int SPEECH_CHUNK = 60;        // chunk lists
constexpr int SPEECH_FRAMES = 256;      // frame arrays
constexpr int SPEECH_RULE_GROUPS = 26;  // letter rule groups A..Z
constexpr uint8_t SPEECH_TEXT_END = 155; // ends a phoneme text
constexpr int SPEECH_RATE = 22050;      // the renderer's own rate

struct SpeechState {
    // ---- voice and output ----
    uint8_t speed = 72;
    uint8_t pitch = 64;
    uint8_t mouth = 128;
    uint8_t throat = 128;
    bool sing = false;
    int sample_rate = SPEECH_RATE;
    std::vector<uint8_t> output; // unsigned 8-bit, 128 = silence
    int buffer_length = 0;
    int output_position = 0; // fiftieths of a sample
    int last_step = 0;
    bool end_reached = false;
    bool owns_output = true;

    // ---- working lists ----
    uint8_t phoneme_code[SPEECH_LIST] = {};
    uint8_t phoneme_length[SPEECH_LIST] = {};
    uint8_t phoneme_stress[SPEECH_LIST] = {};
    uint8_t chunk_code[SPEECH_CHUNK] = {};
    uint8_t chunk_length[SPEECH_CHUNK] = {};
    uint8_t chunk_stress[SPEECH_CHUNK] = {};
    uint8_t frame_pitch[SPEECH_FRAMES] = {};
    uint8_t frame_f1[SPEECH_FRAMES] = {};
    uint8_t frame_f2[SPEECH_FRAMES] = {};
    uint8_t frame_f3[SPEECH_FRAMES] = {};
    uint8_t frame_a1[SPEECH_FRAMES] = {};
    uint8_t frame_a2[SPEECH_FRAMES] = {};
    uint8_t frame_a3[SPEECH_FRAMES] = {};
    uint8_t frame_consonant[SPEECH_FRAMES] = {};
    uint8_t text_buffer[256] = {};
    uint8_t insert_length = 0;

    // ---- phoneme tables (81 entries; the 80-entry tables carry a zero
    // entry 80 so that every code 0..80 indexes every table) ----
    char name1[SPEECH_CODES + 1] = {};
    char name2[SPEECH_CODES + 1] = {};
    char stress_chars[10] = {};
    uint8_t phoneme_flags[SPEECH_CODES] = {};
    uint8_t phoneme_flags2[SPEECH_CODES] = {};
    uint8_t stressed_length[SPEECH_CODES] = {};
    uint8_t normal_length[SPEECH_CODES] = {};
    uint8_t blend_priority[SPEECH_CODES] = {};
    uint8_t blend_out_length[SPEECH_CODES] = {};
    uint8_t blend_in_length[SPEECH_CODES] = {};
    uint8_t consonant_sample[SPEECH_CODES] = {};
    uint8_t formant1[SPEECH_CODES] = {};
    uint8_t formant2[SPEECH_CODES] = {};
    uint8_t formant3[SPEECH_CODES] = {};
    uint8_t amplitude1[SPEECH_CODES] = {};
    uint8_t amplitude2[SPEECH_CODES] = {};
    uint8_t amplitude3[SPEECH_CODES] = {};

    // ---- rendering tables ----
    int8_t sine_table[256] = {};
    int8_t rectangle_table[256] = {};
    uint8_t amplitude_scale[17] = {};
    int8_t stress_pitch[11] = {};
    uint8_t noise_level[5] = {};
    uint8_t consonant_noise[5][256] = {};
    int output_step[5][5] = {};

    // ---- text-to-phoneme tables ----
    uint8_t char_class[117] = {};
    const char* const* symbol_rules = nullptr; // header "(A)=" then the rules
    int symbol_rule_count = 0;                 // entries including the header
    const char* const* letter_rules = nullptr; // 26 groups, each headed by "]" + letter
    int letter_rule_count = 0;                 // entries including the headers
    int rule_start[SPEECH_RULE_GROUPS] = {};   // index of each group's first rule
};

// ---- set-up ----
// Fills the record: every table copied in, lists cleared with their end
// markers, `output` = buffer_length zero bytes, rate 22050 when 0 is given,
// default voice. Checks the table invariant (asserts in debug builds).
void speech_init_state(SpeechState& state, int buffer_length, int sample_rate);
// True when the low three bits of every non-zero consonant_sample are 1..5.
bool speech_tables_valid(const SpeechState& state);
// Frees `output` when the record owns it.
void speech_free_output(SpeechState& state);

// Bounded table lookups: codes outside 0..80 (break and end markers) read 0.
inline uint8_t speech_flags(const SpeechState& s, int code) {
    return code >= 0 && code < SPEECH_CODES ? s.phoneme_flags[code] : 0;
}
inline uint8_t speech_flags2(const SpeechState& s, int code) {
    return code >= 0 && code < SPEECH_CODES ? s.phoneme_flags2[code] : 0;
}
inline uint8_t speech_table(const uint8_t (&table)[SPEECH_CODES], int code) {
    return code >= 0 && code < SPEECH_CODES ? table[code] : 0;
}

// ---- English text to phoneme code ----
// Converts English text (ending with "[" within its first 254 bytes; bytes
// past `capacity` read as 0) into phoneme code written back into `text`
// from its start, ended by 155. The output never passes 250 bytes.
void speech_text_to_phonemes(SpeechState& state, uint8_t* text, size_t capacity);

// ---- phoneme list rules ----
// `input` is read up to the byte 155 or `length` bytes. False when the text
// holds a character that is neither a phoneme name nor a stress digit.
bool speech_parse_phonemes(SpeechState& state, const uint8_t* input, size_t length);
void speech_rewrite_phonemes(SpeechState& state);
void speech_copy_stress(SpeechState& state);
void speech_set_lengths(SpeechState& state);
void speech_adjust_lengths(SpeechState& state);
void speech_split_stops(SpeechState& state);
void speech_insert_breaks(SpeechState& state);
// Inserts at position i of the three lists; refused (false) at i >= 254.
bool speech_insert(SpeechState& state, int i, uint8_t code, uint8_t length, uint8_t stress);
// The seven steps in order; false when parsing failed.
bool speech_process_phonemes(SpeechState& state, const uint8_t* input, size_t length);

// ---- renderer ----
uint8_t speech_scale(uint8_t a, uint8_t b);
void speech_set_mouth_throat(SpeechState& state);
void speech_render_list(SpeechState& state);
void speech_render_chunk(SpeechState& state);

} // namespace tarnwick
