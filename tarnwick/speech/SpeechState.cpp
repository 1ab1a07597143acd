// Synthesizer state set-up: every table is copied into the record, so a
// run that rescales formants changes only its own copy.
#include "tarnwick/speech/SpeechState.h"

#include <cassert>
#include <cstring>

#include "tarnwick/speech/SpeechData.h"

namespace tarnwick {

namespace {

// The wave tables and the noise blocks are computed, not stored. Computed
// for every record they took over a quarter of the instructions of a short
// word's synthesis (two or three records), so they are computed once, on
// first use, and only copied after that; nothing writes to this copy.
struct ComputedTables {
    int8_t sine[256];
    int8_t rectangle[256];
    uint8_t consonant_noise[5][256];
};

// Builds the tables inside the lambda on the first call; later calls just return the same object.
// Initialisation of a local static runs once even if two threads arrive together.
const ComputedTables& computed_tables() {
    static const ComputedTables tables = [] {
        ComputedTables t{};
        speech_fill_wave_tables(t.sine, t.rectangle);
        speech_fill_noise_blocks(t.consonant_noise);
        return t;
    }();
    return tables;
}

} // namespace

// Tests the record's own copy, so it needs a filled record. For example 0x1A passes because its
// low bits are 2, while 0x18 fails: it is non-zero but its low bits are 0.
bool speech_tables_valid(const SpeechState& state) {
    for (int c = 0; c < SPEECH_CODES; ++c) {
        const uint8_t v = state.consonant_sample[c];
        if (v != 0 && ((v & 7) < 1 || (v & 7) > 5)) return false;
    }
    return true;
}

void speech_init_state(SpeechState& s, int buffer_length, int sample_rate) {
    // A negative length would turn into a huge size_t in the assign below.
    if (buffer_length < 0) buffer_length = 0;
    s.speed = 72;
    s.pitch = 64;
    s.mouth = 128;
    s.throat = 128;
    s.sing = false;
    s.sample_rate = sample_rate == 0 ? SPEECH_RATE : sample_rate;
    // assign replaces both contents and length, so a record that is initialised again keeps no
    // bytes of an earlier run.
    s.output.assign(static_cast<size_t>(buffer_length), 0);
    s.buffer_length = buffer_length;
    s.output_position = 0;
    s.last_step = 0;
    s.end_reached = false;
    s.owns_output = true;

    // memset works per byte, which fits because the lists hold uint8_t and the marker is 255. With
    // every entry set to the marker, a list is empty from index 0 and entry 255 already ends it.
    std::memset(s.phoneme_code, SPEECH_END, sizeof s.phoneme_code);
    std::memset(s.phoneme_length, 0, sizeof s.phoneme_length);
    std::memset(s.phoneme_stress, 0, sizeof s.phoneme_stress);
    std::memset(s.chunk_code, SPEECH_END, sizeof s.chunk_code);
    std::memset(s.chunk_length, 0, sizeof s.chunk_length);
    std::memset(s.chunk_stress, 0, sizeof s.chunk_stress);
    // In this list the arrays have decayed to pointers, so sizeof f would give the size of a
    // pointer; the count has to be named.
    for (uint8_t* f : {s.frame_pitch, s.frame_f1, s.frame_f2, s.frame_f3, s.frame_a1, s.frame_a2, s.frame_a3,
                       s.frame_consonant})
        std::memset(f, 0, SPEECH_FRAMES);
    std::memset(s.text_buffer, 0, sizeof s.text_buffer);
    s.insert_length = 0;

    // Each copy takes its size from the destination, so the source table must be at least that
    // large. A size changed in the record must be matched in the data.
    std::memcpy(s.name1, speech_name1, sizeof s.name1);
    std::memcpy(s.name2, speech_name2, sizeof s.name2);
    std::memcpy(s.stress_chars, speech_stress_chars, sizeof s.stress_chars);
    std::memcpy(s.phoneme_flags, speech_phoneme_flags, sizeof s.phoneme_flags);
    std::memcpy(s.phoneme_flags2, speech_phoneme_flags2, sizeof s.phoneme_flags2);
    for (int c = 0; c < SPEECH_CODES; ++c) {
        // entry 80 (UN) of the 80-entry tables stays 0
        const bool known = c < 80;
        // The test keeps code 80 from reading past the 80 rows.
        const SpeechTimingRow t = known ? speech_timing[c] : SpeechTimingRow{};
        const SpeechFormantRow f = known ? speech_formants[c] : SpeechFormantRow{};
        s.stressed_length[c] = t.stressed;
        s.normal_length[c] = t.normal;
        s.blend_priority[c] = t.priority;
        s.blend_out_length[c] = t.out;
        s.blend_in_length[c] = t.in;
        s.consonant_sample[c] = known ? speech_consonant_sample[c] : 0;
        s.formant1[c] = f.f1;
        s.formant2[c] = f.f2;
        s.formant3[c] = f.f3;
        s.amplitude1[c] = f.a1;
        s.amplitude2[c] = f.a2;
        s.amplitude3[c] = f.a3;
    }

    const ComputedTables& computed = computed_tables();
    std::memcpy(s.sine_table, computed.sine, sizeof s.sine_table);
    std::memcpy(s.rectangle_table, computed.rectangle, sizeof s.rectangle_table);
    std::memcpy(s.amplitude_scale, speech_amplitude_scale, sizeof s.amplitude_scale);
    std::memcpy(s.stress_pitch, speech_stress_pitch, sizeof s.stress_pitch);
    std::memcpy(s.noise_level, speech_noise_level, sizeof s.noise_level);
    std::memcpy(s.consonant_noise, computed.consonant_noise, sizeof s.consonant_noise);
    std::memcpy(s.output_step, speech_output_step, sizeof s.output_step);

    std::memcpy(s.char_class, speech_char_class, sizeof s.char_class);
    // The rule texts are not copied: the record only points at the shared, constant lists.
    s.symbol_rules = speech_symbol_rules;
    s.symbol_rule_count = speech_symbol_rule_count;
    s.letter_rules = speech_letter_rules;
    s.letter_rule_count = speech_letter_rule_count;
    // A start equal to the count makes the rule loop in the text conversion run zero times, so a
    // letter without a group ends the conversion.
    for (int g = 0; g < SPEECH_RULE_GROUPS; ++g) s.rule_start[g] = s.letter_rule_count; // empty group
    for (int i = 0; i < s.letter_rule_count; ++i) {
        const char* r = s.letter_rules[i];
        // The start is the entry after the header: with "]C" at index 40, rule_start[2] becomes
        // 41. The range test on the letter keeps the index within 0..25.
        if (r[0] == ']' && r[1] >= 'A' && r[1] <= 'Z') s.rule_start[r[1] - 'A'] = i + 1;
    }

    assert(speech_tables_valid(s) && "consonant_sample: low three bits must be 1..5");
}

void speech_free_output(SpeechState& state) {
    if (state.owns_output) {
        // clear alone would keep the capacity, hence the request to shrink. buffer_length and
        // output_position keep their values and no longer describe the vector.
        state.output.clear();
        state.output.shrink_to_fit();
    }
}

} // namespace tarnwick
